/*
 * Delivers a mail through an SMTP relay over one short-lived connection per message. Connection
 * owns the socket and, once startTls has run, the OpenSSL context and session; every read and
 * write goes through TLS when a session exists. send drives the dialogue in protocol order:
 * greeting, EHLO, optional STARTTLS with a second EHLO, optional AUTH PLAIN, envelope, then DATA
 * with the dot-stuffed message and QUIT. expect turns any reply outside the wanted class into a
 * MailError.
 */
#include "mail/smtp_mailer.h"

#include "core/clock.h"
#include "core/crypto.h"
#include "core/log.h"
#include "mail/message.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace tallora::mail {

namespace {

class Connection
{
public:
    Connection(const std::string &host, int port)
        : m_host(host)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *res = nullptr;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0)
            throw MailError("cannot resolve SMTP host " + host);
        // Each resolved address is tried in turn and the first that connects is kept. The
        // 15-second send and receive timeouts keep a silent relay from blocking forever.
        for (addrinfo *ai = res; ai; ai = ai->ai_next) {
            int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
            if (fd < 0)
                continue;
            timeval tv{15, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
                m_fd = fd;
                break;
            }
            ::close(fd);
        }
        freeaddrinfo(res);
        if (m_fd < 0)
            throw MailError("cannot connect to SMTP host " + host);
    }

    ~Connection()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        if (m_ctx)
            SSL_CTX_free(m_ctx);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void startTls()
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        if (!m_ctx)
            throw MailError("TLS setup failed");
        SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(m_ctx);
        // Peer verification against the default trust paths, together with SSL_set1_host, fails
        // the handshake unless the certificate is valid for the configured host name. SNI sends
        // that same name.
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        SSL_set_tlsext_host_name(m_ssl, m_host.c_str());
        SSL_set1_host(m_ssl, m_host.c_str());
        if (SSL_connect(m_ssl) != 1)
            throw MailError("TLS handshake with the SMTP host failed");
    }

    bool secure() const { return m_ssl != nullptr; }

    void write(const std::string &data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            int n = m_ssl ? SSL_write(m_ssl, data.data() + done, static_cast<int>(data.size() - done))
                          : static_cast<int>(::send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (n <= 0)
                throw MailError("SMTP connection lost while sending");
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads one (possibly multi-line) reply; returns the code and fills the text.
    int reply(std::string *text = nullptr)
    {
        std::string all;
        for (;;) {
            std::string line = readLine();
            all += line + "\n";
            // In a multi-line reply every line but the last has a dash after the code, as in
            // 250-SIZE then 250 OK. The code comes from the final line and is 0 when that line has
            // fewer than three characters.
            if (line.size() < 4 || line[3] != '-') {
                if (text)
                    *text = all;
                return line.size() >= 3 ? std::atoi(line.substr(0, 3).c_str()) : 0;
            }
        }
    }

private:
    std::string readLine()
    {
        for (;;) {
            auto pos = m_buffer.find("\r\n");
            if (pos != std::string::npos) {
                std::string line = m_buffer.substr(0, pos);
                m_buffer.erase(0, pos + 2);
                return line;
            }
            char buf[1024];
            int n = m_ssl ? SSL_read(m_ssl, buf, sizeof buf)
                          : static_cast<int>(::recv(m_fd, buf, sizeof buf, 0));
            if (n <= 0)
                throw MailError("SMTP connection closed unexpectedly");
            m_buffer.append(buf, static_cast<std::size_t>(n));
            // Caps the bytes held while no CRLF has arrived, so one endless line cannot grow the
            // buffer without bound.
            if (m_buffer.size() > 65536)
                throw MailError("SMTP reply too long");
        }
    }

    std::string m_host;
    int m_fd = -1;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    std::string m_buffer;
};

// Standard base64. Bits collect in val and each full 6-bit group becomes a character. A leftover
// group is padded with zero bits, then = fills the output to a multiple of four. Traced on Ma: the
// full groups give T and W, the leftover four bits give E, and one = follows.
std::string base64(const std::string &in)
{
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned val = 0;
    int bits = -6;
    for (unsigned char c : in) {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out += b64[(val >> bits) & 0x3F];
            bits -= 6;
        }
    }
    if (bits > -6)
        out += b64[((val << 8) >> (bits + 8)) & 0x3F];
    while (out.size() % 4)
        out += '=';
    return out;
}

void expect(Connection &c, int want, const char *step)
{
    const int got = c.reply();
    // Only the first digit is compared, so any 2xx reply satisfies a 250 or 235 step.
    if (got / 100 != want / 100)
        throw MailError(std::string("SMTP ") + step + " refused with " + std::to_string(got));
}

} // namespace

SmtpMailer::SmtpMailer(SmtpSettings settings, const Clock &clock)
    : m_settings(std::move(settings))
    , m_clock(clock)
{}

void SmtpMailer::send(const MailMessage &message)
{
    if (!isSafeHeaderValue(message.to) || !isSafeHeaderValue(message.subject)
        || !isSafeHeaderValue(message.replyTo))
        throw MailError("refusing a header with a line break");

    Connection c(m_settings.host, m_settings.port);
    // Port 465 is implicit TLS, so the handshake comes before the greeting. On other ports the
    // greeting is read in clear.
    if (m_settings.port == 465)
        c.startTls();
    expect(c, 220, "greeting");
    std::string caps;
    c.write("EHLO tallora-server\r\n");
    if (c.reply(&caps) != 250)
        throw MailError("SMTP EHLO refused");
    // The relay's capabilities can change once TLS starts, so EHLO is sent again and caps is
    // replaced.
    if (!c.secure() && caps.find("STARTTLS") != std::string::npos) {
        c.write("STARTTLS\r\n");
        expect(c, 220, "STARTTLS");
        c.startTls();
        c.write("EHLO tallora-server\r\n");
        if (c.reply(&caps) != 250)
            throw MailError("SMTP EHLO refused");
    }
    if (!m_settings.user.empty()) {
        if (!c.secure())
            throw MailError("SMTP server offers no TLS; credentials are not sent in clear");
        std::string creds;
        // The AUTH PLAIN payload is an empty authorisation identity, a NUL, the user, a NUL and
        // the password, sent base64-encoded.
        creds += '\0';
        creds += m_settings.user;
        creds += '\0';
        creds += m_settings.password;
        c.write("AUTH PLAIN " + base64(creds) + "\r\n");
        expect(c, 235, "authentication");
    }
    const std::string from = bareAddress(m_settings.from);
    c.write("MAIL FROM:<" + from + ">\r\n");
    expect(c, 250, "MAIL FROM");
    c.write("RCPT TO:<" + bareAddress(message.to) + ">\r\n");
    expect(c, 250, "RCPT TO");
    c.write("DATA\r\n");
    expect(c, 354, "DATA");

    // The Message-ID domain is the part of the sender address after the @, or the whole address
    // when it has none.
    const std::string domain = from.substr(from.find('@') == std::string::npos ? 0 : from.find('@') + 1);
    std::string text = formatMessage(message, m_settings.from, m_clock.now(),
                                     crypto::randomHex(8) + "@" + domain);
    // Dot-stuffing: a line that starts with "." gets another one.
    std::string stuffed;
    stuffed.reserve(text.size() + 16);
    bool lineStart = true;
    // A line starting with a dot would otherwise be taken for the end-of-data marker or have its
    // dot stripped. The closing .\r\n is appended after the stuffed text.
    for (char ch : text) {
        if (lineStart && ch == '.')
            stuffed += '.';
        stuffed += ch;
        lineStart = ch == '\n';
    }
    c.write(stuffed + ".\r\n");
    expect(c, 250, "message");
    c.write("QUIT\r\n");
    logLine("mail to " + message.to + " handed to SMTP host " + m_settings.host);
}

} // namespace tallora::mail

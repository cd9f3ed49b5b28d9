// SMTP delivery, HTTPS and the loopback guard.
#include "server_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fstream>
#include <regex>
#include <thread>
#include <unistd.h>

using namespace tallora::test;

namespace {

// A minimal SMTP relay on loopback that records each message it accepts.
class FakeSmtp
{
public:
    // Binding to loopback with port zero lets the kernel pick a free port, which getsockname reads
    // back for the --smtp-port flag. The accept thread starts only after listen, so the server can
    // connect as soon as port() is known.
    FakeSmtp()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        listen(m_listen, 4);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting down the listening socket makes the blocked accept return an error, which ends
    // serve; joining before that would wait forever.
    ~FakeSmtp()
    {
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
    }
    int port() const { return m_port; }
    // Returns a copy under the lock so the test can inspect messages while the serving thread may
    // still append.
    std::vector<std::string> messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    // Handles one connection at a time; a negative accept result, as after the destructor's
    // shutdown, ends the thread.
    void serve()
    {
        for (;;) {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            session(fd);
            close(fd);
        }
    }
    // Speaks just enough SMTP for a client: a greeting, an EHLO reply advertising AUTH PLAIN, DATA
    // capture and QUIT. Every AUTH attempt is refused with 535, and any other command gets 250.
    void session(int fd)
    {
        auto say = [&](const std::string &s) { send(fd, s.data(), s.size(), MSG_NOSIGNAL); };
        std::string buffer;
        // Buffers bytes across recv calls and hands out one CRLF-terminated line at a time,
        // keeping leftover bytes for the next call; returns false when the peer closes or recv
        // fails.
        auto readLine = [&](std::string &line) {
            for (;;) {
                auto pos = buffer.find("\r\n");
                if (pos != std::string::npos) {
                    line = buffer.substr(0, pos);
                    buffer.erase(0, pos + 2);
                    return true;
                }
                char chunk[1024];
                ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return false;
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
        };
        say("220 fake ESMTP\r\n");
        std::string line;
        while (readLine(line)) {
            if (line.rfind("EHLO", 0) == 0) {
                say("250-fake\r\n250 AUTH PLAIN\r\n");
            } else if (line == "DATA") {
                say("354 go on\r\n");
                std::string data;
                // Collects body lines until the lone dot and joins them with plain newlines so
                // tests can search with \n; if the connection drops first, the partial message is
                // still stored.
                while (readLine(line) && line != ".")
                    data += line + "\n";
                std::lock_guard lock(m_mutex);
                m_messages.push_back(data);
                say("250 queued\r\n");
            } else if (line == "QUIT") {
                say("221 bye\r\n");
                return;
            } else if (line.rfind("AUTH", 0) == 0) {
                say("535 no\r\n");
            } else {
                say("250 ok\r\n");
            }
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

} // namespace

TEST(Mail, SmtpDeliversCodesInsteadOfTheOutbox)
{
    FakeSmtp smtp;
    ServerProcess s(ServerProcess::Options{
        .extraArgs = {"--smtp-host", "127.0.0.1", "--smtp-port", std::to_string(smtp.port()),
                      "--smtp-from", "Tallora <codes@tallora.test>"}});
    auto r = call(s, "POST", "/auth/otp/request",
                  {{"email", "smtp@x.test"}, {"purpose", "signup"}, {"business_name", "B"}, {"owner_name", "O"}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // Exactly one stored message, with the expected subject and recipient and no outbox file,
    // shows the mail went through the relay instead of the outbox.
    const auto messages = smtp.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Subject: Your Tallora code"), std::string::npos);
    EXPECT_NE(messages[0].find("To: smtp@x.test"), std::string::npos);
    std::smatch m;
    // The code is a line of exactly six digits in the body; verifying it afterwards proves the
    // mailed code is the one the server accepts.
    ASSERT_TRUE(std::regex_search(messages[0], m, std::regex(R"(\n(\d{6})\n)")));
    EXPECT_TRUE(s.outboxFiles().empty());
    r = call(s, "POST", "/auth/otp/verify", {{"email", "smtp@x.test"}, {"code", m[1].str()}, {"purpose", "signup"}});
    EXPECT_EQ(r.status, 200);
}

TEST(Mail, CredentialsAreNeverSentWithoutTls)
{
    FakeSmtp smtp;
    const std::string secretFile = std::filesystem::temp_directory_path() / "tallora-smtp-pass-test";
    {
        std::ofstream out(secretFile);
        out << "hunter2-very-secret\n";
    }
    // A user and password file against a relay that offers no TLS must make the server refuse to
    // send: 503 MAIL_FAILED, nothing stored at the relay, and the password text absent from the
    // log.
    ServerProcess s(ServerProcess::Options{
        .extraArgs = {"--smtp-host", "127.0.0.1", "--smtp-port", std::to_string(smtp.port()), "--smtp-user",
                      "mailer", "--smtp-password-file", secretFile}});
    auto r = call(s, "POST", "/auth/otp/request",
                  {{"email", "plain@x.test"}, {"purpose", "signup"}, {"business_name", "B"}, {"owner_name", "O"}});
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body["error"]["code"], "MAIL_FAILED");
    EXPECT_TRUE(smtp.messages().empty());
    EXPECT_EQ(s.log().find("hunter2"), std::string::npos);
    std::filesystem::remove(secretFile);
}

TEST(Tls, ServesHttpsWithCertificateAndRefusesPlainRemote)
{
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing certificate files.
    const std::string dir = std::filesystem::temp_directory_path() / ("tallora-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    const std::string gen = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert
                            + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(gen.c_str()), 0);
    {
        ServerProcess s(ServerProcess::Options{.extraArgs = {"--tls-cert", cert, "--tls-key", key}});
        httplib::SSLClient c("127.0.0.1", s.port());
        c.set_ca_cert_path(cert.c_str());
        c.enable_server_certificate_verification(true);
        auto r = c.Get("/api/health");
        ASSERT_TRUE(r) << "TLS handshake failed";
        EXPECT_EQ(r->status, 200);
        httplib::Client plain("127.0.0.1", s.port());
        plain.set_read_timeout(3);
        auto p = plain.Get("/api/health");
        // A plain HTTP request on the TLS port may fail outright or get a non-200 reply, and both
        // count as not served.
        EXPECT_TRUE(!p || p->status != 200) << "plain HTTP is not served on the TLS port";
    }
    // Beyond loopback without TLS: refused at start with a readable reason.
    const std::string cmd = std::string(TALLORA_SERVER_BIN) + " --host 0.0.0.0 --port 0 --data-dir " + dir
                            + "/data > /dev/null 2>&1";
    // std::system returns a wait status, so the macros check that binding to all interfaces
    // without TLS ends the process normally with exit code 2.
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::filesystem::remove_all(dir);
}

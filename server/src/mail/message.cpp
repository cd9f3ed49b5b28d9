/*
 * Builds the raw text of a plain-text email. formatMessage writes the header block, encodes the
 * subject with encodeHeader, dates it with rfc2822Date, and appends the body in quoted-printable
 * form. bareAddress and isSafeHeaderValue are standalone helpers for addresses and header values.
 * Every line ends in CRLF.
 */
#include "mail/message.h"

#include <ctime>

namespace tallora::mail {

namespace {

std::string rfc2822Date(std::int64_t epochSeconds)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Fixed English names keep the date independent of the process locale.
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf,
                  sizeof buf,
                  "%s, %02d %s %04d %02d:%02d:%02d +0000",
                  days[tm.tm_wday],
                  tm.tm_mday,
                  months[tm.tm_mon],
                  tm.tm_year + 1900,
                  tm.tm_hour,
                  tm.tm_min,
                  tm.tm_sec);
    return buf;
}

bool isAscii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

std::string encodeHeader(const std::string &value)
{
    // Pure ASCII goes out unchanged. Anything else is base64-encoded whole into one encoded word:
    // "é" (bytes C3 A9) takes the two-byte tail, gives "w6k=", and becomes "=?UTF-8?B?w6k=?=".
    if (isAscii(value))
        return value;
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    while (i + 2 < value.size()) {
        unsigned n = (unsigned char) value[i] << 16 | (unsigned char) value[i + 1] << 8
                     | (unsigned char) value[i + 2];
        out += b64[n >> 18];
        out += b64[(n >> 12) & 63];
        out += b64[(n >> 6) & 63];
        out += b64[n & 63];
        i += 3;
    }
    if (i + 1 == value.size()) {
        unsigned n = (unsigned char) value[i] << 16;
        out += b64[n >> 18];
        out += b64[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == value.size()) {
        unsigned n = (unsigned char) value[i] << 16 | (unsigned char) value[i + 1] << 8;
        out += b64[n >> 18];
        out += b64[(n >> 12) & 63];
        out += b64[(n >> 6) & 63];
        out += '=';
    }
    return "=?UTF-8?B?" + out + "?=";
}

// Quoted-printable keeps plain ASCII lines (such as the code line) readable as they are.
std::string quotedPrintable(const std::string &body)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out, line;
    auto flushLine = [&](bool hard) {
        // Trailing white space must be encoded.
        if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            char c = line.back();
            line.pop_back();
            line += '=';
            line += hex[(unsigned char) c >> 4];
            line += hex[(unsigned char) c & 15];
        }
        out += line;
        // A hard break ends a source line. A soft break, "=" plus CRLF, only splits a long line
        // and is removed again by the reader.
        out += hard ? "\r\n" : "=\r\n";
        line.clear();
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        unsigned char c = body[i];
        // CR is dropped and LF alone marks line ends, so LF and CRLF input give the same output.
        if (c == '\r')
            continue;
        if (c == '\n') {
            flushLine(true);
            continue;
        }
        std::string piece;
        // Printable ASCII except '=', plus space and tab, pass through. Every other byte becomes
        // =XX, e.g. 'é' becomes "=C3=A9".
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
            piece = static_cast<char>(c);
        } else {
            piece = "=";
            piece += hex[c >> 4];
            piece += hex[c & 15];
        }
        // A piece moves whole to the next line, so an =XX escape is never split by a soft break.
        if (line.size() + piece.size() > 75)
            flushLine(false);
        line += piece;
    }
    // A final line without a newline still gets its CRLF. An empty body gives an empty result.
    if (!line.empty())
        flushLine(true);
    return out;
}

} // namespace

std::string bareAddress(const std::string &address)
{
    // "Name <x>" gives "x". Without both brackets the input comes back unchanged.
    auto open = address.find('<');
    auto close = address.find('>', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos)
        return address.substr(open + 1, close - open - 1);
    return address;
}

bool isSafeHeaderValue(const std::string &value)
{
    // A CR or LF would end the header line and start another, so a value passes only with neither.
    return value.find_first_of("\r\n") == std::string::npos;
}

std::string formatMessage(const MailMessage &m,
                          const std::string &from,
                          std::int64_t epochSeconds,
                          const std::string &messageId)
{
    std::string out;
    // From, To and Reply-To are written as given; only the subject is encoded.
    out += "From: " + from + "\r\n";
    out += "To: " + m.to + "\r\n";
    if (!m.replyTo.empty())
        out += "Reply-To: " + m.replyTo + "\r\n";
    out += "Subject: " + encodeHeader(m.subject) + "\r\n";
    out += "Date: " + rfc2822Date(epochSeconds) + "\r\n";
    out += "Message-ID: <" + messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n";
    out += "\r\n";
    out += quotedPrintable(m.body);
    return out;
}

} // namespace tallora::mail

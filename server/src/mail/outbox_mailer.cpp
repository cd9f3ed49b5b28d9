/*
 * Delivers each mail as one .eml file in a local outbox directory. send rejects header values with
 * line breaks, formats the message, builds a file name that sorts in creation order, writes a
 * hidden temporary file and renames it into place, so anything reading the directory only sees
 * complete files. The mutex guards only the name counter, and the file writing runs outside it.
 */
#include "mail/outbox_mailer.h"

#include "core/clock.h"
#include "core/crypto.h"
#include "core/log.h"
#include "mail/message.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallora::mail {

OutboxMailer::OutboxMailer(std::string outboxDir, std::string from, const Clock &clock)
    : m_dir(std::move(outboxDir))
    , m_from(std::move(from))
    , m_clock(clock)
{}

void OutboxMailer::send(const MailMessage &message)
{
    if (!isSafeHeaderValue(message.to) || !isSafeHeaderValue(message.subject)
        || !isSafeHeaderValue(message.replyTo))
        throw MailError("refusing a header with a line break");

    // The same random id is the local part of the Message-ID and the tail of the file name.
    const std::string id = crypto::randomHex(8);
    const std::string text = formatMessage(message, m_from, m_clock.now(), id + "@tallora.local");

    // Names sort by creation: real-time microseconds, then a per-process counter.
    std::string name;
    {
        std::lock_guard lock(m_mutex);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        char buf[64];
        // Zero padding makes text order match numeric order: 5 microseconds with counter 3 gives
        // 00000000000000005-000003-. The counter keeps apart mails created in the same
        // microsecond.
        std::snprintf(buf, sizeof buf, "%017lld-%06lu-", static_cast<long long>(us), ++m_counter);
        name = buf + id + ".eml";
    }
    const std::string finalPath = m_dir + "/" + name;
    const std::string tmpPath = m_dir + "/." + name + ".tmp";

    // O_EXCL refuses an existing file instead of overwriting it, and mode 0600 keeps the file to
    // its owner.
    int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw MailError(std::string("cannot create outbox file: ") + std::strerror(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        // A partial write resumes at the offset and EINTR retries, until every byte is written.
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            ::unlink(tmpPath.c_str());
            throw MailError("cannot write outbox file");
        }
        written += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmpPath.c_str(), finalPath.c_str()) != 0) {
        ::unlink(tmpPath.c_str());
        throw MailError("cannot move outbox file into place");
    }
    logLine("mail to " + message.to + " written to " + finalPath);
}

} // namespace tallora::mail

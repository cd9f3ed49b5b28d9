#pragma once

#include "mail/mailer.h"

#include <mutex>
#include <string>

namespace tallora {
class Clock;
}

namespace tallora::mail {

// Local delivery: each mail becomes one .eml file in the outbox folder, readable only
// by the local user, written under a temporary name and renamed into place.
class OutboxMailer : public Mailer
{
public:
    OutboxMailer(std::string outboxDir, std::string from, const Clock &clock);
    void send(const MailMessage &message) override;

private:
    std::string m_dir;
    std::string m_from;
    const Clock &m_clock;
    std::mutex m_mutex;
    unsigned long m_counter = 0;
};

} // namespace tallora::mail

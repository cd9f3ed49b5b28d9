#pragma once

#include "core/config.h"
#include "mail/mailer.h"

namespace tallora {
class Clock;
}

namespace tallora::mail {

// Sends through an SMTP relay: implicit TLS on port 465, otherwise STARTTLS when the
// relay offers it. Credentials are never sent over a connection without TLS.
class SmtpMailer : public Mailer
{
public:
    SmtpMailer(SmtpSettings settings, const Clock &clock);
    void send(const MailMessage &message) override;

private:
    SmtpSettings m_settings;
    const Clock &m_clock;
};

} // namespace tallora::mail

#pragma once

#include <stdexcept>
#include <string>

namespace tallora::mail {

struct MailMessage
{
    std::string to;
    std::string subject;
    std::string body; // plain text, UTF-8
    std::string replyTo;
};

class MailError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Mailer
{
public:
    virtual ~Mailer() = default;
    // Throws MailError when the message could not be handed over.
    virtual void send(const MailMessage &message) = 0;
};

} // namespace tallora::mail

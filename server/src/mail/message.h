#pragma once

#include "mail/mailer.h"

#include <cstdint>
#include <string>

namespace tallora::mail {

// RFC 5322 text with CRLF line ends and a quoted-printable UTF-8 body.
std::string formatMessage(const MailMessage &message,
                          const std::string &from,
                          std::int64_t epochSeconds,
                          const std::string &messageId);

// Extracts the bare address from "Name <a@b>" or "a@b".
std::string bareAddress(const std::string &address);

// Header values never carry CR or LF (header injection).
bool isSafeHeaderValue(const std::string &value);

} // namespace tallora::mail

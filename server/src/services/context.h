#pragma once

#include "core/clock.h"
#include "core/config.h"
#include "mail/mailer.h"
#include "services/rate_limiter.h"
#include "storage/database.h"

#include <string>

namespace tallora {

// The shared pieces every service works with; owned by the server application.
struct ServiceContext
{
    storage::Database &db;
    const Clock &clock;
    mail::Mailer &mailer;
    RateLimiter &limiter;
    const Config &config;
    std::string serverSecret; // keys the code HMAC; never leaves the data folder
    std::string dataDir;
};

// Who is calling: resolved from the bearer token. Every query is scoped by businessId.
struct Session
{
    std::string userId;
    std::string businessId;
    std::string email;
};

// Page of a list request; limit is already clamped to 1..100.
struct Page
{
    int limit = 50;
    int offset = 0;
};

} // namespace tallora

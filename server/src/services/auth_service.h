/*
 * Declares the service for code-based sign-in and tokens. It takes request bodies as Json and
 * returns OJson, and authenticate maps an access token to a Session or to nothing. Its only state
 * of its own is the last sweep time; everything else comes through the shared ServiceContext.
 */
#pragma once

#include "services/context.h"
#include "services/errors.h"

#include <atomic>
#include <optional>

namespace tallora {

class AuthService
{
public:
    explicit AuthService(ServiceContext &ctx);

    OJson requestCode(const Json &body, const std::string &clientIp);
    OJson verifyCode(const Json &body);
    OJson refresh(const Json &body);
    void logout(const Json &body);
    void forgotPassword(const Json &body, const std::string &clientIp);

    std::optional<Session> authenticate(const std::string &accessToken);
    OJson me(const Session &session);

    // The factors 60 and 86400 show these lifetimes are in seconds: ten minutes for a code,
    // fifteen for an access token, and 30 and 90 days for refresh.
    static constexpr std::int64_t kCodeLifetime = 600;
    static constexpr int kCodeMaxAttempts = 5;
    static constexpr std::int64_t kAccessLifetime = 15 * 60;
    static constexpr std::int64_t kRefreshIdle = 30LL * 86400;
    static constexpr std::int64_t kRefreshAbsolute = 90LL * 86400;

private:
    OJson issueTokens(const std::string &familyId);
    // Drops dead codes and tokens, at most once an hour, so the tables stay small.
    void sweep();
    std::atomic<std::int64_t> m_lastSweep{0};
    std::string codeMac(const std::string &email, const std::string &purpose,
                        const std::string &code) const;

    ServiceContext &m_ctx;
};

} // namespace tallora

/*
 * Implements passwordless sign-in with emailed one-time codes and rotating bearer tokens, using
 * the database, limiter, mailer and clock from the service context. requestCode stores only an
 * HMAC of a fresh code and mails the code itself. verifyCode checks the code, creates the business
 * and user on signup, and opens a token family whose tokens issueTokens mints. refresh rotates the
 * refresh token within its family and revokes the whole family when a used token returns. logout
 * revokes the family directly, and authenticate accepts an access token only while its family is
 * live. sweep prunes old rows at most once an hour.
 */
#include "services/auth_service.h"

#include "core/crypto.h"
#include "core/dates.h"
#include "core/log.h"
#include "services/business_service.h"
#include "services/validation.h"

#include <algorithm>

namespace tallora {

namespace {

const char *kWrongCode = "That code is not right. Check it and try again.";
const char *kExpiredCode = "That code has expired. Ask for a new one.";
const char *kSessionExpired = "Your session has expired. Please sign in again.";

std::string readPurpose(const Json &body, FieldErrors &errors)
{
    auto it = body.find("purpose");
    if (it != body.end() && it->is_string()) {
        const std::string p = it->get<std::string>();
        if (p == "login" || p == "signup")
            return p;
    }
    errors.add("purpose", "Choose whether to log in or sign up.");
    return {};
}

// From 60 seconds on, the wait rounds up to whole minutes: 1 gives 1 second, 60 gives 1 minute and
// 61 gives 2 minutes.
std::string waitText(std::int64_t seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    const std::int64_t minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

} // namespace

AuthService::AuthService(ServiceContext &ctx)
    : m_ctx(ctx)
{}

std::string AuthService::codeMac(const std::string &email,
                                 const std::string &purpose,
                                 const std::string &code) const
{
    // Email and purpose are bound into the MAC, so a code issued for login cannot pass as a signup
    // code for the same address. The code itself is never stored.
    return crypto::hmacSha256Hex(m_ctx.serverSecret, email + '\n' + purpose + '\n' + code);
}

OJson AuthService::requestCode(const Json &body, const std::string &clientIp)
{
    // The per-client limiter is charged before any validation, so malformed requests count too. A
    // nonzero result is the wait in seconds.
    if (auto wait = m_ctx.limiter.hitClient(clientIp))
        throw rateLimited("Too many code requests from this device. Try again in "
                              + waitText(wait) + ".",
                          wait);

    FieldErrors errors;
    BodyReader r{body, errors};
    // The purpose is read here only to decide whether the signup fields are required. readPurpose
    // below validates it and reports the error.
    const bool signup = body.value("purpose", Json()).is_string()
                        && body["purpose"].get<std::string>() == "signup";
    std::string businessName, ownerName;
    if (signup) {
        businessName = r.requiredText("business_name", "Business name", 200);
        ownerName = r.requiredText("owner_name", "Your name", 200);
    }
    const auto emailText = r.optEmail("email", "Email");
    if (!emailText && !errors.has("email"))
        errors.add("email", "Enter your email address.");
    const std::string purpose = readPurpose(body, errors);
    errors.throwIfAny();
    // This dereference relies on throwIfAny having thrown when no email was read, because an error
    // is always added in that case.
    const std::string email = normaliseEmail(*emailText);

    const bool exists = m_ctx.db.read([&] {
        return m_ctx.db.prepare("SELECT 1 FROM users WHERE email = ?").bindAll(email).step();
    });
    if (purpose == "login" && !exists)
        throw ApiError(404, "ACCOUNT_NOT_FOUND", "No account found for this email.");
    if (purpose == "signup" && exists)
        throw conflict("An account with this email already exists. Log in instead.",
                       "ACCOUNT_EXISTS");

    // The per-address limiter runs after the account check, so addresses that fail that check are
    // never charged.
    if (auto wait = m_ctx.limiter.hitAddress(email))
        throw rateLimited("Please wait " + waitText(wait) + " before asking for another code.",
                          wait);

    const std::string code = crypto::sixDigitCode();
    const auto now = m_ctx.clock.now();
    const std::int64_t codeId = m_ctx.db.write([&] {
        // Consuming every older open code for this email and purpose leaves the new one as the
        // only usable code.
        m_ctx.db
            .prepare("UPDATE otp_codes SET consumed = 1 WHERE email = ? AND purpose = ? AND consumed = 0")
            .bindAll(email, purpose)
            .run();
        auto ins = m_ctx.db.prepare(
            "INSERT INTO otp_codes(email, purpose, code_mac, business_name, owner_name, created_at, "
            "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
        ins.bindAll(email,
                    purpose,
                    codeMac(email, purpose, code),
                    signup ? std::optional<std::string>(businessName) : std::nullopt,
                    signup ? std::optional<std::string>(ownerName) : std::nullopt,
                    now,
                    now + kCodeLifetime)
            .run();
        return m_ctx.db.lastInsertRowId();
    });

    mail::MailMessage m;
    m.to = email;
    m.subject = "Your Tallora code";
    m.body = std::string(signup ? "Welcome to Tallora!\n\n" : "")
             + "Your Tallora sign-in code is:\n\n" + code
             + "\n\nIt is valid for 10 minutes and can be used once.\n"
               "If you did not ask for it, you can ignore this email.\n";
    try {
        m_ctx.mailer.send(m);
    } catch (const std::exception &e) {
        // A code whose mail was never sent is consumed, so it can never be verified, and the
        // caller gets a 503.
        m_ctx.db.write([&] {
            m_ctx.db.prepare("UPDATE otp_codes SET consumed = 1 WHERE id = ?").bindAll(codeId).run();
        });
        logLine(std::string("could not send a sign-in code mail: ") + e.what());
        throw ApiError(503, "MAIL_FAILED", "We could not send the email right now. Please try again.");
    }

    OJson out;
    out["message"] = "We sent a 6-digit code to " + email + ".";
    out["expires_in"] = kCodeLifetime;
    return out;
}

OJson AuthService::verifyCode(const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    const auto emailText = r.optEmail("email", "Email");
    if (!emailText && !errors.has("email"))
        errors.add("email", "Enter your email address.");
    std::string code;
    if (auto it = body.find("code"); it != body.end() && it->is_string())
        code = trim(it->get<std::string>());
    else
        errors.add("code", "Enter the 6-digit code.");
    const std::string purpose = readPurpose(body, errors);
    errors.throwIfAny();
    const std::string email = normaliseEmail(*emailText);

    // A blocked address is refused before the code is even looked at.
    if (auto wait = m_ctx.limiter.verifyBlockedFor(email))
        throw rateLimited("Too many wrong codes. Try again in " + waitText(wait) + ".", wait);

    const bool wellFormed = code.size() == 6
                            && std::all_of(code.begin(), code.end(), [](char c) {
                                   return c >= '0' && c <= '9';
                               });
    // A malformed code counts against the address like a wrong one, without touching the database.
    if (!wellFormed) {
        m_ctx.limiter.verifyFailed(email);
        throw badRequest(kWrongCode, "INVALID_CODE");
    }

    sweep();
    enum class Outcome { Ok, Wrong, Expired, NoAccount, Exists };
    const auto now = m_ctx.clock.now();
    OJson result;
    // Everything from reading the code to issuing tokens runs in one write transaction. The
    // limiter calls and error responses follow afterwards, based on the returned outcome.
    const Outcome outcome = m_ctx.db.write([&]() -> Outcome {
        auto st = m_ctx.db.prepare(
            "SELECT id, code_mac, expires_at, attempts, business_name, owner_name FROM otp_codes "
            "WHERE email = ? AND purpose = ? AND consumed = 0 ORDER BY id DESC LIMIT 1");
        st.bindAll(email, purpose);
        // When there is no open code for this email and purpose, the outcome is reported as
        // expired.
        if (!st.step())
            return Outcome::Expired;
        const std::int64_t id = st.i64(0);
        const std::string storedMac = st.text(1);
        const std::int64_t expiresAt = st.i64(2);
        const std::int64_t attempts = st.i64(3);
        const auto businessName = st.optText(4);
        const auto ownerName = st.optText(5);
        if (expiresAt <= now || attempts >= kCodeMaxAttempts) {
            m_ctx.db.prepare("UPDATE otp_codes SET consumed = 1 WHERE id = ?").bindAll(id).run();
            return Outcome::Expired;
        }
        if (!crypto::constantTimeEquals(storedMac, codeMac(email, purpose, code))) {
            // Both expressions read the row's old attempts value, so the code is consumed by the
            // attempt that reaches the limit. With a limit of 5, a row at 4 attempts becomes 5
            // with consumed set to 1.
            m_ctx.db
                .prepare("UPDATE otp_codes SET attempts = attempts + 1, consumed = "
                         "(attempts + 1 >= ?) WHERE id = ?")
                .bindAll(kCodeMaxAttempts, id)
                .run();
            return Outcome::Wrong;
        }
        // The code is consumed as soon as it matches, before the account checks below.
        m_ctx.db.prepare("UPDATE otp_codes SET consumed = 1 WHERE id = ?").bindAll(id).run();

        std::string userId, businessId;
        {
            auto u = m_ctx.db.prepare("SELECT id, business_id FROM users WHERE email = ?");
            u.bindAll(email);
            if (u.step()) {
                userId = u.text(0);
                businessId = u.text(1);
            }
        }
        if (purpose == "login" && userId.empty())
            return Outcome::NoAccount;
        if (purpose == "signup") {
            if (!userId.empty())
                return Outcome::Exists;
            // The business and the user share one timestamp. Signup names missing from the code
            // row become empty strings.
            const std::string stamp = isoTimestamp(now);
            businessId = crypto::uuidV4();
            userId = crypto::uuidV4();
            m_ctx.db
                .prepare("INSERT INTO businesses(id, name, owner_name, email, created_at, updated_at) "
                         "VALUES (?, ?, ?, ?, ?, ?)")
                .bindAll(businessId, businessName.value_or(""), ownerName.value_or(""), email, stamp, stamp)
                .run();
            m_ctx.db
                .prepare("INSERT INTO users(id, business_id, email, created_at) VALUES (?, ?, ?, ?)")
                .bindAll(userId, businessId, email, stamp)
                .run();
        }
        // Each sign-in starts a new token family, and its absolute expiry bounds every token later
        // rotated within it.
        const std::string familyId = crypto::uuidV4();
        m_ctx.db
            .prepare("INSERT INTO token_families(id, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)")
            .bindAll(familyId, userId, now, now + kRefreshAbsolute)
            .run();
        result = issueTokens(familyId);
        result["user"] = OJson{{"id", userId}, {"business_id", businessId}, {"email", email}};
        return Outcome::Ok;
    });

    // Only wrong and expired outcomes are reported to the limiter as failures. A success is
    // reported through verifySucceeded.
    switch (outcome) {
    case Outcome::Ok:
        m_ctx.limiter.verifySucceeded(email);
        return result;
    case Outcome::Wrong:
        m_ctx.limiter.verifyFailed(email);
        throw badRequest(kWrongCode, "INVALID_CODE");
    case Outcome::Expired:
        m_ctx.limiter.verifyFailed(email);
        throw badRequest(kExpiredCode, "CODE_EXPIRED");
    case Outcome::NoAccount:
        throw ApiError(404, "ACCOUNT_NOT_FOUND", "No account found for this email.");
    case Outcome::Exists:
        throw conflict("An account with this email already exists. Log in instead.",
                       "ACCOUNT_EXISTS");
    }
    // Reached only if outcome holds a value outside the enum.
    return result;
}

void AuthService::sweep()
{
    const auto now = m_ctx.clock.now();
    auto last = m_lastSweep.load();
    // The sweep is skipped while less than 3600 seconds have passed. When two calls pass that test
    // together, compare_exchange_strong lets only the one that still sees the old value run it.
    if (now - last < 3600 || !m_lastSweep.compare_exchange_strong(last, now))
        return;
    // Used refresh tokens stay until they would have expired anyway: until then a
    // reuse must still be recognised and revoke its family.
    m_ctx.db.write([&] {
        // Code rows are kept for a day past their expiry, while access tokens are removed as soon
        // as they expire.
        m_ctx.db.prepare("DELETE FROM otp_codes WHERE expires_at < ?").bindAll(now - 86400).run();
        m_ctx.db.prepare("DELETE FROM access_tokens WHERE expires_at < ?").bindAll(now).run();
        m_ctx.db.prepare("DELETE FROM refresh_tokens WHERE idle_expires_at < ? OR family_id IN "
                         "(SELECT id FROM token_families WHERE expires_at < ?)")
            .bindAll(now - 86400, now - 86400)
            .run();
    });
}

OJson AuthService::issueTokens(const std::string &familyId)
{
    const auto now = m_ctx.clock.now();
    const std::string access = crypto::randomToken(32);
    const std::string refresh = crypto::randomToken(32);
    // This must run inside the caller's write transaction, as both callers ensure. Expired access
    // tokens of the family are dropped first. Only SHA-256 hashes are stored, so the raw tokens
    // exist only in the returned JSON.
    m_ctx.db.prepare("DELETE FROM access_tokens WHERE family_id = ? AND expires_at <= ?")
        .bindAll(familyId, now)
        .run();
    m_ctx.db.prepare("INSERT INTO access_tokens(token_hash, family_id, expires_at) VALUES (?, ?, ?)")
        .bindAll(crypto::sha256Hex(access), familyId, now + kAccessLifetime)
        .run();
    m_ctx.db
        .prepare("INSERT INTO refresh_tokens(token_hash, family_id, issued_at, idle_expires_at) "
                 "VALUES (?, ?, ?, ?)")
        .bindAll(crypto::sha256Hex(refresh), familyId, now, now + kRefreshIdle)
        .run();
    OJson out;
    out["access_token"] = access;
    out["refresh_token"] = refresh;
    out["token_type"] = "Bearer";
    out["expires_in"] = kAccessLifetime;
    return out;
}

OJson AuthService::refresh(const Json &body)
{
    auto it = body.find("refresh_token");
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
        throw badRequest("Send the refresh token.");
    const std::string hash = crypto::sha256Hex(it->get<std::string>());
    sweep();
    const auto now = m_ctx.clock.now();

    enum class Outcome { Ok, Invalid };
    OJson result;
    const Outcome outcome = m_ctx.db.write([&]() -> Outcome {
        auto st = m_ctx.db.prepare(
            "SELECT r.family_id, r.used_at, r.idle_expires_at, f.expires_at, f.revoked_at "
            "FROM refresh_tokens r JOIN token_families f ON f.id = r.family_id WHERE r.token_hash = ?");
        st.bindAll(hash);
        if (!st.step())
            return Outcome::Invalid;
        const std::string family = st.text(0);
        const bool used = !st.isNull(1);
        // A live token needs its idle window and its family's absolute expiry both still ahead of
        // now, and no revocation of the family.
        const bool alive = st.i64(2) > now && st.i64(3) > now && st.isNull(4);
        // Reuse is handled before the liveness test, so even an expired used token revokes its
        // family.
        if (used) {
            // A rotated token came back: someone holds a copy. End the whole family.
            m_ctx.db.prepare("UPDATE token_families SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL")
                .bindAll(now, family)
                .run();
            m_ctx.db.prepare("DELETE FROM access_tokens WHERE family_id = ?").bindAll(family).run();
            logLine("refresh token reuse detected; session family revoked");
            return Outcome::Invalid;
        }
        if (!alive)
            return Outcome::Invalid;
        // Marking the presented token as used before issuing the new pair is what lets a later
        // reuse be detected.
        m_ctx.db.prepare("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?")
            .bindAll(now, hash)
            .run();
        result = issueTokens(family);
        return Outcome::Ok;
    });
    // Unknown, expired, revoked and reused tokens all get the same 401.
    if (outcome != Outcome::Ok)
        throw unauthorized(kSessionExpired);
    return result;
}

void AuthService::logout(const Json &body)
{
    auto it = body.find("refresh_token");
    if (it == body.end() || !it->is_string())
        throw badRequest("Send the refresh token.");
    const std::string hash = crypto::sha256Hex(it->get<std::string>());
    const auto now = m_ctx.clock.now();
    m_ctx.db.write([&] {
        auto st = m_ctx.db.prepare("SELECT family_id FROM refresh_tokens WHERE token_hash = ?");
        st.bindAll(hash);
        // An unknown token is ignored, so logout returns the same way whether or not it matched.
        if (!st.step())
            return;
        const std::string family = st.text(0);
        // Revoking the family ends every refresh and access token in it, because refresh and
        // authenticate both require revoked_at to be null.
        m_ctx.db.prepare("UPDATE token_families SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL")
            .bindAll(now, family)
            .run();
        m_ctx.db.prepare("DELETE FROM access_tokens WHERE family_id = ?").bindAll(family).run();
    });
}

void AuthService::forgotPassword(const Json &body, const std::string &clientIp)
{
    // Same answer whatever happens, so the endpoint reveals nothing about accounts.
    auto it = body.find("email");
    if (it == body.end() || !it->is_string())
        return;
    const std::string email = normaliseEmail(it->get<std::string>());
    if (!isValidEmail(email))
        return;
    const bool exists = m_ctx.db.read([&] {
        return m_ctx.db.prepare("SELECT 1 FROM users WHERE email = ?").bindAll(email).step();
    });
    // The limiters are charged only for existing accounts, and the address limiter only when the
    // client limiter lets the request through. Reset mails use a reset: key, kept apart from code
    // requests.
    if (!exists || m_ctx.limiter.hitClient(clientIp) || m_ctx.limiter.hitAddress("reset:" + email))
        return;
    mail::MailMessage m;
    m.to = email;
    m.subject = "Signing in to Tallora";
    m.body = "Someone asked to reset the password of your Tallora account.\n\n"
             "Tallora does not use passwords: open Tallora, choose Log in and enter this email\n"
             "address. We will send you a 6-digit sign-in code.\n\n"
             "If you did not ask for this, you can ignore this email.\n";
    try {
        m_ctx.mailer.send(m);
    } catch (const std::exception &e) {
        // A failed mail is only logged, so the caller's response stays the same.
        logLine(std::string("could not send a reset mail: ") + e.what());
    }
}

std::optional<Session> AuthService::authenticate(const std::string &accessToken)
{
    const std::string hash = crypto::sha256Hex(accessToken);
    const auto now = m_ctx.clock.now();
    // A token is accepted only while both it and its family are unexpired and the family is
    // unrevoked. The user is found through the family.
    return m_ctx.db.read([&]() -> std::optional<Session> {
        auto st = m_ctx.db.prepare(
            "SELECT u.id, u.business_id, u.email FROM access_tokens a "
            "JOIN token_families f ON f.id = a.family_id JOIN users u ON u.id = f.user_id "
            "WHERE a.token_hash = ? AND a.expires_at > ? AND f.revoked_at IS NULL AND f.expires_at > ?");
        st.bindAll(hash, now, now);
        if (!st.step())
            return std::nullopt;
        return Session{st.text(0), st.text(1), st.text(2)};
    });
}

OJson AuthService::me(const Session &session)
{
    // The session fields come from authenticate, while the business record is read fresh inside a
    // read transaction.
    return m_ctx.db.read([&] {
        OJson out;
        out["user"] = OJson{{"id", session.userId},
                            {"business_id", session.businessId},
                            {"email", session.email}};
        out["business"] = businessJson(m_ctx.db, session.businessId);
        return out;
    });
}

} // namespace tallora

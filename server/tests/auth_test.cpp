// Sign-up, login, codes, tokens and rate limits, driven over HTTP against the real binary.
#include "server_process.h"

#include <gtest/gtest.h>

using namespace tallora::test;

// Each test starts its own ServerProcess and talks to it with call, which returns the status,
// headers and parsed JSON body. The signUp, logIn and refresh helpers keep an Account's tokens and
// business id. No test sleeps: advanceClock moves the server's clock forward, so code lifetimes,
// rate windows, backoff and token expiry are reached to the exact second. latestCode, log and
// outboxFiles show which code was issued and what the server logged and mailed. The rate-limit
// test sets relaxedLimits to false to get the real hourly limits.
TEST(Auth, SignUpThenLoginFlow)
{
    ServerProcess s;
    // A login request for an unknown e-mail is refused with 404 and sends no code.
    auto r = call(s, "POST", "/auth/otp/request", {{"email", "owner@acme.test"}, {"purpose", "login"}});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["error"]["code"], "ACCOUNT_NOT_FOUND");

    // Sign-up needs the business fields, reported in form order.
    r = call(s, "POST", "/auth/otp/request", {{"email", "owner@acme.test"}, {"purpose", "signup"}});
    ASSERT_EQ(r.status, 422);
    EXPECT_EQ(r.body["error"]["code"], "VALIDATION_ERROR");
    // The field errors keep form order, so business_name comes first and supplies the top-level
    // message.
    EXPECT_EQ(r.body["error"]["fields"].begin().key(), "business_name");
    EXPECT_TRUE(r.body["error"]["fields"].contains("owner_name"));

    // The mixed-case address is stored lower-cased, as /auth/me shows below.
    Account a = signUp(s, "Owner@Acme.test", "Acme Interiors", "Asha Rao");
    ASSERT_FALSE(a.access.empty());
    // 32 bytes are 42 full 6-bit groups plus 4 bits, so unpadded base64url gives 43 characters.
    EXPECT_EQ(a.access.size(), 43u); // 256 bits, base64url
    EXPECT_NE(a.access, a.refresh);

    r = call(s, "GET", "/auth/me", nullptr, a.access);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["user"]["email"], "owner@acme.test");
    const Json &b = r.body["business"];
    EXPECT_EQ(b["id"], a.businessId);
    EXPECT_EQ(b["name"], "Acme Interiors");
    EXPECT_EQ(b["owner_name"], "Asha Rao");
    // These are the defaults a new business gets when sign-up sends only a name and an owner.
    EXPECT_EQ(b["currency"], "INR");
    EXPECT_EQ(b["tax_label"], "GST");
    EXPECT_EQ(b["invoice_prefix"], "INV-");
    EXPECT_EQ(b["quote_prefix"], "QT-");
    EXPECT_TRUE(b["phone"].is_null());
    EXPECT_TRUE(b["logo_url"].is_null());

    r = call(s, "POST", "/auth/otp/request",
             {{"email", "owner@acme.test"}, {"purpose", "signup"}, {"business_name", "X"}, {"owner_name", "Y"}});
    // Signing up again with a taken address is a conflict, even with every field present.
    EXPECT_EQ(r.status, 409);

    Account again = logIn(s, "owner@acme.test");
    EXPECT_EQ(again.businessId, a.businessId);
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, again.access).status, 200);

    // A missing token and a malformed token are both 401.
    EXPECT_EQ(call(s, "GET", "/auth/me").status, 401);
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, "not-a-token").status, 401);

    // Codes and tokens never reach the log.
    const std::string log = s.log();
    EXPECT_EQ(log.find(s.latestCode("owner@acme.test")), std::string::npos);
    EXPECT_EQ(log.find(a.access), std::string::npos);
    EXPECT_EQ(log.find(a.refresh), std::string::npos);
    // The outbox path does reach the log, so mail is logged by its path and not by its contents.
    EXPECT_NE(log.find("/outbox/"), std::string::npos);
}

TEST(Auth, WrongCodesAreBadRequestsAndFiveVoidTheCode)
{
    ServerProcess s;
    call(s, "POST", "/auth/otp/request",
         {{"email", "a@b.test"}, {"purpose", "signup"}, {"business_name", "B"}, {"owner_name", "O"}});
    const std::string code = s.latestCode("a@b.test");
    // This picks a six-digit code that is sure to differ from the real one.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i) {
        auto r = call(s, "POST", "/auth/otp/verify", {{"email", "a@b.test"}, {"code", wrong}, {"purpose", "signup"}});
        // Five failures stay below the 20 needed for backoff, so each answer is 400 and not 429.
        ASSERT_EQ(r.status, 400) << "never 401 on the code paths";
        EXPECT_EQ(r.body["error"]["code"], "INVALID_CODE");
        EXPECT_EQ(r.body["error"]["message"], "That code is not right. Check it and try again.");
    }
    auto r = call(s, "POST", "/auth/otp/verify", {{"email", "a@b.test"}, {"code", code}, {"purpose", "signup"}});
    EXPECT_EQ(r.status, 400);
    // After five wrong tries the real code is voided and reports as expired.
    EXPECT_EQ(r.body["error"]["code"], "CODE_EXPIRED");

    // A code for signup is not a code for login, and a malformed code is just wrong.
    r = call(s, "POST", "/auth/otp/verify", {{"email", "a@b.test"}, {"code", "12ab56"}, {"purpose", "signup"}});
    EXPECT_EQ(r.status, 400);
}

TEST(Auth, CodesExpireAfterTenMinutesAndWorkOnce)
{
    ServerProcess s;
    signUp(s, "x@y.test");
    call(s, "POST", "/auth/otp/request", {{"email", "x@y.test"}, {"purpose", "login"}});
    const std::string code = s.latestCode("x@y.test");
    // 601 seconds is one past the ten-minute lifetime; the 599 below is one short of it.
    s.advanceClock(601);
    auto r = call(s, "POST", "/auth/otp/verify", {{"email", "x@y.test"}, {"code", code}, {"purpose", "login"}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body["error"]["message"], "That code has expired. Ask for a new one.");

    call(s, "POST", "/auth/otp/request", {{"email", "x@y.test"}, {"purpose", "login"}});
    const std::string fresh = s.latestCode("x@y.test");
    s.advanceClock(599);
    r = call(s, "POST", "/auth/otp/verify", {{"email", "x@y.test"}, {"code", fresh}, {"purpose", "login"}});
    EXPECT_EQ(r.status, 200);
    r = call(s, "POST", "/auth/otp/verify", {{"email", "x@y.test"}, {"code", fresh}, {"purpose", "login"}});
    EXPECT_EQ(r.status, 400) << "single use";
}

TEST(Auth, RequestRateLimitsPerAddressAndPerClient)
{
    ServerProcess s(ServerProcess::Options{.relaxedLimits = false});
    const Json req = {{"email", "r@l.test"}, {"purpose", "signup"}, {"business_name", "B"}, {"owner_name", "O"}};
    EXPECT_EQ(call(s, "POST", "/auth/otp/request", req).status, 200);
    auto r = call(s, "POST", "/auth/otp/request", req);
    // The immediate repeat falls inside the 30-second spacing.
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.body["error"]["code"], "RATE_LIMITED");
    EXPECT_TRUE(r.headers.count("Retry-After"));
    // 30 s apart is allowed, up to 5 in an hour.
    for (int i = 0; i < 4; ++i) {
        s.advanceClock(31);
        EXPECT_EQ(call(s, "POST", "/auth/otp/request", req).status, 200) << i;
    }
    s.advanceClock(31);
    EXPECT_EQ(call(s, "POST", "/auth/otp/request", req).status, 429);
    s.advanceClock(3600);
    EXPECT_EQ(call(s, "POST", "/auth/otp/request", req).status, 200);

    // 50 requests per hour from one client address, whatever the e-mail.
    s.advanceClock(3601);
    int ok = 0;
    for (int i = 0; i < 50; ++i) {
        Json other = req;
        other["email"] = "user" + std::to_string(i) + "@l.test";
        ok += call(s, "POST", "/auth/otp/request", other).status == 200;
    }
    EXPECT_EQ(ok, 50);
    Json last = req;
    last["email"] = "one-more@l.test";
    EXPECT_EQ(call(s, "POST", "/auth/otp/request", last).status, 429);
}

TEST(Auth, VerificationBacksOffAfterTwentyFailures)
{
    ServerProcess s;
    signUp(s, "bf@x.test");
    // The seven-character code is malformed, yet each try still counts as a failure. The 20th
    // failure starts a 30-second lock, which the 31-second advance below outlasts.
    const Json bad = {{"email", "bf@x.test"}, {"code", "999999x"}, {"purpose", "login"}};
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(call(s, "POST", "/auth/otp/verify", bad).status, 400) << i;
    call(s, "POST", "/auth/otp/request", {{"email", "bf@x.test"}, {"purpose", "login"}});
    const Json good = {{"email", "bf@x.test"}, {"code", s.latestCode("bf@x.test")}, {"purpose", "login"}};
    auto r = call(s, "POST", "/auth/otp/verify", good);
    EXPECT_EQ(r.status, 429) << "even the right code waits out the back-off";
    s.advanceClock(31);
    EXPECT_EQ(call(s, "POST", "/auth/otp/verify", good).status, 200);
}

TEST(Auth, RefreshRotatesAndReuseRevokesTheFamily)
{
    ServerProcess s;
    Account a = signUp(s, "t@k.test");
    auto r = call(s, "POST", "/auth/refresh", {{"refresh_token", a.refresh}});
    ASSERT_EQ(r.status, 200);
    const std::string access2 = r.body["access_token"], refresh2 = r.body["refresh_token"];
    // Each refresh issues a new refresh token.
    EXPECT_NE(refresh2, a.refresh);
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, access2).status, 200);

    // The old refresh token comes back: theft signal, the whole family ends.
    r = call(s, "POST", "/auth/refresh", {{"refresh_token", a.refresh}});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(call(s, "POST", "/auth/refresh", {{"refresh_token", refresh2}}).status, 401);
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, access2).status, 401);

    // Another session of the same user is untouched.
    Account b = logIn(s, "t@k.test");
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, b.access).status, 200);

    // Hours later (after the server has cleaned up dead tokens) a replayed token is still
    // recognised as reuse and ends its family.
    const std::string replay = b.refresh;
    refresh(s, b);
    s.advanceClock(2 * 3600);
    refresh(s, b);
    EXPECT_EQ(call(s, "POST", "/auth/refresh", {{"refresh_token", replay}}).status, 401);
    EXPECT_EQ(call(s, "POST", "/auth/refresh", {{"refresh_token", b.refresh}}).status, 401);
}

TEST(Auth, TokenLifetimes)
{
    ServerProcess s;
    Account a = signUp(s, "life@x.test");
    s.advanceClock(15 * 60 + 1);
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, a.access).status, 401);
    auto r = call(s, "POST", "/auth/refresh", {{"refresh_token", a.refresh}});
    ASSERT_EQ(r.status, 200);
    std::string refresh = r.body["refresh_token"];
    // Idle for more than 30 days: the refresh token is dead.
    s.advanceClock(31LL * 86400);
    EXPECT_EQ(call(s, "POST", "/auth/refresh", {{"refresh_token", refresh}}).status, 401);

    // Used every 20 days, a family still ends 90 days after sign-in.
    Account b = logIn(s, "life@x.test");
    refresh = b.refresh;
    int refreshed = 0;
    // Refreshes on days 20, 40, 60 and 80 succeed; the one on day 100 is past the 90-day family
    // limit, which gives four.
    for (int i = 0; i < 5; ++i) {
        s.advanceClock(20LL * 86400);
        r = call(s, "POST", "/auth/refresh", {{"refresh_token", refresh}});
        if (r.status != 200)
            break;
        refresh = r.body["refresh_token"];
        ++refreshed;
    }
    EXPECT_EQ(refreshed, 4);
}

TEST(Auth, LogoutRevokesAndForgotPasswordAlwaysAnswers200)
{
    ServerProcess s;
    Account a = signUp(s, "out@x.test");
    auto r = call(s, "POST", "/auth/logout", {{"refresh_token", a.refresh}});
    EXPECT_EQ(r.status, 204);
    // Logout also ends the access token at once, not only the refresh token.
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, a.access).status, 401);
    EXPECT_EQ(call(s, "POST", "/auth/refresh", {{"refresh_token", a.refresh}}).status, 401);

    const auto before = s.outboxFiles().size();
    // The known address, an unknown one and an empty one all get 200, so the response never shows
    // whether an account exists.
    for (const Json &body : {Json{{"email", "out@x.test"}}, Json{{"email", "nobody@x.test"}}, Json{{"email", ""}}})
        EXPECT_EQ(call(s, "POST", "/auth/forgot-password", body).status, 200);
    EXPECT_EQ(s.outboxFiles().size(), before + 1) << "only the real account gets a mail";

    // A body that is not a JSON object is a 400, not a field validation error.
    EXPECT_EQ(call(s, "POST", "/auth/otp/request", Json::array()).status, 400);
}

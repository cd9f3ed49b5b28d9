/*
 * Registers the sign-in endpoints: one-time code request and verify, token refresh, logout,
 * password reset and the current user. Every route except /auth/me is open and reads its input
 * from the JSON body.
 */
#include "http/api_server.h"
#include "http/http_util.h"

namespace tallora::http {

void registerAuthRoutes(ApiServer &api)
{
    api.open("POST", "/auth/otp/request", [&api](const httplib::Request &req, httplib::Response &res) {
        sendJson(res, 200, api.auth.requestCode(jsonBody(req), req.remote_addr));
    });
    api.open("POST", "/auth/otp/verify", [&api](const httplib::Request &req, httplib::Response &res) {
        sendJson(res, 200, api.auth.verifyCode(jsonBody(req)));
    });
    api.open("POST", "/auth/refresh", [&api](const httplib::Request &req, httplib::Response &res) {
        sendJson(res, 200, api.auth.refresh(jsonBody(req)));
    });
    // No bearer needed: an expired access token must still be able to end its session.
    api.open("POST", "/auth/logout", [&api](const httplib::Request &req, httplib::Response &res) {
        api.auth.logout(jsonBody(req));
        sendNoContent(res);
    });
    api.open("POST", "/auth/forgot-password", [&api](const httplib::Request &req, httplib::Response &res) {
        // Parses leniently instead of through jsonBody, so an oversized or malformed body is
        // skipped rather than refused. Whenever forgotPassword returns normally, the reply is the
        // same fixed message, whatever the body held.
        Json body = Json::parse(req.body.size() <= kMaxJsonBody ? req.body : std::string(), nullptr, false);
        if (body.is_object())
            api.auth.forgotPassword(body, req.remote_addr);
        sendJson(res, 200, OJson{{"message", "If an account exists for this address, we have sent an email."}});
    });
    api.authed("GET", "/auth/me", [&api](const httplib::Request &, httplib::Response &res, const Session &s) {
        sendJson(res, 200, api.auth.me(s));
    });
}

} // namespace tallora::http

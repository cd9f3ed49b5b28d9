/*
 * Holds the HTTP helpers: JSON replies and the error envelope, request-body and paging parsing,
 * and bearer-token extraction. Replies go out through sendJson or sendNoContent with
 * Cache-Control: no-store. sendError shapes every error, thrown or produced by the router, as
 * {"error": {message, code, fields?}}.
 */
#include "http/http_util.h"

namespace tallora::http {

void sendJson(httplib::Response &res, int status, const OJson &body)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // The replace handler turns invalid UTF-8 in strings into U+FFFD, so dump does not throw on a
    // bad stored byte.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void sendNoContent(httplib::Response &res)
{
    res.status = 204;
    res.set_header("Cache-Control", "no-store");
    res.body.clear();
}

void sendError(httplib::Response &res, const ApiError &error)
{
    OJson err;
    err["message"] = error.what();
    err["code"] = error.code;
    if (!error.fields.is_null())
        err["fields"] = error.fields;
    if (error.retryAfter)
        res.set_header("Retry-After", std::to_string(*error.retryAfter));
    if (error.status == 401)
        res.set_header("WWW-Authenticate", "Bearer");
    sendJson(res, error.status, OJson{{"error", err}});
}

void sendStatusError(httplib::Response &res, int status)
{
    switch (status) {
    case 400:
        sendError(res, badRequest("The request could not be read."));
        break;
    case 404:
        sendError(res, notFound("Not found."));
        break;
    case 405:
        sendError(res, ApiError(405, "METHOD_NOT_ALLOWED", "This action is not supported here."));
        break;
    case 413:
        sendError(res, tooLarge("The request is too large."));
        break;
    case 414:
    case 431:
        sendError(res, ApiError(status, "REQUEST_TOO_LARGE", "The request is too large."));
        break;
    // Other statuses fall back by class: 403 gives code "ERROR" and 502 gives "INTERNAL_ERROR".
    default:
        if (status >= 500)
            sendError(res, ApiError(status, "INTERNAL_ERROR", "Something went wrong on our side. Please try again."));
        else
            sendError(res, ApiError(status, "ERROR", "The request could not be completed."));
    }
}

Json jsonBody(const httplib::Request &req)
{
    // The size check comes before parsing, so an oversized body is never parsed. Parse failure
    // shows up as a discarded value, not an exception.
    if (req.body.size() > kMaxJsonBody)
        throw tooLarge("The request is too large.");
    if (req.body.empty())
        throw badRequest("The request body must be a JSON object.");
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw badRequest("The request body must be a JSON object.");
    return body;
}

namespace {

std::optional<long long> parseInt(const std::string &s)
{
    // At most nine digits keeps the value below 10^9, which fits the int casts in pageParams. A
    // sign or space fails.
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

Page pageParams(const httplib::Request &req, int defaultLimit)
{
    Page p;
    p.limit = defaultLimit;
    if (req.has_param("limit")) {
        auto v = parseInt(req.get_param_value("limit"));
        if (!v || *v < 1)
            throw badRequest("limit must be a whole number from 1 to 100.");
        // "500" becomes 100, "0" is refused, and "1234567890" is refused as too long.
        p.limit = static_cast<int>(std::min<long long>(*v, 100));
    }
    if (req.has_param("offset")) {
        auto v = parseInt(req.get_param_value("offset"));
        if (!v)
            throw badRequest("offset must be a whole number of 0 or more.");
        p.offset = static_cast<int>(*v);
    }
    return p;
}

std::string bearerToken(const httplib::Request &req)
{
    const std::string h = req.get_header_value("Authorization");
    // Only the exact prefixes "Bearer " and "bearer " count, and the header must be longer than
    // seven characters, so "Bearer " alone yields an empty token.
    if (h.size() > 7 && (h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0))
        return h.substr(7);
    return {};
}

} // namespace tallora::http

#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace tallora {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// A failure the client is told about: HTTP status, machine code and a sentence a user can read.
struct ApiError : std::runtime_error
{
    ApiError(int status, std::string code, const std::string &message, OJson fields = nullptr)
        : std::runtime_error(message)
        , status(status)
        , code(std::move(code))
        , fields(std::move(fields))
    {}

    int status;
    std::string code;
    OJson fields; // null, or field name -> message in form order
    std::optional<long long> retryAfter;
};

inline ApiError badRequest(const std::string &msg, const std::string &code = "BAD_REQUEST")
{
    return ApiError(400, code, msg);
}
inline ApiError unauthorized(const std::string &msg)
{
    return ApiError(401, "UNAUTHORIZED", msg);
}
inline ApiError notFound(const std::string &msg)
{
    return ApiError(404, "NOT_FOUND", msg);
}
inline ApiError conflict(const std::string &msg, const std::string &code = "CONFLICT")
{
    return ApiError(409, code, msg);
}
inline ApiError tooLarge(const std::string &msg)
{
    return ApiError(413, "PAYLOAD_TOO_LARGE", msg);
}
inline ApiError rateLimited(const std::string &msg, long long retryAfterSeconds)
{
    ApiError e(429, "RATE_LIMITED", msg);
    e.retryAfter = retryAfterSeconds;
    return e;
}

} // namespace tallora

#pragma once

#include "services/context.h"
#include "services/errors.h"

#include <httplib.h>

namespace tallora::http {

constexpr std::size_t kMaxJsonBody = 256 * 1024;
// A 2 MB logo plus multipart headers and boundaries.
constexpr std::size_t kMaxUploadBody = 2 * 1024 * 1024 + 64 * 1024;

void sendJson(httplib::Response &res, int status, const OJson &body);
void sendNoContent(httplib::Response &res);
void sendError(httplib::Response &res, const ApiError &error);
// A generic error body for a status the router produced itself (unknown path, too large...).
void sendStatusError(httplib::Response &res, int status);

// The request body as a JSON object; 413 when too large, 400 when not an object.
Json jsonBody(const httplib::Request &req);
// limit: 1..100 (larger values are clamped to 100); offset >= 0. 400 on anything else.
Page pageParams(const httplib::Request &req, int defaultLimit = 50);
std::string bearerToken(const httplib::Request &req);

} // namespace tallora::http

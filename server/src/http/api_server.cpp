/*
 * Connects HTTP to the services. install sets server-wide limits, headers and error replies, then
 * the route files register through open, authed and raw. open adds the /api prefix, and authed
 * resolves the bearer token to a Session first. guarded wraps every handler so that exceptions
 * become JSON error replies.
 */
#include "http/api_server.h"

#include "core/log.h"
#include "http/http_util.h"

namespace tallora::http {

// All six services are built over the same ServiceContext, held by reference.
ApiServer::ApiServer(ServiceContext &c)
    : ctx(c)
    , auth(c)
    , business(c)
    , catalogue(c)
    , documents(c)
    , dashboard(c)
    , support(c)
{}

ApiServer::Handler ApiServer::guarded(Handler handler)
{
    // An ApiError sends its own status and message. Any other std::exception is logged and becomes
    // a bare 500. Exceptions of other types reach the exception handler set in install.
    return [handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        try {
            handler(req, res);
        } catch (const ApiError &e) {
            sendError(res, e);
        } catch (const std::exception &e) {
            // Details go to the operator's log, never to the client.
            logLine("internal error on " + req.method + " " + req.path + ": " + e.what());
            sendStatusError(res, 500);
        }
    };
}

void ApiServer::raw(const std::string &method, const std::string &pattern, Handler handler)
{
    Handler h = guarded(std::move(handler));
    // Needs m_server from install. A method name other than these five registers nothing.
    if (method == "GET")
        m_server->Get(pattern, h);
    else if (method == "POST")
        m_server->Post(pattern, h);
    else if (method == "PUT")
        m_server->Put(pattern, h);
    else if (method == "PATCH")
        m_server->Patch(pattern, h);
    else if (method == "DELETE")
        m_server->Delete(pattern, h);
}

void ApiServer::open(const std::string &method, const std::string &pattern, Handler handler)
{
    raw(method, "/api" + pattern, std::move(handler));
}

void ApiServer::authed(const std::string &method, const std::string &pattern, AuthedHandler handler)
{
    open(method, pattern, [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        const std::string token = bearerToken(req);
        // A missing header and a rejected token both give 401, with different messages.
        if (token.empty())
            throw unauthorized("Sign in to continue.");
        const auto session = auth.authenticate(token);
        if (!session)
            throw unauthorized("Your session has expired. Please sign in again.");
        handler(req, res, *session);
    });
}

void ApiServer::install(httplib::Server &server)
{
    // Assigned before the register calls below, because every registration goes through m_server.
    m_server = &server;
    server.set_payload_max_length(kMaxUploadBody);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // Only fills in a body when the route left none, so a JSON error a handler already wrote
        // is kept.
        if (res.body.empty())
            sendStatusError(res, res.status);
    });
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            logLine("internal error on " + req.method + " " + req.path + ": " + e.what());
        } catch (...) {
            logLine("internal error on " + req.method + " " + req.path);
        }
        sendStatusError(res, 500);
    });
    registerAuthRoutes(*this);
    registerCatalogueRoutes(*this);
    registerDocumentRoutes(*this);
    registerMiscRoutes(*this);
}

} // namespace tallora::http

/*
 * Declares ApiServer, which owns one instance of each service, plus the registration helpers and
 * per-area route functions that install calls. Handlers capture references into this object, so it
 * must outlive the httplib server.
 */
#pragma once

#include "services/auth_service.h"
#include "services/business_service.h"
#include "services/catalogue_service.h"
#include "services/context.h"
#include "services/dashboard_service.h"
#include "services/document_service.h"
#include "services/support_service.h"

#include <httplib.h>

#include <functional>

namespace tallora::http {

// Wires the services to HTTP: routing, authentication, JSON errors and limits.
class ApiServer
{
public:
    explicit ApiServer(ServiceContext &ctx);

    void install(httplib::Server &server);

    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    using AuthedHandler
        = std::function<void(const httplib::Request &, httplib::Response &, const Session &)>;

    // Registers under /api. Every handler runs inside the same error translation.
    void open(const std::string &method, const std::string &pattern, Handler handler);
    void authed(const std::string &method, const std::string &pattern, AuthedHandler handler);
    // Unlike open, registers the pattern exactly as given, with no /api prefix.
    void raw(const std::string &method, const std::string &pattern, Handler handler);

    ServiceContext &ctx;
    AuthService auth;
    BusinessService business;
    CatalogueService catalogue;
    DocumentService documents;
    DashboardService dashboard;
    SupportService support;

private:
    Handler guarded(Handler handler);
    // Set by install. The registration helpers route through it, so they work only after install.
    httplib::Server *m_server = nullptr;
};

void registerAuthRoutes(ApiServer &api);
void registerCatalogueRoutes(ApiServer &api);
void registerDocumentRoutes(ApiServer &api);
void registerMiscRoutes(ApiServer &api);

} // namespace tallora::http

/*
 * Maps client, service and tax-rate endpoints onto CatalogueService, and a client's documents onto
 * DocumentService. Every route is authed, and the id segment captured by ([^/]+) arrives as
 * req.matches[1]. Creates answer 201, reads and updates 200, and deletes 204 with no body.
 */
#include "http/api_server.h"
#include "http/http_util.h"

namespace tallora::http {

void registerCatalogueRoutes(ApiServer &api)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    // The lambdas keep this reference to api.catalogue, so api must outlive the registered routes.
    auto &c = api.catalogue;

    api.authed("GET", "/clients", [&c](const Req &req, Res &res, const Session &s) {
        // An absent search parameter arrives as an empty string. limit and offset come from
        // pageParams with its default of 50.
        sendJson(res, 200, c.listClients(s, req.get_param_value("search"), pageParams(req)));
    });
    api.authed("POST", "/clients", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, c.createClient(s, jsonBody(req)));
    });
    api.authed("GET", R"(/clients/([^/]+))", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, c.getClient(s, req.matches[1]));
    });
    api.authed("DELETE", R"(/clients/([^/]+))", [&c](const Req &req, Res &res, const Session &s) {
        c.deleteClient(s, req.matches[1]);
        sendNoContent(res);
    });
    // Captures api instead of c because the document service answers this route.
    api.authed("GET", R"(/clients/([^/]+)/documents)", [&api](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, api.documents.clientDocuments(s, req.matches[1]));
    });

    api.authed("GET", "/services", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, c.listServices(s, pageParams(req)));
    });
    api.authed("POST", "/services", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, c.createService(s, jsonBody(req)));
    });
    api.authed("PUT", R"(/services/([^/]+))", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, c.updateService(s, req.matches[1], jsonBody(req)));
    });
    api.authed("DELETE", R"(/services/([^/]+))", [&c](const Req &req, Res &res, const Session &s) {
        // Calls deactivateService rather than a delete. Tax rates below follow the same pattern.
        c.deactivateService(s, req.matches[1]);
        sendNoContent(res);
    });

    api.authed("GET", "/tax-rates", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, c.listTaxRates(s, pageParams(req)));
    });
    api.authed("POST", "/tax-rates", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, c.createTaxRate(s, jsonBody(req)));
    });
    api.authed("PUT", R"(/tax-rates/([^/]+))", [&c](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, c.updateTaxRate(s, req.matches[1], jsonBody(req)));
    });
    api.authed("DELETE", R"(/tax-rates/([^/]+))", [&c](const Req &req, Res &res, const Session &s) {
        c.deactivateTaxRate(s, req.matches[1]);
        sendNoContent(res);
    });
}

} // namespace tallora::http

#include "http/api_server.h"
#include "http/http_util.h"

namespace tallora::http {

void registerDocumentRoutes(ApiServer &api)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    auto &d = api.documents;

    api.authed("GET", "/quotations", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.listQuotations(s, pageParams(req)));
    });
    api.authed("POST", "/quotations", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, d.createQuotation(s, jsonBody(req)));
    });
    api.authed("GET", R"(/quotations/([^/]+))", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.getQuotation(s, req.matches[1]));
    });
    api.authed("PUT", R"(/quotations/([^/]+))", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.updateQuotation(s, req.matches[1], jsonBody(req)));
    });
    api.authed("PATCH", R"(/quotations/([^/]+)/status)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.setQuotationStatus(s, req.matches[1], jsonBody(req)));
    });
    api.authed("POST", R"(/quotations/([^/]+)/send)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.sendQuotation(s, req.matches[1]));
    });
    api.authed("POST", R"(/quotations/([^/]+)/convert)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, d.convertQuotation(s, req.matches[1]));
    });

    api.authed("GET", "/invoices", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.listInvoices(s, pageParams(req)));
    });
    api.authed("POST", "/invoices", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, d.createInvoice(s, jsonBody(req)));
    });
    api.authed("GET", R"(/invoices/([^/]+))", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.getInvoice(s, req.matches[1]));
    });
    api.authed("PUT", R"(/invoices/([^/]+))", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.updateInvoice(s, req.matches[1], jsonBody(req)));
    });
    api.authed("POST", R"(/invoices/([^/]+)/payments)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.addPayment(s, req.matches[1], jsonBody(req)));
    });
    api.authed("POST", R"(/invoices/([^/]+)/send)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.sendInvoice(s, req.matches[1]));
    });
}

} // namespace tallora::http

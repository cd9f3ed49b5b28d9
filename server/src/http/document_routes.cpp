/*
 * Registers quotation and invoice endpoints on DocumentService. The shared list, create, get and
 * update routes are generated once per kind. Status changes, sending and conversion exist only for
 * quotations, and payments and sending only for invoices.
 */
#include "http/api_server.h"
#include "http/http_util.h"

namespace tallora::http {

void registerDocumentRoutes(ApiServer &api)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    auto &d = api.documents;

    for (const auto &[kind, base] : {std::pair{DocumentKind::Quotation, "/quotations"},
                                     std::pair{DocumentKind::Invoice, "/invoices"}}) {
        // For invoices this gives "/invoices/([^/]+)", whose captured id the handlers read as
        // req.matches[1].
        const std::string one = std::string(base) + "/([^/]+)";
        // kind is captured by value, so each lambda keeps its own kind after the loop ends. d
        // refers to api.documents.
        api.authed("GET", base, [&d, kind](const Req &req, Res &res, const Session &s) {
            sendJson(res, 200, d.list(s, kind, pageParams(req)));
        });
        api.authed("POST", base, [&d, kind](const Req &req, Res &res, const Session &s) {
            sendJson(res, 201, d.create(s, kind, jsonBody(req)));
        });
        api.authed("GET", one, [&d, kind](const Req &req, Res &res, const Session &s) {
            sendJson(res, 200, d.get(s, kind, req.matches[1]));
        });
        api.authed("PUT", one, [&d, kind](const Req &req, Res &res, const Session &s) {
            sendJson(res, 200, d.update(s, kind, req.matches[1], jsonBody(req)));
        });
    }

    api.authed("PATCH", R"(/quotations/([^/]+)/status)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.setQuotationStatus(s, req.matches[1], jsonBody(req)));
    });
    api.authed("POST", R"(/quotations/([^/]+)/send)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.sendQuotation(s, req.matches[1]));
    });
    api.authed("POST", R"(/quotations/([^/]+)/convert)", [&d](const Req &req, Res &res, const Session &s) {
        // Answers 201 like the create routes, not 200 like the other actions.
        sendJson(res, 201, d.convertQuotation(s, req.matches[1]));
    });

    api.authed("POST", R"(/invoices/([^/]+)/payments)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.addPayment(s, req.matches[1], jsonBody(req)));
    });
    api.authed("POST", R"(/invoices/([^/]+)/send)", [&d](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, d.sendInvoice(s, req.matches[1]));
    });
}

} // namespace tallora::http

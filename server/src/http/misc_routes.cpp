/*
 * Registers the remaining endpoints: health check, business settings and logo upload, public logo
 * download, dashboard figures and support requests.
 */
#include "http/api_server.h"
#include "http/http_util.h"

#include <fstream>
#include <sstream>

namespace tallora::http {

void registerMiscRoutes(ApiServer &api)
{
    using Req = httplib::Request;
    using Res = httplib::Response;

    api.open("GET", "/health", [](const Req &, Res &res) { sendJson(res, 200, OJson{{"status", "ok"}}); });

    api.authed("PUT", "/business", [&api](const Req &req, Res &res, const Session &s) {
        sendJson(res, 200, api.business.update(s, jsonBody(req)));
    });
    api.authed("POST", "/business/logo", [&api](const Req &req, Res &res, const Session &s) {
        // The upload must be multipart with a part named "file". Otherwise a 422 reports that
        // field.
        if (!req.is_multipart_form_data() || !req.has_file("file"))
            throw ApiError(422, "VALIDATION_ERROR", "Choose an image file to upload.",
                           OJson{{"file", "Choose an image file to upload."}});
        sendJson(res, 200, api.business.uploadLogo(s, req.get_file_value("file").content));
    });

    // Public: the PDF and settings screens fetch the logo without a token.
    api.raw("GET", R"(/media/logos/([^/]+))", [&api](const Req &req, Res &res) {
        // Registered through raw, so the path has no /api prefix and no token check. An unknown
        // name and an unreadable file both give 404.
        const auto file = api.business.logo(req.matches[1]);
        if (!file)
            throw notFound("Not found.");
        std::ifstream in(file->path, std::ios::binary);
        if (!in)
            throw notFound("Not found.");
        std::ostringstream data;
        // The whole file is read into memory before it is sent.
        data << in.rdbuf();
        res.status = 200;
        // Names are random and never reused, so the content never changes.
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        // default-src 'none' forbids every sub-resource and script if the response is opened as a
        // page.
        res.set_header("Content-Security-Policy", "default-src 'none'");
        res.set_content(data.str(), file->contentType);
    });

    api.authed("GET", "/dashboard/stats", [&api](const Req &, Res &res, const Session &s) {
        sendJson(res, 200, api.dashboard.stats(s));
    });
    api.authed("GET", "/dashboard/recent", [&api](const Req &req, Res &res, const Session &s) {
        // Defaults to five items and caps at 20, below pageParams' 100. Only the limit is passed
        // on; offset is checked but not forwarded.
        Page p = pageParams(req, 5);
        sendJson(res, 200, api.documents.recent(s, std::min(p.limit, 20)));
    });

    api.authed("POST", "/support", [&api](const Req &req, Res &res, const Session &s) {
        sendJson(res, 201, api.support.submit(s, jsonBody(req)));
    });
}

} // namespace tallora::http

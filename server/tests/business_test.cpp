// Business profile and logo upload/serving.
#include "server_process.h"

#include <gtest/gtest.h>

using namespace tallora::test;

namespace {

std::string png(unsigned w, unsigned h, std::size_t padTo = 64)
{
    // The length 16 is passed because the literal holds NUL bytes; without it the string would end
    // at the first \0. The bytes are the PNG signature followed by the length and type of an IHDR
    // chunk.
    std::string d("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width, then height, is appended as four big-endian bytes, most significant first; for 512
    // that gives 00 00 02 00.
    for (unsigned v : {w, h})
        for (int shift : {24, 16, 8, 0})
            d += static_cast<char>((v >> shift) & 0xFF);
    // Five fixed header bytes follow, so the data is now 16 + 8 + 5 = 29 bytes, and the default
    // padTo of 64 adds 35 zero bytes.
    d += std::string("\x08\x06\0\0\0", 5);
    // padTo only grows the data and never trims it, so a caller can build a file of an exact size,
    // as the oversize logo case does.
    if (d.size() < padTo)
        d += std::string(padTo - d.size(), '\0');
    return d;
}

// Sends the bytes as the multipart field named file, with the given client filename and an empty
// content type, so the server has only the bytes and the name to judge the type by.
httplib::Result upload(ServerProcess &s, const Account &a, const std::string &bytes, const std::string &filename)
{
    auto c = s.client();
    httplib::MultipartFormDataItems items = {{"file", bytes, filename, ""}};
    return c.Post("/api/business/logo", {{"Authorization", "Bearer " + a.access}}, items);
}

Json profile()
{
    return {{"name", "Acme Interiors"}, {"owner_name", "Asha Rao"}, {"email", "hello@acme.test"},
            {"phone", "+91 98450 00000"}, {"address", "12 MG Road"}, {"city", "Bengaluru"},
            {"gstin", "29ABCDE1234F1Z5"}, {"pan", nullptr}, {"currency", "USD"}, {"tax_label", "VAT"},
            {"invoice_prefix", "AI/"}, {"quote_prefix", "Q-"}};
}

} // namespace

TEST(Business, UpdateValidatesAndReturnsTheStoredProfile)
{
    ServerProcess s;
    Account a = signUp(s, "p@x.test");
    auto r = call(s, "PUT", "/business", profile(), a.access);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["currency"], "USD");
    EXPECT_EQ(r.body["invoice_prefix"], "AI/");
    EXPECT_EQ(r.body["city"], "Bengaluru");
    EXPECT_TRUE(r.body["pan"].is_null());
    // /auth/me must embed exactly the object the PUT returned, so the reply is what was stored and
    // not an echo of the request.
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, a.access).body["business"], r.body);

    // The new prefix numbers the next document.
    const std::string client = createClient(s, a);
    r = call(s, "POST", "/invoices", {{"client_id", client}, {"items", {line("Work", 1, 100)}}}, a.access);
    // The number is the saved invoice_prefix followed by a four-digit counter, and this is the
    // business's first invoice.
    EXPECT_EQ(r.body["number"], "AI/0001");

    // Four fields are broken at once: a blank name, a malformed e-mail, a lower-case currency code
    // and an over-long prefix.
    Json bad = profile();
    bad["name"] = "  ";
    bad["email"] = "not-an-email";
    bad["currency"] = "usd";
    bad["invoice_prefix"] = "MUCH TOO LONG PREFIX";
    r = call(s, "PUT", "/business", bad, a.access);
    ASSERT_EQ(r.status, 422);
    std::vector<std::string> keys;
    for (auto it = r.body["error"]["fields"].begin(); it != r.body["error"]["fields"].end(); ++it)
        keys.push_back(it.key());
    // The expected order is not alphabetical, so this checks that the fields object keeps the
    // order the server reports them in, which follows the order of the profile's keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "email", "currency", "invoice_prefix"}));
    // The top-level message repeats the message of the first failing field.
    EXPECT_EQ(r.body["error"]["message"], r.body["error"]["fields"]["name"]);
    // Nothing of the bad save was stored.
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, a.access).body["business"]["currency"], "USD");

    // No token argument is passed here, so the request is unauthenticated.
    EXPECT_EQ(call(s, "PUT", "/business", profile()).status, 401);
    auto c = s.client();
    // This raw request sends text that is not valid JSON, and it must fail with 400 and code
    // BAD_REQUEST instead of a field-by-field 422.
    auto raw = c.Put("/api/business", {{"Authorization", "Bearer " + a.access}}, "{not json", "application/json");
    EXPECT_EQ(raw->status, 400);
    EXPECT_EQ(Json::parse(raw->body)["error"]["code"], "BAD_REQUEST");
    // A body of 300 KiB of spaces is refused with 413, so the request size limit sits below that.
    raw = c.Put("/api/business", {{"Authorization", "Bearer " + a.access}}, std::string(300 * 1024, ' '),
                "application/json");
    EXPECT_EQ(raw->status, 413);
}

TEST(Business, LogoIsSniffedLimitedAndServedOnlyByIssuedName)
{
    ServerProcess s;
    Account a = signUp(s, "logo@x.test");

    // The .txt name must not matter: the upload is accepted and stored as PNG, judged from its
    // bytes.
    auto r = upload(s, a, png(512, 256), "logo.txt");
    ASSERT_EQ(r->status, 200) << r->body;
    const std::string url = Json::parse(r->body)["logo_url"];
    // rfind with start position 0 can only match at the start, so this is a prefix check.
    ASSERT_EQ(url.rfind("/media/logos/", 0), 0u);
    EXPECT_EQ(url.substr(url.size() - 4), ".png") << "type comes from the bytes, not the name";
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, a.access).body["business"]["logo_url"], url);

    auto c = s.client();
    // The logo is fetched without a token and must come back byte for byte with an image/png type.
    auto got = c.Get(url); // no token
    ASSERT_EQ(got->status, 200);
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(got->body, png(512, 256));

    // Each case names its expected status: text under a .png name fails the content check, a width
    // of 4097 is rejected where 512 passed above, and a file of 2 MiB plus one byte fails with
    // 413.
    struct Bad
    {
        std::string bytes, name;
        int status;
    } bad[] = {
        {"GIF? no, just text pretending to be an image file", "logo.png", 422},
        {png(4097, 100), "big.png", 422},
        {png(10, 10, 2 * 1024 * 1024 + 1), "heavy.png", 413},
    };
    for (const auto &b : bad) {
        auto res = upload(s, a, b.bytes, b.name);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, b.status) << b.name;
        EXPECT_TRUE(Json::parse(res->body)["error"].is_object());
    }
    // A rejected upload leaves the old logo in place.
    EXPECT_EQ(call(s, "GET", "/auth/me", nullptr, a.access).body["business"]["logo_url"], url);

    // Replacing the logo retires the old name.
    r = upload(s, a, png(100, 100), "new.png");
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(c.Get(url)->status, 404);

    // Traversal paths, percent-encoded variants, a well-formed name that was never issued and the
    // bare directory must all give 404, and no response body may contain the word secret.
    for (const std::string path : {"/media/logos/../tallora.db", "/media/logos/..%2Ftallora.db",
                                   "/media/logos/%2e%2e%2fserver-secret", "/media/logos/server-secret",
                                   "/media/logos/0123456789abcdef0123456789abcdef.png",
                                   "/media/logos/", "/media/logos/..%2F..%2Fetc%2Fpasswd"}) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }

    // A JSON body in place of a multipart form is a validation error, not a server error.
    EXPECT_EQ(c.Post("/api/business/logo", {{"Authorization", "Bearer " + a.access}}, "{}", "application/json")->status,
              422);
}

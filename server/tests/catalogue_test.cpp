// Clients, services, tax rates, pagination and tenancy.
#include "server_process.h"

#include <gtest/gtest.h>

using namespace tallora::test;

TEST(Clients, CreateSearchDeleteKeepsDocuments)
{
    ServerProcess s;
    Account a = signUp(s, "c@x.test");
    // Optional fields are sent as explicit nulls, and the e-mail has mixed case so that a later
    // search can show matching ignores case.
    auto r = call(s, "POST", "/clients",
                  {{"name", "Blue Oak Studio"}, {"contact_name", nullptr}, {"email", "Hello@BlueOak.test"},
                   {"phone", nullptr}, {"gstin", nullptr}, {"address", nullptr}, {"city", "Pune"}, {"notes", nullptr}},
                  a.access);
    ASSERT_EQ(r.status, 201);
    const std::string blueOak = r.body["id"];
    // 36 characters is the hyphenated UUID form, and index 14 is the first character of the third
    // group, which holds the version digit.
    EXPECT_EQ(blueOak.size(), 36u);
    EXPECT_EQ(blueOak[14], '4') << "UUID v4";
    EXPECT_TRUE(r.body["contact_name"].is_null());
    // These names test ordering and search: one starts with a digit and holds the characters % and
    // _, and one starts with a non-ASCII letter.
    createClient(s, a, "Ortex");
    createClient(s, a, "50% Design_Co");
    createClient(s, a, "École Nouvelle");

    // Collects the names for one query string added after limit=100, so every client in this test
    // fits on one page.
    auto names = [&](const std::string &query) {
        std::vector<std::string> out;
        const auto r = call(s, "GET", "/clients?limit=100" + query, nullptr, a.access);
        for (const auto &c : r.body["data"])
            out.push_back(c["name"]);
        return out;
    };
    // Names come back sorted. The expected order matches byte-wise comparison of UTF-8: the digit
    // comes first, and É comes last because its first byte is above every ASCII byte.
    EXPECT_EQ(names(""), (std::vector<std::string>{"50% Design_Co", "Blue Oak Studio", "Ortex", "École Nouvelle"}));
    // The query is a lower-case é, percent-encoded as UTF-8, and it still finds the capitalised
    // name.
    EXPECT_EQ(names("&search=%C3%A9cole"), std::vector<std::string>{"École Nouvelle"}) << "beyond ASCII";
    EXPECT_EQ(names("&search=oak"), std::vector<std::string>{"Blue Oak Studio"});
    EXPECT_EQ(names("&search=%20%20oak%20"), std::vector<std::string>{"Blue Oak Studio"}) << "trimmed";
    // The search also covers the e-mail, matching part of the stored address given in upper case.
    EXPECT_EQ(names("&search=BLUEOAK.TEST"), std::vector<std::string>{"Blue Oak Studio"}) << "e-mail, any case";
    // Searching for % or for _ finds only the one name that contains that character, so neither
    // acts as a pattern.
    EXPECT_EQ(names("&search=%25"), std::vector<std::string>{"50% Design_Co"}) << "wildcards are literal";
    EXPECT_EQ(names("&search=_"), std::vector<std::string>{"50% Design_Co"});

    // Both name and email fail, and the fields object lists name first.
    r = call(s, "POST", "/clients", {{"name", ""}, {"email", "nope"}}, a.access);
    ASSERT_EQ(r.status, 422);
    EXPECT_EQ(r.body["error"]["fields"].begin().key(), "name");
    EXPECT_TRUE(r.body["error"]["fields"].contains("email"));

    // A quotation made before the delete lets the test check that deleting the client leaves its
    // documents intact.
    r = call(s, "POST", "/quotations", {{"client_id", blueOak}, {"items", {line("Design", 1, 5000)}}}, a.access);
    ASSERT_EQ(r.status, 201);
    const std::string quote = r.body["id"];

    // Deleting answers 204 once. After that the client is missing from GET, from a second DELETE,
    // from the list and from the dashboard count.
    EXPECT_EQ(call(s, "DELETE", "/clients/" + blueOak, nullptr, a.access).status, 204);
    EXPECT_EQ(call(s, "GET", "/clients/" + blueOak, nullptr, a.access).status, 404);
    EXPECT_EQ(call(s, "DELETE", "/clients/" + blueOak, nullptr, a.access).status, 404);
    EXPECT_EQ(names(""), (std::vector<std::string>{"50% Design_Co", "Ortex", "École Nouvelle"}));
    EXPECT_EQ(call(s, "GET", "/dashboard/stats", nullptr, a.access).body["clients_count"], 3);
    // The existing quotation still embeds the deleted client's name.
    r = call(s, "GET", "/quotations/" + quote, nullptr, a.access);
    EXPECT_EQ(r.body["client"]["name"], "Blue Oak Studio") << "documents keep their client";
    // A hidden client cannot be put on a new document.
    EXPECT_EQ(call(s, "POST", "/invoices", {{"client_id", blueOak}, {"items", {line("X", 1, 1)}}}, a.access).status,
              422);
}

TEST(Clients, DocumentsOfAClient)
{
    ServerProcess s;
    Account a = signUp(s, "cd@x.test");
    const std::string c1 = createClient(s, a, "One"), c2 = createClient(s, a, "Two");
    call(s, "POST", "/quotations", {{"client_id", c1}, {"items", {line("A", 1, 10)}}}, a.access);
    call(s, "POST", "/invoices", {{"client_id", c1}, {"items", {line("B", 1, 10)}}}, a.access);
    call(s, "POST", "/invoices", {{"client_id", c2}, {"items", {line("C", 1, 10)}}}, a.access);
    // Each client's documents endpoint returns separate quotation and invoice arrays holding only
    // that client's records, so c2 shows one invoice and no quotations.
    auto r = call(s, "GET", "/clients/" + c1 + "/documents", nullptr, a.access);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["quotations"].size(), 1u);
    ASSERT_EQ(r.body["invoices"].size(), 1u);
    EXPECT_EQ(r.body["invoices"][0]["client"]["id"], c1);
    r = call(s, "GET", "/clients/" + c2 + "/documents", nullptr, a.access);
    EXPECT_EQ(r.body["quotations"].size(), 0u);
    EXPECT_EQ(r.body["invoices"].size(), 1u);
}

TEST(Catalogue, ServicesAndTaxRatesKeepNumberKindsAndDeactivate)
{
    ServerProcess s;
    Account a = signUp(s, "svc@x.test");
    // Integer and floating JSON numbers must round-trip unchanged: 9 dumps as 9 and 9.0 as 9.0, so
    // the server keeps the number kind it was given.
    auto r = call(s, "POST", "/tax-rates", {{"name", "CGST"}, {"rate", 9}, {"is_default", true}}, a.access);
    ASSERT_EQ(r.status, 201);
    const std::string cgst = r.body["id"];
    EXPECT_EQ(r.body["rate"].dump(), "9");
    EXPECT_EQ(r.body["is_active"], true);
    r = call(s, "POST", "/tax-rates", {{"name", "SGST"}, {"rate", 9.0}, {"is_default", false}}, a.access);
    EXPECT_EQ(r.body["rate"].dump(), "9.0");

    // The service carries a combined tax_rate and a list of components, and the second component's
    // 9.0 must come back as 9.0.
    r = call(s, "POST", "/services",
             {{"name", "Site visit"}, {"description", nullptr}, {"rate", 1200}, {"unit", "visit"}, {"tax_rate", 18.0},
              {"tax_components", {{{"name", "CGST"}, {"rate", 9}}, {{"name", "SGST"}, {"rate", 9.0}}}},
              {"hsn_sac", "9983"}},
             a.access);
    ASSERT_EQ(r.status, 201) << r.body.dump();
    const std::string svc = r.body["id"];
    EXPECT_EQ(r.body["rate"].dump(), "1200");
    EXPECT_EQ(r.body["tax_rate"].dump(), "18.0");
    EXPECT_EQ(r.body["tax_components"][1]["rate"].dump(), "9.0");

    // The update leaves out tax_components, and the stored list becomes an empty array instead of
    // keeping the old components; the rate 1250.5 keeps its fraction.
    r = call(s, "PUT", "/services/" + svc,
             {{"name", "Site visit"}, {"description", "Half day"}, {"rate", 1250.5}, {"unit", "visit"}, {"tax_rate", 18},
              {"hsn_sac", nullptr}},
             a.access);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["rate"].dump(), "1250.5");
    EXPECT_EQ(r.body["tax_components"], Json::array());

    // Each bad body names a field that must be among the errors: a rate sent as a string, a
    // negative rate, a tax rate of 101, a missing name, and a tax component with no name. Other
    // fields may be reported as well.
    struct Bad
    {
        Json body;
        std::string field;
    } bad[] = {
        {{{"name", "X"}, {"rate", "12"}, {"unit", "h"}, {"tax_rate", 5}}, "rate"},
        {{{"name", "X"}, {"rate", -1}, {"unit", "h"}, {"tax_rate", 5}}, "rate"},
        {{{"name", "X"}, {"rate", 1}, {"unit", "h"}, {"tax_rate", 101}}, "tax_rate"},
        {{{"rate", 1}, {"unit", "h"}, {"tax_rate", 5}}, "name"},
        {{{"name", "X"}, {"rate", 1}, {"tax_components", {{{"rate", 9}}}}}, "tax_components"},
    };
    for (const auto &b : bad) {
        r = call(s, "POST", "/services", b.body, a.access);
        EXPECT_EQ(r.status, 422) << b.body.dump();
        EXPECT_TRUE(r.body["error"]["fields"].contains(b.field)) << r.body.dump();
    }

    // DELETE deactivates and does not remove: both lists still return the records, marked
    // inactive.
    EXPECT_EQ(call(s, "DELETE", "/services/" + svc, nullptr, a.access).status, 204);
    EXPECT_EQ(call(s, "DELETE", "/tax-rates/" + cgst, nullptr, a.access).status, 204);
    r = call(s, "GET", "/services?limit=100", nullptr, a.access);
    ASSERT_EQ(r.body["data"].size(), 1u) << "inactive services are still listed";
    EXPECT_EQ(r.body["data"][0]["is_active"], false);
    r = call(s, "GET", "/tax-rates?limit=100", nullptr, a.access);
    ASSERT_EQ(r.body["data"].size(), 2u);
    // Tax rates are listed in creation order, not by name, so CGST stays first.
    EXPECT_EQ(r.body["data"][0]["name"], "CGST") << "creation order";
    EXPECT_EQ(r.body["data"][0]["is_active"], false);
    EXPECT_EQ(r.body["meta"]["total"], 2);
}

TEST(Catalogue, Pagination)
{
    ServerProcess s;
    Account a = signUp(s, "page@x.test");
    // 105 tax rates named T000 to T104 give more records than the limit cap allows on one page,
    // and rate i % 30 keeps every rate between 0 and 29.
    for (int i = 0; i < 105; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%03d", i);
        ASSERT_EQ(call(s, "POST", "/tax-rates", {{"name", name}, {"rate", i % 30}}, a.access).status, 201);
    }
    // A limit of 500 is cut to 100 without error, while meta.total still counts all 105.
    auto r = call(s, "GET", "/tax-rates?limit=500", nullptr, a.access);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["data"].size(), 100u) << "limit is capped at 100";
    EXPECT_EQ(r.body["meta"]["total"], 105);
    // Offset 100 leaves the last five records, starting at T100 in creation order.
    r = call(s, "GET", "/tax-rates?limit=10&offset=100", nullptr, a.access);
    ASSERT_EQ(r.body["data"].size(), 5u);
    EXPECT_EQ(r.body["data"][0]["name"], "T100");
    // An offset past the end is not an error; it returns an empty page.
    EXPECT_EQ(call(s, "GET", "/tax-rates?offset=200", nullptr, a.access).body["data"].size(), 0u);
    // Zero, negative and non-numeric limits and a negative offset are rejected with 400 and not
    // clamped.
    for (const char *q : {"?limit=0", "?limit=-1", "?limit=abc", "?offset=-5"})
        EXPECT_EQ(call(s, "GET", std::string("/tax-rates") + q, nullptr, a.access).status, 400) << q;
}

TEST(Tenancy, SecondBusinessGets404OnEveryRecordOfTheFirst)
{
    ServerProcess s;
    Account a = signUp(s, "first@x.test");
    Account b = signUp(s, "second@x.test");
    // Business A owns one record of each kind, and B then probes them all.
    const std::string client = createClient(s, a);
    const std::string service = call(s, "POST", "/services", {{"name", "S"}, {"rate", 1}, {"unit", "h"}, {"tax_rate", 0}},
                                     a.access).body["id"];
    const std::string tax = call(s, "POST", "/tax-rates", {{"name", "VAT"}, {"rate", 5}}, a.access).body["id"];
    const Json doc = {{"client_id", client}, {"items", {line("L", 1, 100)}}};
    const std::string quote = call(s, "POST", "/quotations", doc, a.access).body["id"];
    const std::string invoice = call(s, "POST", "/invoices", doc, a.access).body["id"];

    const Json svcBody = {{"name", "Hijack"}, {"rate", 1}, {"unit", "h"}, {"tax_rate", 0}};
    struct Probe
    {
        std::string method, path;
        Json body;
    } probes[] = {
        {"GET", "/clients/" + client, nullptr},
        {"DELETE", "/clients/" + client, nullptr},
        {"GET", "/clients/" + client + "/documents", nullptr},
        {"PUT", "/services/" + service, svcBody},
        {"DELETE", "/services/" + service, nullptr},
        {"PUT", "/tax-rates/" + tax, {{"name", "X"}, {"rate", 1}}},
        {"DELETE", "/tax-rates/" + tax, nullptr},
        {"GET", "/quotations/" + quote, nullptr},
        {"PUT", "/quotations/" + quote, doc},
        {"POST", "/quotations/" + quote + "/send", nullptr},
        {"PATCH", "/quotations/" + quote + "/status", {{"status", "accepted"}}},
        {"POST", "/quotations/" + quote + "/convert", nullptr},
        {"GET", "/invoices/" + invoice, nullptr},
        {"PUT", "/invoices/" + invoice, doc},
        {"POST", "/invoices/" + invoice + "/send", nullptr},
        {"POST", "/invoices/" + invoice + "/payments", {{"amount", 1}, {"paid_at", "2025-03-13"}}},
    };
    // The reply for an id this test never created is the baseline that every GET probe of A's
    // records must match.
    const auto unknown = call(s, "GET", "/quotations/00000000-0000-4000-8000-000000000000", nullptr, b.access);
    // Every read, change and state transition by B on A's records must give 404, and GET errors
    // carry the same code as a missing id, so B cannot tell that the record exists.
    for (const auto &p : probes) {
        auto r = call(s, p.method, p.path, p.body, b.access);
        EXPECT_EQ(r.status, 404) << p.method << " " << p.path << " " << r.body.dump();
        if (p.method == "GET")
            EXPECT_EQ(r.body["error"]["code"], unknown.body["error"]["code"]);
    }
    // Using A's client or service inside B's document is a validation error, never a link.
    const std::string bClient = createClient(s, b);
    // Naming A's client or A's service in B's own document is a 422 validation error, so no link
    // across businesses is made.
    auto r = call(s, "POST", "/quotations", {{"client_id", client}, {"items", {line("L", 1, 1)}}}, b.access);
    EXPECT_EQ(r.status, 422);
    Json withService = line("L", 1, 1);
    withService["service_id"] = service;
    r = call(s, "POST", "/quotations", {{"client_id", bClient}, {"items", {withService}}}, b.access);
    EXPECT_EQ(r.status, 422);

    // B's lists hold only B's records; A's are unchanged.
    EXPECT_EQ(call(s, "GET", "/quotations", nullptr, b.access).body["data"].size(), 0u);
    EXPECT_EQ(call(s, "GET", "/services", nullptr, b.access).body["data"].size(), 0u);
    EXPECT_EQ(call(s, "GET", "/clients", nullptr, b.access).body["data"].size(), 1u);
    EXPECT_EQ(call(s, "GET", "/quotations/" + quote, nullptr, a.access).body["status"], "draft");
    EXPECT_EQ(call(s, "GET", "/services", nullptr, a.access).body["data"][0]["name"], "S");
    EXPECT_EQ(call(s, "GET", "/clients/" + client, nullptr, a.access).status, 200);
}

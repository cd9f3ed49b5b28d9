// Quotations and invoices: arithmetic, numbering and the two state machines.
#include "server_process.h"

#include <gtest/gtest.h>

using namespace tallora::test;

namespace {

// Each test builds a fresh server with one signed-up account and one client. Members are
// initialised in declaration order, so s must stay before a, and a before client.
struct Fixture
{
    ServerProcess s;
    Account a = signUp(s, "docs@x.test");
    std::string client = createClient(s, a);

    // These helpers send requests with the fixture account's token, and post sends no body by
    // default.
    Response post(const std::string &path, const Json &body = nullptr) { return call(s, "POST", path, body, a.access); }
    Response get(const std::string &path) { return call(s, "GET", path, nullptr, a.access); }
    // Wraps items into a document body for the fixture's client.
    Json doc(Json items) { return {{"client_id", client}, {"items", std::move(items)}}; }
};

} // namespace

TEST(Documents, TotalsFollowTheRoundingRuleAndKeepNumberKinds)
{
    Fixture f;
    // The first line carries explicit tax components, which must come back unchanged alongside the
    // computed tax.
    Json components = {{{"name", "CGST"}, {"rate", 9}}, {{"name", "SGST"}, {"rate", 9}}};
    Json l1 = line("Cabinet", 3, 33.333, 18);
    l1["tax_components"] = components;
    auto r = f.post("/quotations", f.doc({l1,
                                          line("Hinge", 1, 1.005, 0),       // 1.005 -> 1.0
                                          line("Paint", 1, 0.125, 0),       // 0.125 -> 0.13
                                          line("Fitting", 1, 100.05, 5),    // tax 5.0025 -> 5.0
                                          line("Discount", 2.0, -10, 18)}));
    ASSERT_EQ(r.status, 201) << r.body.dump();
    const Json &items = r.body["items"];
    // 3 × 33.333 = 99.999 rounds to 100, and 18% of that is 18; unit_price keeps all three
    // decimals as given.
    EXPECT_EQ(items[0]["line_total"].dump(), "100");
    EXPECT_EQ(items[0]["tax_amount"].dump(), "18");
    EXPECT_EQ(items[0]["unit_price"].dump(), "33.333");
    EXPECT_EQ(items[0]["tax_components"], components);
    // 1.005 goes down to 1 while 0.125 goes up to 0.13. 0.125 is exact in binary, but 1.005 is
    // held just below its decimal value, so both results match rounding the stored double to two
    // places with halves going up.
    EXPECT_EQ(items[1]["line_total"].dump(), "1");
    EXPECT_EQ(items[2]["line_total"].dump(), "0.13");
    // 100.05 × 5% = 5.0025, which rounds to 5.
    EXPECT_EQ(items[3]["tax_amount"].dump(), "5");
    // The quantity 2.0 keeps its floating kind. A negative price gives a negative line and
    // negative tax: 2 × -10 = -20, and 18% of that is -3.6.
    EXPECT_EQ(items[4]["quantity"].dump(), "2.0");
    EXPECT_EQ(items[4]["line_total"].dump(), "-20");
    EXPECT_EQ(items[4]["tax_amount"].dump(), "-3.6");
    // 100 + 1 + 0.13 + 100.05 - 20 = 181.18; tax 18 + 5 - 3.6 = 19.4
    EXPECT_EQ(r.body["subtotal"].dump(), "181.18");
    EXPECT_EQ(r.body["tax_amount"].dump(), "19.4");
    // The total is subtotal plus tax, 181.18 + 19.4 = 200.58. The quote date defaults to the
    // server's current day, and numbering starts at QT-0001.
    EXPECT_EQ(r.body["total"].dump(), "200.58");
    EXPECT_EQ(r.body["quote_date"], "2025-03-13");
    EXPECT_EQ(r.body["number"], "QT-0001");

    // 0.1 + 0.2 must not leak binary noise into the sum.
    r = f.post("/invoices", f.doc({line("A", 1, 0.1), line("B", 1, 0.2)}));
    // Quotations and invoices are numbered separately, so this is INV-0001; a new invoice has
    // nothing paid and no source quotation.
    EXPECT_EQ(r.body["subtotal"].dump(), "0.3");
    EXPECT_EQ(r.body["number"], "INV-0001");
    EXPECT_EQ(r.body["amount_paid"].dump(), "0");
    EXPECT_EQ(r.body["invoice_date"], "2025-03-13");
    EXPECT_TRUE(r.body["quotation_id"].is_null());
}

TEST(Documents, ValidationAndUnitsFromServices)
{
    Fixture f;
    // A service with unit sq ft lets the test check that a line naming that service takes on its
    // unit, while a line with no service has a null unit.
    auto svc = call(f.s, "POST", "/services", {{"name", "Tiling"}, {"rate", 80}, {"unit", "sq ft"}, {"tax_rate", 18}},
                    f.a.access);
    Json l = line("Tiling", 120, 80, 18);
    l["service_id"] = svc.body["id"];
    auto r = f.post("/quotations", {{"client_id", f.client}, {"valid_until", "2025-04-01"}, {"notes", "  as typed "},
                                    {"items", {l, line("Labour", 1, 500)}}});
    ASSERT_EQ(r.status, 201) << r.body.dump();
    EXPECT_EQ(r.body["items"][0]["unit"], "sq ft");
    EXPECT_TRUE(r.body["items"][1]["unit"].is_null());
    // Notes are stored exactly as typed, leading and trailing spaces included.
    EXPECT_EQ(r.body["notes"], "  as typed ");
    EXPECT_EQ(r.body["valid_until"], "2025-04-01");

    // Each bad body names the field expected first in the error list: a missing client, no items,
    // an impossible calendar date, a valid_until the day before the starting day, a zero quantity,
    // a blank description on the second line, a price sent as a string, a tax rate of 150, and an
    // unknown client id. Line errors use paths such as items[1].description.
    struct Bad
    {
        Json body;
        std::string firstField;
    } bad[] = {
        {{{"items", {line("A", 1, 1)}}}, "client_id"},
        {{{"client_id", f.client}, {"items", Json::array()}}, "items"},
        {{{"client_id", f.client}, {"valid_until", "2025-02-30"}, {"items", {line("A", 1, 1)}}}, "valid_until"},
        {{{"client_id", f.client}, {"valid_until", "2025-03-12"}, {"items", {line("A", 1, 1)}}}, "valid_until"},
        {{{"client_id", f.client}, {"items", {line("A", 0, 1)}}}, "items[0].quantity"},
        {{{"client_id", f.client}, {"items", {line("A", 1, 1), line("", 1, 1)}}}, "items[1].description"},
        {{{"client_id", f.client}, {"items", {line("A", 1, "12")}}}, "items[0].unit_price"},
        {{{"client_id", f.client}, {"items", {line("A", 1, 1, 150)}}}, "items[0].tax_rate"},
        {{{"client_id", "nope"}, {"items", {line("A", 1, 1)}}}, "client_id"},
    };
    for (const auto &b : bad) {
        r = f.post("/quotations", b.body);
        ASSERT_EQ(r.status, 422) << b.body.dump();
        EXPECT_EQ(r.body["error"]["fields"].begin().key(), b.firstField) << r.body.dump();
        EXPECT_EQ(r.body["error"]["code"], "VALIDATION_ERROR");
    }
    // Only the one valid quotation exists, so none of the rejected bodies left a partial record.
    EXPECT_EQ(f.get("/quotations").body["meta"]["total"], 1) << "no partial writes from rejected bodies";
}

TEST(Documents, QuotationStateMachineAndConversion)
{
    Fixture f;
    const Json body = {{"client_id", f.client}, {"notes", "Thanks"}, {"items", {line("Design", 2, 1500, 18)}}};
    const std::string id = f.post("/quotations", body).body["id"];
    auto status = [&](const std::string &s) {
        return call(f.s, "PATCH", "/quotations/" + id + "/status", {{"status", s}}, f.a.access);
    };
    // A draft can be edited, but it can be neither accepted nor converted; both attempts give 409.
    EXPECT_EQ(status("accepted").status, 409) << "a draft cannot be accepted";
    EXPECT_EQ(f.post("/quotations/" + id + "/convert").status, 409);
    EXPECT_EQ(call(f.s, "PUT", "/quotations/" + id, body, f.a.access).status, 200) << "drafts can be edited";

    auto r = f.post("/quotations/" + id + "/send");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["status"], "sent");
    // Sending twice and editing after sending are both refused with 409.
    EXPECT_EQ(f.post("/quotations/" + id + "/send").status, 409);
    EXPECT_EQ(call(f.s, "PUT", "/quotations/" + id, body, f.a.access).status, 409) << "only drafts are edited";
    // draft and converted are not targets this endpoint accepts, so they fail validation with 422
    // and not 409.
    EXPECT_EQ(status("draft").status, 422);
    EXPECT_EQ(status("converted").status, 422);

    r = status("accepted");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["status"], "accepted");
    // Once a quotation is accepted, a move to rejected is refused, and conversion is the only step
    // left.
    EXPECT_EQ(status("rejected").status, 409) << "accepted is final apart from conversion";

    // Conversion creates a draft invoice that copies the client, notes and items. Its total is 2 ×
    // 1500 = 3000 plus 18% tax of 540, giving 3540.
    r = f.post("/quotations/" + id + "/convert");
    ASSERT_EQ(r.status, 201) << r.body.dump();
    const Json invoice = r.body;
    EXPECT_EQ(invoice["status"], "draft");
    EXPECT_EQ(invoice["quotation_id"], id);
    EXPECT_EQ(invoice["client"]["id"], f.client);
    EXPECT_EQ(invoice["notes"], "Thanks");
    EXPECT_EQ(invoice["items"][0]["description"], "Design");
    EXPECT_EQ(invoice["total"].dump(), "3540");
    EXPECT_EQ(invoice["number"], "INV-0001");

    // The quotation becomes converted and points at the new invoice; a second conversion is
    // refused, and no second invoice appears.
    r = f.get("/quotations/" + id);
    EXPECT_EQ(r.body["status"], "converted");
    EXPECT_EQ(r.body["converted_to"], invoice["id"]);
    EXPECT_EQ(f.post("/quotations/" + id + "/convert").status, 409) << "only one conversion";
    EXPECT_EQ(f.get("/invoices").body["meta"]["total"], 1);

    // Rejected is final too.
    const std::string other = f.post("/quotations", body).body["id"];
    f.post("/quotations/" + other + "/send");
    EXPECT_EQ(call(f.s, "PATCH", "/quotations/" + other + "/status", {{"status", "rejected"}}, f.a.access).status, 200);
    EXPECT_EQ(f.post("/quotations/" + other + "/convert").status, 409);
}

TEST(Documents, SentQuotationPastValidUntilReadsAsExpired)
{
    Fixture f;
    // valid_until is the day after the start, so expiry can be seen by moving the clock one day at
    // a time.
    const std::string id = f.post("/quotations", {{"client_id", f.client}, {"valid_until", "2025-03-14"},
                                                  {"items", {line("A", 1, 10)}}})
                               .body["id"];
    f.post("/quotations/" + id + "/send");
    f.s.advanceClock(86400); // 14 March: still valid on its last day
    refresh(f.s, f.a);
    EXPECT_EQ(f.get("/quotations/" + id).body["status"], "sent");
    f.s.advanceClock(86400);
    refresh(f.s, f.a);
    EXPECT_EQ(f.get("/quotations/" + id).body["status"], "expired");
    // Expiry shows both on the single record and in the list, and an expired quotation can no
    // longer be accepted.
    EXPECT_EQ(f.get("/quotations").body["data"][0]["status"], "expired");
    auto r = call(f.s, "PATCH", "/quotations/" + id + "/status", {{"status", "accepted"}}, f.a.access);
    EXPECT_EQ(r.status, 409);
}

TEST(Documents, InvoicePaymentsMoveThroughPartialToPaid)
{
    Fixture f;
    // One line of 1000 at 18% gives a total of 1180, which the successful payments below add up
    // to.
    auto r = f.post("/invoices", {{"client_id", f.client}, {"due_date", "2025-03-31"},
                                  {"items", {line("Work", 1, 1000, 18)}}});
    ASSERT_EQ(r.status, 201);
    const std::string id = r.body["id"];
    const std::string pay = "/invoices/" + id + "/payments";
    // A draft refuses payment with 409. Sending moves it to unpaid, sets sent_at and locks
    // editing.
    EXPECT_EQ(f.post(pay, {{"amount", 100}, {"paid_at", "2025-03-13"}}).status, 409) << "drafts take no payment";

    r = f.post("/invoices/" + id + "/send");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["status"], "unpaid");
    EXPECT_FALSE(r.body["sent_at"].is_null());
    EXPECT_EQ(call(f.s, "PUT", "/invoices/" + id, {{"client_id", f.client}, {"items", {line("W", 1, 1)}}}, f.a.access)
                  .status,
              409);

    // Rejected payments: zero, negative, 1180.01 (over the 1180 due), an amount with three decimal
    // places, a date not in year-month-day form, and a missing date.
    struct Bad
    {
        Json body;
        std::string field;
    } bad[] = {
        {{{"amount", 0}, {"paid_at", "2025-03-13"}}, "amount"},
        {{{"amount", -5}, {"paid_at", "2025-03-13"}}, "amount"},
        {{{"amount", 1180.01}, {"paid_at", "2025-03-13"}}, "amount"},
        {{{"amount", 10.005}, {"paid_at", "2025-03-13"}}, "amount"},
        {{{"amount", 10}, {"paid_at", "13/03/2025"}}, "paid_at"},
        {{{"amount", 10}}, "paid_at"},
    };
    for (const auto &b : bad) {
        r = f.post(pay, b.body);
        EXPECT_EQ(r.status, 422) << b.body.dump();
        EXPECT_TRUE(r.body["error"]["fields"].contains(b.field)) << r.body.dump();
    }

    // 180.5 leaves 999.5 due, so the invoice is partial with paid_at still null, and the payment
    // is listed with its date and note.
    r = f.post(pay, {{"amount", 180.5}, {"paid_at", "2025-03-13"}, {"note", "Advance"}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["status"], "partial");
    EXPECT_EQ(r.body["amount_paid"].dump(), "180.5");
    EXPECT_TRUE(r.body["paid_at"].is_null());
    ASSERT_EQ(r.body["payments"].size(), 1u);
    EXPECT_EQ(r.body["payments"][0]["amount"].dump(), "180.5");
    EXPECT_EQ(r.body["payments"][0]["paid_at"], "2025-03-13");
    EXPECT_EQ(r.body["payments"][0]["note"], "Advance");

    // Paying the remaining 999.5 brings amount_paid to 1180, and the invoice is marked paid with
    // paid_at set. A paid invoice then refuses even 1 with 409, a state error and not an amount
    // error.
    r = f.post(pay, {{"amount", 999.5}, {"paid_at", "2025-03-14"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["status"], "paid");
    EXPECT_EQ(r.body["amount_paid"].dump(), "1180");
    EXPECT_FALSE(r.body["paid_at"].is_null());
    EXPECT_EQ(f.post(pay, {{"amount", 1}, {"paid_at", "2025-03-14"}}).status, 409);
}

TEST(Documents, NumberingIsPerBusinessAndKind)
{
    Fixture f;
    Account other = signUp(f.s, "other@x.test");
    const std::string otherClient = createClient(f.s, other);
    // Three quotations for the fixture's business do not move its invoice counter, and the second
    // business starts its own quotations at QT-0001.
    for (int i = 0; i < 3; ++i)
        f.post("/quotations", f.doc({line("A", 1, 1)}));
    EXPECT_EQ(f.post("/invoices", f.doc({line("A", 1, 1)})).body["number"], "INV-0001");
    auto r = call(f.s, "POST", "/quotations", {{"client_id", otherClient}, {"items", {line("A", 1, 1)}}}, other.access);
    EXPECT_EQ(r.body["number"], "QT-0001");
    // With limit 2 the list shows the two newest quotations, while meta.total counts all three.
    auto list = f.get("/quotations?limit=2");
    EXPECT_EQ(list.body["data"][0]["number"], "QT-0003") << "newest first";
    EXPECT_EQ(list.body["data"].size(), 2u);
    EXPECT_EQ(list.body["meta"]["total"], 3);
}

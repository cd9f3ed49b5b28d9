// Dashboard figures and support requests.
#include "server_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tallora::test;

TEST(Dashboard, StatsAndRecent)
{
    ServerProcess s;
    Account a = signUp(s, "dash@x.test");
    const std::string c = createClient(s, a);
    createClient(s, a, "Second");
    // Creates an invoice for client c with one line at the given price, adds due_date only when
    // one is passed, then sends it so it can take payments.
    auto invoice = [&](const Json &dueDate, double price) {
        Json body = {{"client_id", c}, {"items", {line("Work", 1, price)}}};
        if (!dueDate.is_null())
            body["due_date"] = dueDate;
        std::string id = call(s, "POST", "/invoices", body, a.access).body["id"];
        call(s, "POST", "/invoices/" + id + "/send", nullptr, a.access);
        return id;
    };
    // Today is 2025-03-13.
    const std::string overdue = invoice("2025-03-20", 1000);
    const std::string dueLater = invoice("2025-04-30", 500.5);
    invoice(nullptr, 200);
    // This draft is never sent, so it must not count toward the outstanding or overdue figures
    // even though its due date passes.
    call(s, "POST", "/invoices", {{"client_id", c}, {"due_date", "2025-03-14"}, {"items", {line("Draft", 1, 999)}}},
         a.access);
    call(s, "POST", "/invoices/" + overdue + "/payments", {{"amount", 300}, {"paid_at", "2025-02-27"}}, a.access);
    call(s, "POST", "/invoices/" + overdue + "/payments", {{"amount", 100.25}, {"paid_at", "2025-03-01"}}, a.access);
    call(s, "POST", "/invoices/" + dueLater + "/payments", {{"amount", 500.5}, {"paid_at", "2025-03-13"}}, a.access);

    s.advanceClock(10 * 86400); // 23 March: the first invoice is now overdue, the draft never counts
    refresh(s, a);
    // this_month is 100.25 + 500.5 = 600.75 from the two payments made in the current month, and
    // last_month is the 300 paid in the previous one. Outstanding is the unpaid rest of the first
    // invoice plus the whole third invoice, and only the first invoice is overdue.
    auto r = call(s, "GET", "/dashboard/stats", nullptr, a.access);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["this_month"].dump(), "600.75");
    EXPECT_EQ(r.body["last_month"].dump(), "300");
    EXPECT_EQ(r.body["outstanding_total"].dump(), "799.75"); // 1000 - 400.25 + 200
    EXPECT_EQ(r.body["clients_count"], 2);
    EXPECT_EQ(r.body["invoices_overdue_count"], 1);

    // Six quotations with a limit of 5 give the five newest, newest first, so QT-0006 leads; the
    // four invoices, draft included, all fit.
    for (int i = 0; i < 6; ++i)
        call(s, "POST", "/quotations", {{"client_id", c}, {"items", {line("Q", 1, i + 1)}}}, a.access);
    r = call(s, "GET", "/dashboard/recent?limit=5", nullptr, a.access);
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.body["quotations"].size(), 5u);
    EXPECT_EQ(r.body["quotations"][0]["number"], "QT-0006");
    EXPECT_EQ(r.body["invoices"].size(), 4u);
}

TEST(Support, StoredAndMailedToTheSupportAddress)
{
    // The support address is passed as a server argument, and the mail's Reply-To must be the
    // signed-in account's e-mail.
    ServerProcess s(ServerProcess::Options{.extraArgs = {"--support-email", "help@tallora.test"}});
    Account a = signUp(s, "sup@x.test");
    auto r = call(s, "POST", "/support", {{"title", "  "}, {"description", "Something"}}, a.access);
    ASSERT_EQ(r.status, 422);
    EXPECT_EQ(r.body["error"]["fields"].begin().key(), "title");
    // The mail is checked by counting outbox files before and after the request, then reading the
    // newest file.
    const auto before = s.outboxFiles().size();
    r = call(s, "POST", "/support", {{"title", "PDF export"}, {"description", "The logo is missing."}}, a.access);
    ASSERT_EQ(r.status, 201);
    const auto files = s.outboxFiles();
    ASSERT_EQ(files.size(), before + 1);
    std::ifstream in(files.back());
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("To: help@tallora.test"), std::string::npos);
    EXPECT_NE(ss.str().find("Reply-To: sup@x.test"), std::string::npos);
    EXPECT_NE(ss.str().find("The logo is missing."), std::string::npos);
    EXPECT_EQ(call(s, "POST", "/support", {{"title", "x"}, {"description", "y"}}).status, 401);
}

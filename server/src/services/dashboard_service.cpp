/*
 * Builds the dashboard figures for one business in a single read. They are the payments received
 * this month and last month, the open balance of unpaid and partly paid invoices, the number of
 * clients not deleted, and the number of those invoices past their due date.
 */
#include "services/dashboard_service.h"

#include "core/dates.h"
#include "core/money.h"

namespace tallora {

DashboardService::DashboardService(ServiceContext &ctx)
    : m_ctx(ctx)
{}

OJson DashboardService::stats(const Session &s)
{
    const CivilDate today = localDate(m_ctx.clock.now());
    // Each month is a half-open range: paid_at must be at or after its first day and before the
    // first day of the next month.
    const std::string monthStart = formatDate(firstOfMonth(today));
    const std::string nextMonth = formatDate(nextMonthStart(today));
    const std::string lastMonth = formatDate(previousMonthStart(today));
    return m_ctx.db.read([&] {
        // The lambda binds businessId first and then any extra arguments, so the first placeholder
        // of every query here must be business_id.
        auto scalar = [&](const std::string &sql, auto... args) {
            auto st = m_ctx.db.prepare(sql);
            st.bindAll(s.businessId, args...);
            st.step();
            return st.i64(0);
        };
        const std::string payments
            = "SELECT COALESCE(SUM(amount_cents), 0) FROM payments WHERE business_id = ? "
              "AND paid_at >= ? AND paid_at < ?";
        OJson out;
        out["this_month"] = money::centsToJson(scalar(payments, monthStart, nextMonth));
        out["last_month"] = money::centsToJson(scalar(payments, lastMonth, monthStart));
        out["outstanding_total"] = money::centsToJson(
            scalar("SELECT COALESCE(SUM(total_cents - paid_cents), 0) FROM invoices "
                   "WHERE business_id = ? AND status IN ('unpaid', 'partial')"));
        out["clients_count"]
            = scalar("SELECT COUNT(*) FROM clients WHERE business_id = ? AND deleted_at IS NULL");
        // The comparison is strict, so an invoice due today is not yet counted as overdue.
        out["invoices_overdue_count"]
            = scalar("SELECT COUNT(*) FROM invoices WHERE business_id = ? AND status IN ('unpaid', "
                     "'partial') AND due_date IS NOT NULL AND due_date < ?",
                     formatDate(today));
        return out;
    });
}

} // namespace tallora

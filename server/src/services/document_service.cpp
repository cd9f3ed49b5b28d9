/*
 * Manages quotations and invoices with a single body of code. A KindInfo table supplies each
 * kind's table, columns and messages, and the local Store class runs every query for one business
 * and one local date inside the caller's transaction. Bodies are validated and line amounts
 * computed in cents before a transaction opens. Writes then check the client and services, take
 * the next number, store the row, replace its lines and reread it as JSON. Quotations move from
 * draft to sent to accepted or rejected, and an accepted one converts once into a draft invoice.
 * Invoices move from draft to unpaid, partial or paid.
 */
#include "services/document_service.h"

#include "core/crypto.h"
#include "core/dates.h"
#include "core/money.h"
#include "services/catalogue_service.h"
#include "services/validation.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace tallora {

namespace {

// One validated line. Quantity, price and rate hold the numberText strings that get stored, with
// the rounded cents alongside.
struct LineInput
{
    std::optional<std::string> serviceId;
    std::string description;
    std::string quantity;
    std::string unitPrice;
    std::string taxRate;
    std::string components;
    std::int64_t lineCents = 0;
    std::int64_t taxCents = 0;
    // Filled from the referenced service by resolveUnits, never from the body.
    std::optional<std::string> unit;
};

// A validated document body; subtotal and tax are sums of the lines' cents.
struct DocInput
{
    std::string clientId;
    std::optional<CivilDate> date; // valid_until or due_date
    std::optional<std::string> notes;
    std::vector<LineInput> items;
    std::int64_t subtotal = 0;
    std::int64_t tax = 0;
};

// The message in readDocument spells out 200, so change the two together.
constexpr std::size_t kMaxLines = 200;

// Line arithmetic shared with the client: round each line, then sum exact cents.
void computeLine(LineInput &line)
{
    const double q = money::numberValue(line.quantity);
    const double p = money::numberValue(line.unitPrice);
    const double r = money::numberValue(line.taxRate);
    // Tax is taken from the already rounded line total, so each figure rounds once. For example, 2
    // at 10.50 with an 18 percent rate gives 21.00 and 3.78, stored as 2100 and 378 cents.
    const double lineTotal = money::roundToCents(q * p);
    const double tax = money::roundToCents(lineTotal * r / 100.0);
    line.lineCents = money::toCents(lineTotal);
    line.taxCents = money::toCents(tax);
}

// dateKey and dateLabel let one reader take either valid_until or due_date. Errors from the header
// and from every line are gathered and thrown in one response.
DocInput readDocument(const Json &body, const char *dateKey, const char *dateLabel)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    DocInput in;
    in.clientId = r.requiredText("client_id", "Client", 64, "Choose a client.");
    in.date = r.optDate(dateKey, dateLabel);
    in.notes = r.optRawText("notes", "Notes", 5000);

    auto items = body.find("items");
    // A missing key, a non-array and an empty array all give the same message.
    if (items == body.end() || !items->is_array() || items->empty()) {
        errors.add("items", "Add at least one line item.");
    } else if (items->size() > kMaxLines) {
        errors.add("items", "A document can have at most 200 line items.");
    } else {
        for (std::size_t i = 0; i < items->size(); ++i) {
            const Json &item = (*items)[i];
            const std::string prefix = "items[" + std::to_string(i) + "].";
            // A non-object item is reported under "items", not under its index.
            if (!item.is_object()) {
                errors.add("items", "Each line item must be an object.");
                continue;
            }
            // Each line collects its own errors, so they can be re-keyed under items[i] below.
            FieldErrors lineErrors;
            BodyReader lr{item, lineErrors};
            LineInput line;
            line.serviceId = lr.optText("service_id", "Service", 64);
            line.description = lr.requiredText("description", "Description", 1000, "Each line needs a description.");
            auto q = lr.number("quantity", "Quantity", 0, 1e6, Json(1));
            auto p = lr.number("unit_price", "Unit price", -1e9, 1e9, Json(0));
            auto t = lr.number("tax_rate", "Tax rate", 0, 100, Json(0));
            line.components = taxComponentsText(item.value("tax_components", Json()), "tax_components", lineErrors);
            // The range admits 0, so a zero quantity is refused here. Negative unit prices pass,
            // so a line can lower the subtotal.
            if (q && q->get<double>() <= 0)
                lineErrors.add("quantity", "Quantity must be more than 0.");
            if (!lineErrors.empty()) {
                // Re-key the line's messages as items[i].field, keeping their order.
                try {
                    lineErrors.throwIfAny();
                } catch (const ApiError &e) {
                    for (auto it = e.fields.begin(); it != e.fields.end(); ++it)
                        errors.add(prefix + it.key(), it.value().get<std::string>());
                }
                // A line with errors is skipped but the loop continues, so one response lists the
                // problems of every line.
                continue;
            }
            line.quantity = money::numberText(*q);
            line.unitPrice = money::numberText(*p);
            line.taxRate = money::numberText(*t);
            computeLine(line);
            // The document totals are sums of the stored line cents, so they always equal the
            // lines exactly.
            in.subtotal += line.lineCents;
            in.tax += line.taxCents;
            in.items.push_back(std::move(line));
        }
    }
    errors.throwIfAny();
    return in;
}

// Pads the sequence to at least four digits: prefix "INV-" with 7 gives "INV-0007", and 12345
// stays "INV-12345". The 32-byte buffer holds any 64-bit value.
std::string formatNumber(const std::string &prefix, std::int64_t seq)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(seq));
    return prefix + buf;
}

// Where the two kinds of document differ in storage and wording; the code that lists,
// reads, creates and edits them is written once over this table.
struct KindInfo
{
    const char *table;
    const char *lineParent;   // their column in document_lines
    const char *columns;      // what the row reader expects, in order
    const char *dateColumn;   // the day the document was issued
    const char *dueKey;       // body key and column of the closing date
    const char *dueLabel;
    const char *dueTooEarly;
    // The column of businesses holding the next number to hand out for this kind.
    const char *seqColumn;
    const char *prefixColumn;
    const char *notFound;
    const char *notDraft;
};

// Both entries are function-local statics built on first use. Each columns string must list fields
// in the order that quotationFromRow and invoiceFromRow read them.
const KindInfo &info(DocumentKind k)
{
    static const KindInfo quotation{
        "quotations",
        "quotation_id",
        "id, client_id, number, status, quote_date, valid_until, notes, subtotal_cents, tax_cents, "
        "total_cents, converted_to, sent_at, created_at, updated_at",
        "quote_date",
        "valid_until",
        "Valid-until date",
        "The valid-until date cannot be before the quotation date.",
        "next_quote_seq",
        "quote_prefix",
        "Quotation not found.",
        "Only a draft quotation can be edited.",
    };
    static const KindInfo invoice{
        "invoices",
        "invoice_id",
        "id, client_id, quotation_id, number, status, invoice_date, due_date, notes, subtotal_cents, "
        "tax_cents, total_cents, paid_cents, sent_at, paid_at, created_at, updated_at",
        "invoice_date",
        "due_date",
        "Due date",
        "The due date cannot be before the invoice date.",
        "next_invoice_seq",
        "invoice_prefix",
        "Invoice not found.",
        "Only a draft invoice can be edited.",
    };
    // Any kind other than Quotation maps to the invoice entry.
    return k == DocumentKind::Quotation ? quotation : invoice;
}

// issued is the formatted issue date, today's on create and the stored one on update. A due date
// on the same day passes; an earlier one throws a field error under the kind's due key.
void checkDueNotBefore(DocumentKind kind, const std::optional<CivilDate> &due, const std::string &issued)
{
    if (due && formatDate(*due) < issued) {
        FieldErrors e;
        e.add(info(kind).dueKey, info(kind).dueTooEarly);
        e.throwIfAny();
    }
}

// A helper bound to one business and the request's local date. It queries the caller's open
// transaction and caches client JSON, so a list with many documents for one client reads that
// client once.
class Store
{
public:
    Store(storage::Database &db, std::string businessId, CivilDate today)
        : m_db(db)
        , m_business(std::move(businessId))
        , m_today(today)
    {}

    // Client must be visible, unless it is the one the document already has.
    void checkClient(const std::string &clientId, const std::optional<std::string> &current)
    {
        auto st = m_db.prepare("SELECT deleted_at IS NULL FROM clients WHERE business_id = ? AND id = ?");
        st.bindAll(m_business, clientId);
        // A missing row fails. A deleted client passes only when it equals current, so a draft can
        // keep a client that was deleted since, but cannot switch to another deleted one.
        const bool ok = st.step() && (st.i64(0) != 0 || (current && *current == clientId));
        if (!ok) {
            FieldErrors e;
            e.add("client_id", "That client does not exist. Choose another one.");
            e.throwIfAny();
        }
    }

    // Checks that each referenced service belongs to this business and copies its unit onto the
    // line; an empty unit becomes null. Inactive services still resolve, and all bad references
    // are reported together.
    void resolveUnits(std::vector<LineInput> &items)
    {
        FieldErrors errors;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].serviceId)
                continue;
            auto st = m_db.prepare("SELECT unit FROM services WHERE business_id = ? AND id = ?");
            st.bindAll(m_business, *items[i].serviceId);
            if (!st.step()) {
                errors.add("items[" + std::to_string(i) + "].service_id",
                           "That service does not exist.");
                continue;
            }
            const std::string unit = st.text(0);
            items[i].unit = unit.empty() ? std::nullopt : std::optional<std::string>(unit);
        }
        errors.throwIfAny();
    }

    // Replaces every line of the document. The old lines are deleted, then the new ones are
    // inserted at positions 0, 1, 2 and so on, which readers sort by. Each line gets a fresh id,
    // so line ids change on every edit.
    void writeLines(DocumentKind kind, const std::string &docId, const std::vector<LineInput> &items)
    {
        m_db.prepare(std::string("DELETE FROM document_lines WHERE ") + info(kind).lineParent + " = ?")
            .bindAll(docId)
            .run();
        int position = 0;
        for (const auto &l : items) {
            m_db.prepare(std::string("INSERT INTO document_lines(id, business_id, ") + info(kind).lineParent
                         + ", position, service_id, description, unit, quantity, unit_price, tax_rate, "
                           "tax_components, line_cents, tax_cents) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                .bindAll(crypto::uuidV4(), m_business, docId, position++, l.serviceId, l.description,
                         l.unit, l.quantity, l.unitPrice, l.taxRate, l.components, l.lineCents, l.taxCents)
                .run();
        }
    }

    // Reads stored lines back without recomputing cents, so a converted invoice copies the
    // quotation's amounts exactly.
    std::vector<LineInput> readLines(DocumentKind kind, const std::string &docId)
    {
        std::vector<LineInput> out;
        auto st = m_db.prepare(std::string("SELECT service_id, description, unit, quantity, unit_price, "
                                           "tax_rate, tax_components, line_cents, tax_cents FROM document_lines WHERE ")
                               + info(kind).lineParent + " = ? ORDER BY position");
        st.bindAll(docId);
        while (st.step()) {
            LineInput l;
            l.serviceId = st.optText(0);
            l.description = st.text(1);
            l.unit = st.optText(2);
            l.quantity = st.text(3);
            l.unitPrice = st.text(4);
            l.taxRate = st.text(5);
            l.components = st.text(6);
            l.lineCents = st.i64(7);
            l.taxCents = st.i64(8);
            out.push_back(std::move(l));
        }
        return out;
    }

    // Returns the current counter and the prefix through the out parameter, then increments the
    // stored counter. For example, a counter of 7 returns 7 and leaves 8. Both callers run this
    // inside db.write, so the read and the increment share one transaction.
    std::int64_t nextSeq(DocumentKind kind, std::string &prefix)
    {
        const KindInfo &k = info(kind);
        auto st = m_db.prepare(std::string("SELECT ") + k.seqColumn + ", " + k.prefixColumn
                               + " FROM businesses WHERE id = ?");
        st.bindAll(m_business);
        if (!st.step())
            throw notFound("This business no longer exists.");
        const std::int64_t seq = st.i64(0);
        prefix = st.text(1);
        m_db.prepare(std::string("UPDATE businesses SET ") + k.seqColumn + " = " + k.seqColumn
                     + " + 1 WHERE id = ?")
            .bindAll(m_business)
            .run();
        return seq;
    }

    // The cache lives only as long as this Store. clientJson throws when the client is missing,
    // which fails the whole read.
    OJson client(const std::string &id)
    {
        auto it = m_clients.find(id);
        if (it == m_clients.end())
            it = m_clients.emplace(id, clientJson(m_db, m_business, id)).first;
        return it->second;
    }

    // Lines come back in position order, with amounts rebuilt from the stored cents and text.
    OJson linesJson(DocumentKind kind, const std::string &docId)
    {
        OJson items = OJson::array();
        auto st = m_db.prepare(std::string("SELECT id, service_id, description, unit, quantity, unit_price, "
                                           "tax_rate, tax_components, line_cents, tax_cents FROM document_lines WHERE ")
                               + info(kind).lineParent + " = ? ORDER BY position");
        st.bindAll(docId);
        while (st.step()) {
            OJson l;
            l["id"] = st.text(0);
            l["service_id"] = st.isNull(1) ? OJson(nullptr) : OJson(st.text(1));
            l["description"] = st.text(2);
            l["unit"] = st.isNull(3) ? OJson(nullptr) : OJson(st.text(3));
            l["quantity"] = money::numberFromText(st.text(4));
            l["unit_price"] = money::numberFromText(st.text(5));
            l["tax_rate"] = money::numberFromText(st.text(6));
            l["tax_components"] = OJson::parse(st.text(7));
            l["line_total"] = money::centsToJson(st.i64(8));
            l["tax_amount"] = money::centsToJson(st.i64(9));
            items.push_back(std::move(l));
        }
        return items;
    }

    // Indices follow the quotation columns string; the status is computed from today's date rather
    // than taken as stored.
    OJson quotationFromRow(storage::Statement &st)
    {
        auto opt = [&](int c) { return st.isNull(c) ? OJson(nullptr) : OJson(st.text(c)); };
        const std::string id = st.text(0);
        OJson q;
        q["id"] = id;
        q["number"] = st.text(2);
        q["status"] = effectiveQuotationStatus(st.text(3), st.optText(5));
        q["client"] = client(st.text(1));
        q["quote_date"] = st.text(4);
        q["valid_until"] = opt(5);
        q["items"] = linesJson(DocumentKind::Quotation, id);
        q["subtotal"] = money::centsToJson(st.i64(7));
        q["tax_amount"] = money::centsToJson(st.i64(8));
        q["total"] = money::centsToJson(st.i64(9));
        q["notes"] = opt(6);
        q["converted_to"] = opt(10);
        q["sent_at"] = opt(11);
        q["created_at"] = st.text(12);
        q["updated_at"] = st.text(13);
        return q;
    }

    // Only a stored "sent" becomes "expired", and only when valid_until is strictly before today.
    // A quotation valid until today is still sent, and the stored status never changes.
    std::string effectiveQuotationStatus(const std::string &stored, const std::optional<std::string> &validUntil)
    {
        if (stored == "sent" && validUntil && *validUntil < formatDate(m_today))
            return "expired";
        return stored;
    }

    // Indices follow the invoice columns string. Each row also triggers queries for its client,
    // lines and payments.
    OJson invoiceFromRow(storage::Statement &st)
    {
        auto opt = [&](int c) { return st.isNull(c) ? OJson(nullptr) : OJson(st.text(c)); };
        const std::string id = st.text(0);
        OJson inv;
        inv["id"] = id;
        inv["number"] = st.text(3);
        inv["status"] = st.text(4);
        inv["client"] = client(st.text(1));
        inv["quotation_id"] = opt(2);
        inv["invoice_date"] = st.text(5);
        inv["due_date"] = opt(6);
        inv["items"] = linesJson(DocumentKind::Invoice, id);
        inv["subtotal"] = money::centsToJson(st.i64(8));
        inv["tax_amount"] = money::centsToJson(st.i64(9));
        inv["total"] = money::centsToJson(st.i64(10));
        inv["amount_paid"] = money::centsToJson(st.i64(11));
        // This is derived rather than stored: a total of 11800 cents with 5000 paid gives 6800
        // due.
        inv["balance_due"] = money::centsToJson(st.i64(10) - st.i64(11));
        inv["notes"] = opt(7);
        inv["sent_at"] = opt(12);
        inv["paid_at"] = opt(13);
        inv["payments"] = paymentsJson(id);
        inv["created_at"] = st.text(14);
        inv["updated_at"] = st.text(15);
        return inv;
    }

    // The amount is the text form recorded in addPayment. Ties on created_at fall back to rowid,
    // so the order is stable.
    OJson paymentsJson(const std::string &invoiceId)
    {
        OJson out = OJson::array();
        auto st = m_db.prepare("SELECT id, amount, paid_at, note, created_at FROM payments "
                               "WHERE invoice_id = ? ORDER BY created_at, rowid");
        st.bindAll(invoiceId);
        while (st.step()) {
            OJson p;
            p["id"] = st.text(0);
            p["amount"] = money::numberFromText(st.text(1));
            p["paid_at"] = st.text(2);
            p["note"] = st.isNull(3) ? OJson(nullptr) : OJson(st.text(3));
            p["created_at"] = st.text(4);
            out.push_back(std::move(p));
        }
        return out;
    }

    OJson fromRow(DocumentKind kind, storage::Statement &st)
    {
        return kind == DocumentKind::Quotation ? quotationFromRow(st) : invoiceFromRow(st);
    }

    OJson document(DocumentKind kind, const std::string &id)
    {
        const KindInfo &k = info(kind);
        auto st = m_db.prepare(std::string("SELECT ") + k.columns + " FROM " + k.table
                               + " WHERE business_id = ? AND id = ?");
        st.bindAll(m_business, id);
        if (!st.step())
            throw notFound(k.notFound);
        return fromRow(kind, st);
    }

    // extraWhere must refer to its argument as ?2, or use kNoFilter, because business, arg, limit
    // and offset bind as ?1 to ?4. Rows come newest first by seq. In SQLite a negative limit,
    // which clientDocuments passes, sets no upper bound.
    OJson documents(DocumentKind kind, const std::string &extraWhere, const std::optional<std::string> &arg,
                    int limit, int offset)
    {
        const KindInfo &k = info(kind);
        OJson data = OJson::array();
        auto st = m_db.prepare(std::string("SELECT ") + k.columns + " FROM " + k.table + " WHERE business_id = ?1 "
                               + extraWhere + " ORDER BY seq DESC LIMIT ?3 OFFSET ?4");
        st.bindAll(m_business, arg, limit, offset);
        while (st.step())
            data.push_back(fromRow(kind, st));
        return data;
    }

    std::int64_t count(const char *table)
    {
        // Counts every row of the table for this business, with no filter.
        auto st = m_db.prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE business_id = ?");
        st.bindAll(m_business).step();
        return st.i64(0);
    }

private:
    storage::Database &m_db;
    std::string m_business;
    CivilDate m_today;
    std::map<std::string, OJson> m_clients;
};

// ?2 is bound either way; this filter ignores it when it is null.
const char *kNoFilter = "AND ?2 IS NULL";

} // namespace

DocumentService::DocumentService(ServiceContext &ctx)
    : m_ctx(ctx)
{}

OJson DocumentService::list(const Session &s, DocumentKind kind, const Page &page)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        auto data = store.documents(kind, kNoFilter, std::nullopt, page.limit, page.offset);
        // The total is unfiltered, like the page query that kNoFilter leaves unfiltered.
        return listEnvelope(std::move(data), store.count(info(kind).table), page);
    });
}

OJson DocumentService::get(const Session &s, DocumentKind kind, const std::string &id)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        return store.document(kind, id);
    });
}

OJson DocumentService::create(const Session &s, DocumentKind kind, const Json &body)
{
    const KindInfo &k = info(kind);
    // Validation and the due-date check run before the write, with today's local date as the issue
    // date.
    DocInput in = readDocument(body, k.dueKey, k.dueLabel);
    const auto now = m_ctx.clock.now();
    const CivilDate today = localDate(now);
    checkDueNotBefore(kind, in.date, formatDate(today));
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, today);
        // Passing no current client means only a client that is not deleted is accepted.
        store.checkClient(in.clientId, std::nullopt);
        store.resolveUnits(in.items);
        std::string prefix;
        const std::int64_t seq = store.nextSeq(kind, prefix);
        const std::string id = crypto::uuidV4();
        const std::string stamp = isoTimestamp(now);
        // New documents start as draft, dated today, with the total being subtotal plus tax. The
        // number is the prefix and sequence read in the same transaction.
        m_ctx.db
            .prepare(std::string("INSERT INTO ") + k.table + "(id, business_id, client_id, seq, number, status, "
                     + k.dateColumn + ", " + k.dueKey
                     + ", notes, subtotal_cents, tax_cents, total_cents, created_at, updated_at) "
                       "VALUES (?,?,?,?,?,'draft',?,?,?,?,?,?,?,?)")
            .bindAll(id, s.businessId, in.clientId, seq, formatNumber(prefix, seq), formatDate(today),
                     in.date ? std::optional<std::string>(formatDate(*in.date)) : std::nullopt, in.notes,
                     in.subtotal, in.tax, in.subtotal + in.tax, stamp, stamp)
            .run();
        // The lines go in after the row, and the document is reread so the response carries its
        // lines and client.
        store.writeLines(kind, id, in.items);
        return store.document(kind, id);
    });
}

// Only drafts can be edited. The number and the issue date stay as they are, while the client, due
// date, notes, lines and totals are replaced.
OJson DocumentService::update(const Session &s, DocumentKind kind, const std::string &id, const Json &body)
{
    const KindInfo &k = info(kind);
    DocInput in = readDocument(body, k.dueKey, k.dueLabel);
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        auto st = m_ctx.db.prepare(std::string("SELECT status, client_id, ") + k.dateColumn + " FROM " + k.table
                                   + " WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id);
        if (!st.step())
            throw notFound(k.notFound);
        if (st.text(0) != "draft")
            throw conflict(k.notDraft);
        const std::string currentClient = st.text(1);
        // The due date is checked against the stored issue date, not today.
        checkDueNotBefore(kind, in.date, st.text(2));
        // Passing the current client lets a draft keep a client that was deleted after it was
        // created.
        store.checkClient(in.clientId, currentClient);
        store.resolveUnits(in.items);
        m_ctx.db
            .prepare(std::string("UPDATE ") + k.table + " SET client_id = ?, " + k.dueKey
                     + " = ?, notes = ?, subtotal_cents = ?, "
                       "tax_cents = ?, total_cents = ?, updated_at = ? WHERE business_id = ? AND id = ?")
            .bindAll(in.clientId, in.date ? std::optional<std::string>(formatDate(*in.date)) : std::nullopt,
                     in.notes, in.subtotal, in.tax, in.subtotal + in.tax, isoTimestamp(now), s.businessId, id)
            .run();
        store.writeLines(kind, id, in.items);
        return store.document(kind, id);
    });
}

OJson DocumentService::sendQuotation(const Session &s, const std::string &id)
{
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        const OJson q = store.document(DocumentKind::Quotation, id);
        // This uses the computed status; a draft is never shown as expired, so only real drafts
        // pass.
        if (q["status"] != "draft")
            throw conflict("This quotation was already sent.");
        const std::string stamp = isoTimestamp(now);
        m_ctx.db
            .prepare("UPDATE quotations SET status = 'sent', sent_at = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(stamp, stamp, s.businessId, id)
            .run();
        return store.document(DocumentKind::Quotation, id);
    });
}

OJson DocumentService::setQuotationStatus(const Session &s, const std::string &id, const Json &body)
{
    std::string target;
    if (auto it = body.find("status"); it != body.end() && it->is_string())
        target = it->get<std::string>();
    // A missing or non-string status leaves target empty and fails here, before any database work.
    if (target != "accepted" && target != "rejected") {
        FieldErrors e;
        e.add("status", "Status must be accepted or rejected.");
        e.throwIfAny();
    }
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        const OJson q = store.document(DocumentKind::Quotation, id);
        const std::string current = q["status"];
        // An expired quotation is still stored as "sent", so this check must come before the next
        // one, or an expired quotation could be accepted.
        if (current == "expired")
            throw conflict("This quotation has expired and can no longer be " + target + ".");
        if (current != "sent")
            throw conflict("Only a sent quotation can be accepted or rejected.");
        m_ctx.db
            .prepare("UPDATE quotations SET status = ?, updated_at = ? WHERE business_id = ? AND id = ?")
            .bindAll(target, isoTimestamp(now), s.businessId, id)
            .run();
        return store.document(DocumentKind::Quotation, id);
    });
}

OJson DocumentService::convertQuotation(const Session &s, const std::string &id)
{
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        const CivilDate today = localDate(now);
        Store store(m_ctx.db, s.businessId, today);
        const OJson q = store.document(DocumentKind::Quotation, id);
        // Checked before the status so that a converted quotation gets its specific message.
        if (!q["converted_to"].is_null())
            throw conflict("This quotation was already converted into an invoice.");
        if (q["status"] != "accepted")
            throw conflict("Only an accepted quotation can be converted into an invoice.");

        // The JSON form holds money as numbers, so the client id, notes and cents are read raw and
        // copied unchanged. The row exists, because document() above would have thrown otherwise.
        auto st = m_ctx.db.prepare("SELECT client_id, notes, subtotal_cents, tax_cents, total_cents "
                                   "FROM quotations WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id).step();
        const std::string clientId = st.text(0);
        const auto notes = st.optText(1);
        const std::int64_t subtotal = st.i64(2), tax = st.i64(3), total = st.i64(4);
        const auto lines = store.readLines(DocumentKind::Quotation, id);

        std::string prefix;
        const std::int64_t seq = store.nextSeq(DocumentKind::Invoice, prefix);
        const std::string invoiceId = crypto::uuidV4();
        const std::string stamp = isoTimestamp(now);
        // The invoice starts as a draft dated today, with no due date, and links back through
        // quotation_id.
        m_ctx.db
            .prepare("INSERT INTO invoices(id, business_id, client_id, quotation_id, seq, number, status, "
                     "invoice_date, notes, subtotal_cents, tax_cents, total_cents, created_at, updated_at) "
                     "VALUES (?,?,?,?,?,?,'draft',?,?,?,?,?,?,?)")
            .bindAll(invoiceId, s.businessId, clientId, id, seq, formatNumber(prefix, seq), formatDate(today),
                     notes, subtotal, tax, total, stamp, stamp)
            .run();
        store.writeLines(DocumentKind::Invoice, invoiceId, lines);
        // Marking the quotation converted and linking it to the invoice blocks a second
        // conversion.
        m_ctx.db
            .prepare("UPDATE quotations SET status = 'converted', converted_to = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(invoiceId, stamp, s.businessId, id)
            .run();
        return store.document(DocumentKind::Invoice, invoiceId);
    });
}

OJson DocumentService::sendInvoice(const Session &s, const std::string &id)
{
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        auto st = m_ctx.db.prepare("SELECT status, total_cents FROM invoices WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id);
        if (!st.step())
            throw notFound("Invoice not found.");
        if (st.text(0) != "draft")
            throw conflict("This invoice was already sent.");
        const std::string stamp = isoTimestamp(now);
        // Nothing to collect on a zero invoice: it is settled the moment it is sent.
        const bool settled = st.i64(1) <= 0;
        // paid_at is set only for a settled invoice; otherwise it stays null until addPayment
        // completes the balance.
        m_ctx.db
            .prepare("UPDATE invoices SET status = ?, sent_at = ?, paid_at = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(settled ? "paid" : "unpaid", stamp,
                     settled ? std::optional<std::string>(stamp) : std::nullopt, stamp, s.businessId, id)
            .run();
        return store.document(DocumentKind::Invoice, id);
    });
}

OJson DocumentService::addPayment(const Session &s, const std::string &id, const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    auto amount = r.number("amount", "Amount", 0, 1e12, std::nullopt);
    if (amount && amount->get<double>() <= 0)
        errors.add("amount", "Amount must be more than 0.");
    std::int64_t cents = 0;
    if (amount && !errors.has("amount")) {
        // A valid amount is a whole number of cents within 1e-6. 12.34 passes as 1234 cents, while
        // 12.345 lies about half a cent from any whole number and is refused.
        const double scaled = amount->get<double>() * 100.0;
        cents = std::llround(scaled);
        if (std::fabs(scaled - static_cast<double>(cents)) > 1e-6)
            errors.add("amount", "Amount can have at most two decimals.");
    }
    auto paidAt = r.optDate("paid_at", "Payment date");
    // The payment date is required; the has() check avoids a second message for a date that
    // already failed to parse.
    if (!paidAt && !errors.has("paid_at"))
        errors.add("paid_at", "Choose the payment date.");
    const auto note = r.optText("note", "Note", 500);
    errors.throwIfAny();

    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        auto st = m_ctx.db.prepare(
            "SELECT status, total_cents, paid_cents FROM invoices WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id);
        if (!st.step())
            throw notFound("Invoice not found.");
        const std::string status = st.text(0);
        const std::int64_t total = st.i64(1), paid = st.i64(2);
        // Only sent invoices, whether unpaid or partial, take payments.
        if (status == "draft")
            throw conflict("Send the invoice before recording a payment.");
        if (status == "paid")
            throw conflict("This invoice is already paid in full.");
        const std::int64_t balance = total - paid;
        // Overpayment is refused: with a total of 10000 and 6000 paid, 5000 fails and 4000 settles
        // the invoice.
        if (cents > balance) {
            FieldErrors e;
            e.add("amount", "The amount cannot be more than the balance due.");
            e.throwIfAny();
        }
        const std::string stamp = isoTimestamp(now);
        // Both the entered text and the cents are stored; the dashboard sums amount_cents.
        m_ctx.db
            .prepare("INSERT INTO payments(id, business_id, invoice_id, amount, amount_cents, paid_at, note, "
                     "created_at) VALUES (?,?,?,?,?,?,?,?)")
            .bindAll(crypto::uuidV4(), s.businessId, id, money::numberText(*amount), cents,
                     formatDate(*paidAt), note, stamp)
            .run();
        // Reaching the total marks the invoice paid with a paid_at stamp; otherwise it becomes
        // partial and paid_at is set to null.
        const bool full = paid + cents >= total;
        m_ctx.db
            .prepare("UPDATE invoices SET paid_cents = paid_cents + ?, status = ?, paid_at = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(cents, full ? "paid" : "partial", full ? std::optional<std::string>(stamp) : std::nullopt,
                     stamp, s.businessId, id)
            .run();
        return store.document(DocumentKind::Invoice, id);
    });
}

OJson DocumentService::clientDocuments(const Session &s, const std::string &clientId)
{
    return m_ctx.db.read([&] {
        // A deleted client counts as not found here, unlike in clientJson.
        auto st = m_ctx.db.prepare("SELECT 1 FROM clients WHERE business_id = ? AND id = ? AND deleted_at IS NULL");
        if (!st.bindAll(s.businessId, clientId).step())
            throw notFound("Client not found.");
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        OJson out;
        // A limit of -1 returns every document of the client, newest first.
        out["quotations"] = store.documents(DocumentKind::Quotation, "AND client_id = ?2", clientId, -1, 0);
        out["invoices"] = store.documents(DocumentKind::Invoice, "AND client_id = ?2", clientId, -1, 0);
        return out;
    });
}

OJson DocumentService::recent(const Session &s, int limit)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        OJson out;
        // Each list holds up to limit documents, newest first by seq.
        out["quotations"] = store.documents(DocumentKind::Quotation, kNoFilter, std::nullopt, limit, 0);
        out["invoices"] = store.documents(DocumentKind::Invoice, kNoFilter, std::nullopt, limit, 0);
        return out;
    });
}

} // namespace tallora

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
    std::optional<std::string> unit;
};

struct DocInput
{
    std::string clientId;
    std::optional<CivilDate> date; // valid_until or due_date
    std::optional<std::string> notes;
    std::vector<LineInput> items;
    std::int64_t subtotal = 0;
    std::int64_t tax = 0;
};

constexpr std::size_t kMaxLines = 200;

// Line arithmetic shared with the client: round each line, then sum exact cents.
void computeLine(LineInput &line)
{
    const double q = money::numberValue(line.quantity);
    const double p = money::numberValue(line.unitPrice);
    const double r = money::numberValue(line.taxRate);
    const double lineTotal = money::roundToCents(q * p);
    const double tax = money::roundToCents(lineTotal * r / 100.0);
    line.lineCents = money::toCents(lineTotal);
    line.taxCents = money::toCents(tax);
}

DocInput readDocument(const Json &body, const char *dateKey, const char *dateLabel)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    DocInput in;
    in.clientId = r.requiredText("client_id", "Client", 64, "Choose a client.");
    in.date = r.optDate(dateKey, dateLabel);
    in.notes = r.optRawText("notes", "Notes", 5000);

    auto items = body.find("items");
    if (items == body.end() || !items->is_array() || items->empty()) {
        errors.add("items", "Add at least one line item.");
    } else if (items->size() > kMaxLines) {
        errors.add("items", "A document can have at most 200 line items.");
    } else {
        for (std::size_t i = 0; i < items->size(); ++i) {
            const Json &item = (*items)[i];
            const std::string prefix = "items[" + std::to_string(i) + "].";
            if (!item.is_object()) {
                errors.add("items", "Each line item must be an object.");
                continue;
            }
            FieldErrors lineErrors;
            BodyReader lr{item, lineErrors};
            LineInput line;
            line.serviceId = lr.optText("service_id", "Service", 64);
            line.description = lr.requiredText("description", "Description", 1000, "Each line needs a description.");
            auto q = lr.number("quantity", "Quantity", 0, 1e6, Json(1));
            auto p = lr.number("unit_price", "Unit price", -1e9, 1e9, Json(0));
            auto t = lr.number("tax_rate", "Tax rate", 0, 100, Json(0));
            line.components = taxComponentsText(item.value("tax_components", Json()), "tax_components", lineErrors);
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
                continue;
            }
            line.quantity = money::numberText(*q);
            line.unitPrice = money::numberText(*p);
            line.taxRate = money::numberText(*t);
            computeLine(line);
            in.subtotal += line.lineCents;
            in.tax += line.taxCents;
            in.items.push_back(std::move(line));
        }
    }
    errors.throwIfAny();
    return in;
}

std::string formatNumber(const std::string &prefix, std::int64_t seq)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(seq));
    return prefix + buf;
}

enum class Kind { Quotation, Invoice };

const char *lineParentColumn(Kind k)
{
    return k == Kind::Quotation ? "quotation_id" : "invoice_id";
}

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
        const bool ok = st.step() && (st.i64(0) != 0 || (current && *current == clientId));
        if (!ok) {
            FieldErrors e;
            e.add("client_id", "That client does not exist. Choose another one.");
            e.throwIfAny();
        }
    }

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

    void writeLines(Kind kind, const std::string &docId, const std::vector<LineInput> &items)
    {
        m_db.prepare(std::string("DELETE FROM document_lines WHERE ") + lineParentColumn(kind) + " = ?")
            .bindAll(docId)
            .run();
        int position = 0;
        for (const auto &l : items) {
            m_db.prepare(std::string("INSERT INTO document_lines(id, business_id, ") + lineParentColumn(kind)
                         + ", position, service_id, description, unit, quantity, unit_price, tax_rate, "
                           "tax_components, line_cents, tax_cents) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                .bindAll(crypto::uuidV4(), m_business, docId, position++, l.serviceId, l.description,
                         l.unit, l.quantity, l.unitPrice, l.taxRate, l.components, l.lineCents, l.taxCents)
                .run();
        }
    }

    std::vector<LineInput> readLines(Kind kind, const std::string &docId)
    {
        std::vector<LineInput> out;
        auto st = m_db.prepare(std::string("SELECT service_id, description, unit, quantity, unit_price, "
                                           "tax_rate, tax_components, line_cents, tax_cents FROM document_lines WHERE ")
                               + lineParentColumn(kind) + " = ? ORDER BY position");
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

    std::int64_t nextSeq(Kind kind, std::string &prefix)
    {
        const bool q = kind == Kind::Quotation;
        auto st = m_db.prepare(q ? "SELECT next_quote_seq, quote_prefix FROM businesses WHERE id = ?"
                                 : "SELECT next_invoice_seq, invoice_prefix FROM businesses WHERE id = ?");
        st.bindAll(m_business);
        if (!st.step())
            throw notFound("This business no longer exists.");
        const std::int64_t seq = st.i64(0);
        prefix = st.text(1);
        m_db.prepare(q ? "UPDATE businesses SET next_quote_seq = next_quote_seq + 1 WHERE id = ?"
                       : "UPDATE businesses SET next_invoice_seq = next_invoice_seq + 1 WHERE id = ?")
            .bindAll(m_business)
            .run();
        return seq;
    }

    OJson client(const std::string &id)
    {
        auto it = m_clients.find(id);
        if (it == m_clients.end())
            it = m_clients.emplace(id, clientJson(m_db, m_business, id)).first;
        return it->second;
    }

    OJson linesJson(Kind kind, const std::string &docId)
    {
        OJson items = OJson::array();
        auto st = m_db.prepare(std::string("SELECT id, service_id, description, unit, quantity, unit_price, "
                                           "tax_rate, tax_components, line_cents, tax_cents FROM document_lines WHERE ")
                               + lineParentColumn(kind) + " = ? ORDER BY position");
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

    static constexpr const char *kQuotationColumns
        = "id, client_id, number, status, quote_date, valid_until, notes, subtotal_cents, tax_cents, "
          "total_cents, converted_to, sent_at, created_at, updated_at";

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
        q["items"] = linesJson(Kind::Quotation, id);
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

    std::string effectiveQuotationStatus(const std::string &stored, const std::optional<std::string> &validUntil)
    {
        if (stored == "sent" && validUntil && *validUntil < formatDate(m_today))
            return "expired";
        return stored;
    }

    OJson quotation(const std::string &id)
    {
        auto st = m_db.prepare(std::string("SELECT ") + kQuotationColumns
                               + " FROM quotations WHERE business_id = ? AND id = ?");
        st.bindAll(m_business, id);
        if (!st.step())
            throw notFound("Quotation not found.");
        return quotationFromRow(st);
    }

    static constexpr const char *kInvoiceColumns
        = "id, client_id, quotation_id, number, status, invoice_date, due_date, notes, subtotal_cents, "
          "tax_cents, total_cents, paid_cents, sent_at, paid_at, created_at, updated_at";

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
        inv["items"] = linesJson(Kind::Invoice, id);
        inv["subtotal"] = money::centsToJson(st.i64(8));
        inv["tax_amount"] = money::centsToJson(st.i64(9));
        inv["total"] = money::centsToJson(st.i64(10));
        inv["amount_paid"] = money::centsToJson(st.i64(11));
        inv["balance_due"] = money::centsToJson(st.i64(10) - st.i64(11));
        inv["notes"] = opt(7);
        inv["sent_at"] = opt(12);
        inv["paid_at"] = opt(13);
        inv["payments"] = paymentsJson(id);
        inv["created_at"] = st.text(14);
        inv["updated_at"] = st.text(15);
        return inv;
    }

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

    OJson invoice(const std::string &id)
    {
        auto st = m_db.prepare(std::string("SELECT ") + kInvoiceColumns
                               + " FROM invoices WHERE business_id = ? AND id = ?");
        st.bindAll(m_business, id);
        if (!st.step())
            throw notFound("Invoice not found.");
        return invoiceFromRow(st);
    }

    OJson quotations(const std::string &extraWhere, const std::optional<std::string> &arg, int limit, int offset)
    {
        OJson data = OJson::array();
        auto st = m_db.prepare(std::string("SELECT ") + kQuotationColumns
                               + " FROM quotations WHERE business_id = ?1 " + extraWhere
                               + " ORDER BY seq DESC LIMIT ?3 OFFSET ?4");
        st.bindAll(m_business, arg, limit, offset);
        while (st.step())
            data.push_back(quotationFromRow(st));
        return data;
    }

    OJson invoices(const std::string &extraWhere, const std::optional<std::string> &arg, int limit, int offset)
    {
        OJson data = OJson::array();
        auto st = m_db.prepare(std::string("SELECT ") + kInvoiceColumns
                               + " FROM invoices WHERE business_id = ?1 " + extraWhere
                               + " ORDER BY seq DESC LIMIT ?3 OFFSET ?4");
        st.bindAll(m_business, arg, limit, offset);
        while (st.step())
            data.push_back(invoiceFromRow(st));
        return data;
    }

    std::int64_t count(const char *table)
    {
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

OJson DocumentService::listQuotations(const Session &s, const Page &page)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        auto data = store.quotations(kNoFilter, std::nullopt, page.limit, page.offset);
        return listEnvelope(std::move(data), store.count("quotations"), page);
    });
}

OJson DocumentService::getQuotation(const Session &s, const std::string &id)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        return store.quotation(id);
    });
}

OJson DocumentService::createQuotation(const Session &s, const Json &body)
{
    DocInput in = readDocument(body, "valid_until", "Valid-until date");
    const auto now = m_ctx.clock.now();
    const CivilDate today = localDate(now);
    if (in.date && *in.date < today) {
        FieldErrors e;
        e.add("valid_until", "The valid-until date cannot be before the quotation date.");
        e.throwIfAny();
    }
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, today);
        store.checkClient(in.clientId, std::nullopt);
        store.resolveUnits(in.items);
        std::string prefix;
        const std::int64_t seq = store.nextSeq(Kind::Quotation, prefix);
        const std::string id = crypto::uuidV4();
        const std::string stamp = isoTimestamp(now);
        m_ctx.db
            .prepare("INSERT INTO quotations(id, business_id, client_id, seq, number, status, quote_date, "
                     "valid_until, notes, subtotal_cents, tax_cents, total_cents, created_at, updated_at) "
                     "VALUES (?,?,?,?,?,'draft',?,?,?,?,?,?,?,?)")
            .bindAll(id, s.businessId, in.clientId, seq, formatNumber(prefix, seq), formatDate(today),
                     in.date ? std::optional<std::string>(formatDate(*in.date)) : std::nullopt, in.notes,
                     in.subtotal, in.tax, in.subtotal + in.tax, stamp, stamp)
            .run();
        store.writeLines(Kind::Quotation, id, in.items);
        return store.quotation(id);
    });
}

OJson DocumentService::updateQuotation(const Session &s, const std::string &id, const Json &body)
{
    DocInput in = readDocument(body, "valid_until", "Valid-until date");
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        auto st = m_ctx.db.prepare("SELECT status, client_id, quote_date FROM quotations WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id);
        if (!st.step())
            throw notFound("Quotation not found.");
        if (st.text(0) != "draft")
            throw conflict("Only a draft quotation can be edited.");
        const std::string currentClient = st.text(1);
        const std::string quoteDate = st.text(2);
        if (in.date && formatDate(*in.date) < quoteDate) {
            FieldErrors e;
            e.add("valid_until", "The valid-until date cannot be before the quotation date.");
            e.throwIfAny();
        }
        store.checkClient(in.clientId, currentClient);
        store.resolveUnits(in.items);
        m_ctx.db
            .prepare("UPDATE quotations SET client_id = ?, valid_until = ?, notes = ?, subtotal_cents = ?, "
                     "tax_cents = ?, total_cents = ?, updated_at = ? WHERE business_id = ? AND id = ?")
            .bindAll(in.clientId, in.date ? std::optional<std::string>(formatDate(*in.date)) : std::nullopt,
                     in.notes, in.subtotal, in.tax, in.subtotal + in.tax, isoTimestamp(now), s.businessId, id)
            .run();
        store.writeLines(Kind::Quotation, id, in.items);
        return store.quotation(id);
    });
}

OJson DocumentService::sendQuotation(const Session &s, const std::string &id)
{
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        const OJson q = store.quotation(id);
        if (q["status"] != "draft")
            throw conflict("This quotation was already sent.");
        const std::string stamp = isoTimestamp(now);
        m_ctx.db
            .prepare("UPDATE quotations SET status = 'sent', sent_at = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(stamp, stamp, s.businessId, id)
            .run();
        return store.quotation(id);
    });
}

OJson DocumentService::setQuotationStatus(const Session &s, const std::string &id, const Json &body)
{
    std::string target;
    if (auto it = body.find("status"); it != body.end() && it->is_string())
        target = it->get<std::string>();
    if (target != "accepted" && target != "rejected") {
        FieldErrors e;
        e.add("status", "Status must be accepted or rejected.");
        e.throwIfAny();
    }
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        const OJson q = store.quotation(id);
        const std::string current = q["status"];
        if (current == "expired")
            throw conflict("This quotation has expired and can no longer be " + target + ".");
        if (current != "sent")
            throw conflict("Only a sent quotation can be accepted or rejected.");
        m_ctx.db
            .prepare("UPDATE quotations SET status = ?, updated_at = ? WHERE business_id = ? AND id = ?")
            .bindAll(target, isoTimestamp(now), s.businessId, id)
            .run();
        return store.quotation(id);
    });
}

OJson DocumentService::convertQuotation(const Session &s, const std::string &id)
{
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        const CivilDate today = localDate(now);
        Store store(m_ctx.db, s.businessId, today);
        const OJson q = store.quotation(id);
        if (!q["converted_to"].is_null())
            throw conflict("This quotation was already converted into an invoice.");
        if (q["status"] != "accepted")
            throw conflict("Only an accepted quotation can be converted into an invoice.");

        auto st = m_ctx.db.prepare("SELECT client_id, notes, subtotal_cents, tax_cents, total_cents "
                                   "FROM quotations WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id).step();
        const std::string clientId = st.text(0);
        const auto notes = st.optText(1);
        const std::int64_t subtotal = st.i64(2), tax = st.i64(3), total = st.i64(4);
        const auto lines = store.readLines(Kind::Quotation, id);

        std::string prefix;
        const std::int64_t seq = store.nextSeq(Kind::Invoice, prefix);
        const std::string invoiceId = crypto::uuidV4();
        const std::string stamp = isoTimestamp(now);
        m_ctx.db
            .prepare("INSERT INTO invoices(id, business_id, client_id, quotation_id, seq, number, status, "
                     "invoice_date, notes, subtotal_cents, tax_cents, total_cents, created_at, updated_at) "
                     "VALUES (?,?,?,?,?,?,'draft',?,?,?,?,?,?,?)")
            .bindAll(invoiceId, s.businessId, clientId, id, seq, formatNumber(prefix, seq), formatDate(today),
                     notes, subtotal, tax, total, stamp, stamp)
            .run();
        store.writeLines(Kind::Invoice, invoiceId, lines);
        m_ctx.db
            .prepare("UPDATE quotations SET status = 'converted', converted_to = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(invoiceId, stamp, s.businessId, id)
            .run();
        return store.invoice(invoiceId);
    });
}

OJson DocumentService::listInvoices(const Session &s, const Page &page)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        auto data = store.invoices(kNoFilter, std::nullopt, page.limit, page.offset);
        return listEnvelope(std::move(data), store.count("invoices"), page);
    });
}

OJson DocumentService::getInvoice(const Session &s, const std::string &id)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        return store.invoice(id);
    });
}

OJson DocumentService::createInvoice(const Session &s, const Json &body)
{
    DocInput in = readDocument(body, "due_date", "Due date");
    const auto now = m_ctx.clock.now();
    const CivilDate today = localDate(now);
    if (in.date && *in.date < today) {
        FieldErrors e;
        e.add("due_date", "The due date cannot be before the invoice date.");
        e.throwIfAny();
    }
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, today);
        store.checkClient(in.clientId, std::nullopt);
        store.resolveUnits(in.items);
        std::string prefix;
        const std::int64_t seq = store.nextSeq(Kind::Invoice, prefix);
        const std::string id = crypto::uuidV4();
        const std::string stamp = isoTimestamp(now);
        m_ctx.db
            .prepare("INSERT INTO invoices(id, business_id, client_id, seq, number, status, invoice_date, "
                     "due_date, notes, subtotal_cents, tax_cents, total_cents, created_at, updated_at) "
                     "VALUES (?,?,?,?,?,'draft',?,?,?,?,?,?,?,?)")
            .bindAll(id, s.businessId, in.clientId, seq, formatNumber(prefix, seq), formatDate(today),
                     in.date ? std::optional<std::string>(formatDate(*in.date)) : std::nullopt, in.notes,
                     in.subtotal, in.tax, in.subtotal + in.tax, stamp, stamp)
            .run();
        store.writeLines(Kind::Invoice, id, in.items);
        return store.invoice(id);
    });
}

OJson DocumentService::updateInvoice(const Session &s, const std::string &id, const Json &body)
{
    DocInput in = readDocument(body, "due_date", "Due date");
    const auto now = m_ctx.clock.now();
    return m_ctx.db.write([&] {
        Store store(m_ctx.db, s.businessId, localDate(now));
        auto st = m_ctx.db.prepare("SELECT status, client_id, invoice_date FROM invoices WHERE business_id = ? AND id = ?");
        st.bindAll(s.businessId, id);
        if (!st.step())
            throw notFound("Invoice not found.");
        if (st.text(0) != "draft")
            throw conflict("Only a draft invoice can be edited.");
        const std::string currentClient = st.text(1);
        const std::string invoiceDate = st.text(2);
        if (in.date && formatDate(*in.date) < invoiceDate) {
            FieldErrors e;
            e.add("due_date", "The due date cannot be before the invoice date.");
            e.throwIfAny();
        }
        store.checkClient(in.clientId, currentClient);
        store.resolveUnits(in.items);
        m_ctx.db
            .prepare("UPDATE invoices SET client_id = ?, due_date = ?, notes = ?, subtotal_cents = ?, "
                     "tax_cents = ?, total_cents = ?, updated_at = ? WHERE business_id = ? AND id = ?")
            .bindAll(in.clientId, in.date ? std::optional<std::string>(formatDate(*in.date)) : std::nullopt,
                     in.notes, in.subtotal, in.tax, in.subtotal + in.tax, isoTimestamp(now), s.businessId, id)
            .run();
        store.writeLines(Kind::Invoice, id, in.items);
        return store.invoice(id);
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
        m_ctx.db
            .prepare("UPDATE invoices SET status = ?, sent_at = ?, paid_at = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(settled ? "paid" : "unpaid", stamp,
                     settled ? std::optional<std::string>(stamp) : std::nullopt, stamp, s.businessId, id)
            .run();
        return store.invoice(id);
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
        const double scaled = amount->get<double>() * 100.0;
        cents = std::llround(scaled);
        if (std::fabs(scaled - static_cast<double>(cents)) > 1e-6)
            errors.add("amount", "Amount can have at most two decimals.");
    }
    auto paidAt = r.optDate("paid_at", "Payment date");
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
        if (status == "draft")
            throw conflict("Send the invoice before recording a payment.");
        if (status == "paid")
            throw conflict("This invoice is already paid in full.");
        const std::int64_t balance = total - paid;
        if (cents > balance) {
            FieldErrors e;
            e.add("amount", "The amount cannot be more than the balance due.");
            e.throwIfAny();
        }
        const std::string stamp = isoTimestamp(now);
        m_ctx.db
            .prepare("INSERT INTO payments(id, business_id, invoice_id, amount, amount_cents, paid_at, note, "
                     "created_at) VALUES (?,?,?,?,?,?,?,?)")
            .bindAll(crypto::uuidV4(), s.businessId, id, money::numberText(*amount), cents,
                     formatDate(*paidAt), note, stamp)
            .run();
        const bool full = paid + cents >= total;
        m_ctx.db
            .prepare("UPDATE invoices SET paid_cents = paid_cents + ?, status = ?, paid_at = ?, updated_at = ? "
                     "WHERE business_id = ? AND id = ?")
            .bindAll(cents, full ? "paid" : "partial", full ? std::optional<std::string>(stamp) : std::nullopt,
                     stamp, s.businessId, id)
            .run();
        return store.invoice(id);
    });
}

OJson DocumentService::clientDocuments(const Session &s, const std::string &clientId)
{
    return m_ctx.db.read([&] {
        auto st = m_ctx.db.prepare("SELECT 1 FROM clients WHERE business_id = ? AND id = ? AND deleted_at IS NULL");
        if (!st.bindAll(s.businessId, clientId).step())
            throw notFound("Client not found.");
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        OJson out;
        out["quotations"] = store.quotations("AND client_id = ?2", clientId, -1, 0);
        out["invoices"] = store.invoices("AND client_id = ?2", clientId, -1, 0);
        return out;
    });
}

OJson DocumentService::recent(const Session &s, int limit)
{
    return m_ctx.db.read([&] {
        Store store(m_ctx.db, s.businessId, localDate(m_ctx.clock.now()));
        OJson out;
        out["quotations"] = store.quotations(kNoFilter, std::nullopt, limit, 0);
        out["invoices"] = store.invoices(kNoFilter, std::nullopt, limit, 0);
        return out;
    });
}

} // namespace tallora

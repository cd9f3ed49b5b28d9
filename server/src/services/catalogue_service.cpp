/*
 * Handles one business's catalogue: clients, services and tax rates. Each operation runs inside a
 * single db.read or db.write call, and every query is filtered by the session's businessId. Row
 * readers turn a SELECT of the matching column constant into JSON by position, so each constant
 * and its reader must list columns in the same order. Bodies are fully validated before any write,
 * and creates and updates reread the row so the response shows stored values. Clients are hidden
 * by setting deleted_at; services and tax rates are turned off by clearing is_active.
 */
#include "services/catalogue_service.h"

#include "core/crypto.h"
#include "core/dates.h"
#include "core/money.h"
#include "core/text.h"
#include "services/validation.h"

namespace tallora {

namespace {

// clientFromRow reads these columns by position, so their order must match its indices.
const char *kClientColumns
    = "id, name, contact_name, email, phone, gstin, address, city, notes, created_at, updated_at";

OJson clientFromRow(storage::Statement &st)
{
    // Nullable columns map to JSON null instead of empty text.
    auto opt = [&](int col) -> OJson { return st.isNull(col) ? OJson(nullptr) : OJson(st.text(col)); };
    OJson c;
    c["id"] = st.text(0);
    c["name"] = st.text(1);
    c["contact_name"] = opt(2);
    c["email"] = opt(3);
    c["phone"] = opt(4);
    c["gstin"] = opt(5);
    c["address"] = opt(6);
    c["city"] = opt(7);
    c["notes"] = opt(8);
    c["created_at"] = st.text(9);
    c["updated_at"] = st.text(10);
    return c;
}

// Positional for serviceFromRow; rate and tax_rate are stored as text.
const char *kServiceColumns = "id, name, description, rate, unit, tax_rate, tax_components, hsn_sac, "
                              "is_active, created_at, updated_at";

OJson serviceFromRow(storage::Statement &st)
{
    OJson s;
    s["id"] = st.text(0);
    s["name"] = st.text(1);
    s["description"] = st.isNull(2) ? OJson(nullptr) : OJson(st.text(2));
    // Rates are read as the text that readService stored through numberText, then turned back into
    // JSON numbers.
    s["rate"] = money::numberFromText(st.text(3));
    s["unit"] = st.text(4);
    s["tax_rate"] = money::numberFromText(st.text(5));
    // The column holds the JSON text built by taxComponentsText and is parsed back into structure
    // here.
    s["tax_components"] = OJson::parse(st.text(6));
    s["hsn_sac"] = st.isNull(7) ? OJson(nullptr) : OJson(st.text(7));
    // An integer flag; any nonzero value reads as true.
    s["is_active"] = st.i64(8) != 0;
    s["created_at"] = st.text(9);
    s["updated_at"] = st.text(10);
    return s;
}

// Positional for taxRateFromRow.
const char *kTaxColumns = "id, name, rate, is_default, is_active, created_at, updated_at";

OJson taxRateFromRow(storage::Statement &st)
{
    OJson t;
    t["id"] = st.text(0);
    t["name"] = st.text(1);
    t["rate"] = money::numberFromText(st.text(2));
    t["is_default"] = st.i64(3) != 0;
    t["is_active"] = st.i64(4) != 0;
    t["created_at"] = st.text(5);
    t["updated_at"] = st.text(6);
    return t;
}

// Validated service fields, ready to bind; rate and taxRate already hold numberText strings.
struct ServiceInput
{
    std::string name;
    std::optional<std::string> description;
    std::string rate;
    std::string unit;
    std::string taxRate;
    std::string components;
    std::optional<std::string> hsnSac;
    // Empty when the body omits is_active, so an update keeps the stored flag and a create
    // defaults to active.
    std::optional<bool> isActive;
};

// Shared by create and update, so an update must resend the whole service. Name and rate have no
// default, tax_rate defaults to 0, and a missing unit becomes empty text. All errors are thrown
// together before any number is formatted.
ServiceInput readService(const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    ServiceInput in;
    in.name = r.requiredText("name", "Service name", 200);
    in.description = r.optRawText("description", "Description", 2000);
    auto rate = r.number("rate", "Rate", 0, 1e9, std::nullopt);
    in.unit = r.optText("unit", "Unit", 20).value_or("");
    auto tax = r.number("tax_rate", "Tax rate", 0, 100, Json(0));
    in.components = taxComponentsText(body.value("tax_components", Json()), "tax_components", errors);
    in.hsnSac = r.optText("hsn_sac", "HSN/SAC code", 20);
    in.isActive = r.optBool("is_active", "Active");
    errors.throwIfAny();
    // Formatting waits until throwIfAny has passed, so both numbers are present here.
    in.rate = money::numberText(*rate);
    in.taxRate = money::numberText(*tax);
    return in;
}

struct TaxInput
{
    std::string name;
    std::string rate;
    bool isDefault = false;
    std::optional<bool> isActive;
};

// Validates a tax rate body with a 0 to 100 rate; every field error is thrown at once.
TaxInput readTaxRate(const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    TaxInput in;
    in.name = r.requiredText("name", "Name", 40);
    auto rate = r.number("rate", "Rate", 0, 100, std::nullopt);
    // Absent means false, and updateTaxRate writes this unconditionally, so an update that leaves
    // out is_default clears the flag.
    in.isDefault = r.optBool("is_default", "Default").value_or(false);
    in.isActive = r.optBool("is_active", "Active");
    errors.throwIfAny();
    in.rate = money::numberText(*rate);
    return in;
}

} // namespace

OJson clientJson(storage::Database &db, const std::string &businessId, const std::string &clientId)
{
    // This lookup has no deleted_at filter, so deleted clients still resolve here.
    auto st = db.prepare(std::string("SELECT ") + kClientColumns
                         + " FROM clients WHERE business_id = ? AND id = ?");
    st.bindAll(businessId, clientId);
    if (!st.step())
        throw notFound("Client not found.");
    return clientFromRow(st);
}

// Wraps one page of rows with the full match count and the page bounds. For example, a total of
// 120 with limit 50 and offset 100 carries 20 rows, and the client sees there is no further page.
OJson listEnvelope(OJson data, std::int64_t total, const Page &page)
{
    OJson out;
    out["data"] = std::move(data);
    out["meta"] = OJson{{"total", total}, {"limit", page.limit}, {"offset", page.offset}};
    return out;
}

CatalogueService::CatalogueService(ServiceContext &ctx)
    : m_ctx(ctx)
{}

OJson CatalogueService::listClients(const Session &s, const std::string &search, const Page &page)
{
    // Stray spaces around a search are never meant; the match itself is a plain substring.
    std::optional<std::string> pattern;
    // A blank or all-space search leaves pattern null, and "?2 IS NULL" then matches every client
    // of the business.
    if (const std::string text = trim(search); !text.empty())
        pattern = foldCase(text);
    // Numbered parameters let one WHERE text serve both queries: the page query adds ?3 and ?4,
    // while the count binds only ?1 and ?2.
    const std::string where = " FROM clients WHERE business_id = ?1 AND deleted_at IS NULL AND "
                              "(?2 IS NULL OR instr(tallora_fold(name), ?2) > 0 "
                              "OR instr(tallora_fold(email), ?2) > 0)";
    return m_ctx.db.read([&] {
        OJson data = OJson::array();
        auto st = m_ctx.db.prepare(std::string("SELECT ") + kClientColumns + where
                                   + " ORDER BY name COLLATE NOCASE, rowid LIMIT ?3 OFFSET ?4");
        st.bindAll(s.businessId, pattern, page.limit, page.offset);
        while (st.step())
            data.push_back(clientFromRow(st));
        // The count runs in the same read call as the page, with the same filter, so total and
        // data describe one state.
        auto count = m_ctx.db.prepare("SELECT COUNT(*)" + where);
        count.bindAll(s.businessId, pattern);
        count.step();
        return listEnvelope(std::move(data), count.i64(0), page);
    });
}

OJson CatalogueService::createClient(const Session &s, const Json &body)
{
    FieldErrors errors;
    BodyReader r{body, errors};
    const std::string name = r.requiredText("name", "Client name", 200);
    const auto contact = r.optText("contact_name", "Contact person", 200);
    const auto email = r.optEmail("email", "Email");
    const auto phone = r.optText("phone", "Phone", 32);
    const auto gstin = r.optText("gstin", "GSTIN", 20);
    const auto address = r.optText("address", "Address", 500);
    const auto city = r.optText("city", "City", 100);
    const auto notes = r.optRawText("notes", "Notes", 2000);
    errors.throwIfAny();

    // The id and time are made before the write so the transaction does only database work.
    const std::string id = crypto::uuidV4();
    const std::string now = isoTimestamp(m_ctx.clock.now());
    return m_ctx.db.write([&] {
        m_ctx.db
            .prepare("INSERT INTO clients(id, business_id, name, contact_name, email, phone, gstin, "
                     "address, city, notes, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
            .bindAll(id, s.businessId, name, contact, email, phone, gstin, address, city, notes, now, now)
            .run();
        // Rereading within the write returns the row as stored, including its timestamps.
        return clientJson(m_ctx.db, s.businessId, id);
    });
}

OJson CatalogueService::getClient(const Session &s, const std::string &id)
{
    return m_ctx.db.read([&] {
        auto st = m_ctx.db.prepare(std::string("SELECT ") + kClientColumns
                                   + " FROM clients WHERE business_id = ? AND id = ? AND deleted_at IS NULL");
        st.bindAll(s.businessId, id);
        if (!st.step())
            throw notFound("Client not found.");
        return clientFromRow(st);
    });
}

void CatalogueService::deleteClient(const Session &s, const std::string &id)
{
    const std::string now = isoTimestamp(m_ctx.clock.now());
    m_ctx.db.write([&] {
        // A soft delete keeps the row so documents that embed the client still resolve through
        // clientJson. The deleted_at IS NULL condition makes a second delete a not-found.
        auto st = m_ctx.db.prepare("UPDATE clients SET deleted_at = ?, updated_at = ? "
                                   "WHERE business_id = ? AND id = ? AND deleted_at IS NULL");
        st.bindAll(now, now, s.businessId, id).run();
        if (st.changes() == 0)
            throw notFound("Client not found.");
    });
}

OJson CatalogueService::listServices(const Session &s, const Page &page)
{
    return m_ctx.db.read([&] {
        OJson data = OJson::array();
        // Inactive services are listed too; callers tell them apart by is_active.
        auto st = m_ctx.db.prepare(std::string("SELECT ") + kServiceColumns
                                   + " FROM services WHERE business_id = ? "
                                     "ORDER BY name COLLATE NOCASE, rowid LIMIT ? OFFSET ?");
        st.bindAll(s.businessId, page.limit, page.offset);
        while (st.step())
            data.push_back(serviceFromRow(st));
        // Counts every service of the business, matching the unfiltered page query.
        auto count = m_ctx.db.prepare("SELECT COUNT(*) FROM services WHERE business_id = ?");
        count.bindAll(s.businessId).step();
        return listEnvelope(std::move(data), count.i64(0), page);
    });
}

namespace {

// Shared by create and update to return the stored row. It does not filter on is_active, so
// deactivated services resolve.
OJson fetchService(storage::Database &db, const std::string &businessId, const std::string &id)
{
    auto st = db.prepare(std::string("SELECT ") + kServiceColumns
                         + " FROM services WHERE business_id = ? AND id = ?");
    st.bindAll(businessId, id);
    if (!st.step())
        throw notFound("Service not found.");
    return serviceFromRow(st);
}

OJson fetchTaxRate(storage::Database &db, const std::string &businessId, const std::string &id)
{
    auto st = db.prepare(std::string("SELECT ") + kTaxColumns
                         + " FROM tax_rates WHERE business_id = ? AND id = ?");
    st.bindAll(businessId, id);
    if (!st.step())
        throw notFound("Tax rate not found.");
    return taxRateFromRow(st);
}

} // namespace

OJson CatalogueService::createService(const Session &s, const Json &body)
{
    const ServiceInput in = readService(body);
    const std::string id = crypto::uuidV4();
    const std::string now = isoTimestamp(m_ctx.clock.now());
    return m_ctx.db.write([&] {
        m_ctx.db
            .prepare("INSERT INTO services(id, business_id, name, description, rate, unit, tax_rate, "
                     "tax_components, hsn_sac, is_active, created_at, updated_at) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
            .bindAll(id, s.businessId, in.name, in.description, in.rate, in.unit, in.taxRate,
                     in.components, in.hsnSac, in.isActive.value_or(true), now, now)
            .run();
        return fetchService(m_ctx.db, s.businessId, id);
    });
}

OJson CatalogueService::updateService(const Session &s, const std::string &id, const Json &body)
{
    const ServiceInput in = readService(body);
    const std::string now = isoTimestamp(m_ctx.clock.now());
    // Turned into text "1" or "0" below, or bound as null so that COALESCE keeps the current flag.
    std::optional<std::int64_t> active;
    if (in.isActive)
        active = *in.isActive ? 1 : 0;
    return m_ctx.db.write([&] {
        auto st = m_ctx.db.prepare(
            "UPDATE services SET name = ?, description = ?, rate = ?, unit = ?, tax_rate = ?, "
            "tax_components = ?, hsn_sac = ?, is_active = COALESCE(?, is_active), updated_at = ? "
            "WHERE business_id = ? AND id = ?");
        // Every field other than is_active is replaced from the validated input, so fields omitted
        // from the body take their defaults.
        st.bindAll(in.name, in.description, in.rate, in.unit, in.taxRate, in.components, in.hsnSac,
                   active ? std::optional<std::string>(std::to_string(*active)) : std::nullopt, now,
                   s.businessId, id)
            .run();
        // No changed row means no service with this id in this business, which is reported as not
        // found.
        if (st.changes() == 0)
            throw notFound("Service not found.");
        return fetchService(m_ctx.db, s.businessId, id);
    });
}

void CatalogueService::deactivateService(const Session &s, const std::string &id)
{
    const std::string now = isoTimestamp(m_ctx.clock.now());
    m_ctx.db.write([&] {
        // Deactivation only clears the flag; the row stays, so lines that still reference the
        // service keep resolving.
        auto st = m_ctx.db.prepare(
            "UPDATE services SET is_active = 0, updated_at = ? WHERE business_id = ? AND id = ?");
        st.bindAll(now, s.businessId, id).run();
        if (st.changes() == 0)
            throw notFound("Service not found.");
    });
}

OJson CatalogueService::listTaxRates(const Session &s, const Page &page)
{
    return m_ctx.db.read([&] {
        OJson data = OJson::array();
        auto st = m_ctx.db.prepare(std::string("SELECT ") + kTaxColumns
                                   + " FROM tax_rates WHERE business_id = ? ORDER BY rowid LIMIT ? OFFSET ?");
        st.bindAll(s.businessId, page.limit, page.offset);
        while (st.step())
            data.push_back(taxRateFromRow(st));
        auto count = m_ctx.db.prepare("SELECT COUNT(*) FROM tax_rates WHERE business_id = ?");
        count.bindAll(s.businessId).step();
        return listEnvelope(std::move(data), count.i64(0), page);
    });
}

OJson CatalogueService::createTaxRate(const Session &s, const Json &body)
{
    const TaxInput in = readTaxRate(body);
    const std::string id = crypto::uuidV4();
    const std::string now = isoTimestamp(m_ctx.clock.now());
    return m_ctx.db.write([&] {
        m_ctx.db
            .prepare("INSERT INTO tax_rates(id, business_id, name, rate, is_default, is_active, "
                     "created_at, updated_at) VALUES (?,?,?,?,?,?,?,?)")
            .bindAll(id, s.businessId, in.name, in.rate, in.isDefault, in.isActive.value_or(true), now, now)
            .run();
        return fetchTaxRate(m_ctx.db, s.businessId, id);
    });
}

OJson CatalogueService::updateTaxRate(const Session &s, const std::string &id, const Json &body)
{
    const TaxInput in = readTaxRate(body);
    const std::string now = isoTimestamp(m_ctx.clock.now());
    return m_ctx.db.write([&] {
        auto st = m_ctx.db.prepare(
            "UPDATE tax_rates SET name = ?, rate = ?, is_default = ?, "
            "is_active = COALESCE(?, is_active), updated_at = ? WHERE business_id = ? AND id = ?");
        // Built the same way as in updateService: null keeps the stored flag.
        std::optional<std::string> active;
        if (in.isActive)
            active = *in.isActive ? "1" : "0";
        st.bindAll(in.name, in.rate, in.isDefault, active, now, s.businessId, id).run();
        // No changed row means no tax rate with this id in this business.
        if (st.changes() == 0)
            throw notFound("Tax rate not found.");
        return fetchTaxRate(m_ctx.db, s.businessId, id);
    });
}

void CatalogueService::deactivateTaxRate(const Session &s, const std::string &id)
{
    const std::string now = isoTimestamp(m_ctx.clock.now());
    m_ctx.db.write([&] {
        // Like deactivateService, this only clears the flag and leaves the row.
        auto st = m_ctx.db.prepare(
            "UPDATE tax_rates SET is_active = 0, updated_at = ? WHERE business_id = ? AND id = ?");
        st.bindAll(now, s.businessId, id).run();
        if (st.changes() == 0)
            throw notFound("Tax rate not found.");
    });
}

} // namespace tallora

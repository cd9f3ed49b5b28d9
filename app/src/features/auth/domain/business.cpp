/*
 * Converts the business profile to and from the service's JSON and builds edited copies. fromJson
 * requires id, name, owner_name and email and reads six optional text fields. It falls back, for
 * the four document settings, to the same defaults the class members start with. toJson writes
 * only the editable fields, and copyWith applies a Changes set field by field to a copy.
 */
#include "features/auth/domain/business.h"

#include "features/auth/domain/jsonread.h"

namespace tallora {

Business Business::fromJson(const nlohmann::json &json)
{
    Business b;
    b.m_id = json::requiredText(json, "id");
    b.m_name = json::requiredText(json, "name");
    b.m_ownerName = json::requiredText(json, "owner_name");
    b.m_email = json::requiredText(json, "email");
    b.m_phone = json::optionalText(json, "phone");
    b.m_address = json::optionalText(json, "address");
    b.m_city = json::optionalText(json, "city");
    b.m_gstin = json::optionalText(json, "gstin");
    b.m_pan = json::optionalText(json, "pan");
    b.m_logoUrl = json::optionalText(json, "logo_url");
    // An absent or null currency, and likewise the three keys below, takes the member default,
    // e.g. {"currency": null} gives "INR"; a value that is not text still throws.
    b.m_currency = json::textOr(json, "currency", QStringLiteral("INR"));
    b.m_taxLabel = json::textOr(json, "tax_label", QStringLiteral("GST"));
    b.m_invoicePrefix = json::textOr(json, "invoice_prefix", QStringLiteral("INV-"));
    b.m_quotePrefix = json::textOr(json, "quote_prefix", QStringLiteral("QT-"));
    return b;
}

nlohmann::ordered_json Business::toJson() const
{
    // id and logo_url are left out of the body, so a profile save carries neither.
    nlohmann::ordered_json j;
    j["name"] = m_name.toStdString();
    j["owner_name"] = m_ownerName.toStdString();
    j["email"] = m_email.toStdString();
    j["phone"] = json::nullable(m_phone);
    j["address"] = json::nullable(m_address);
    j["city"] = json::nullable(m_city);
    j["gstin"] = json::nullable(m_gstin);
    j["pan"] = json::nullable(m_pan);
    j["currency"] = m_currency.toStdString();
    j["tax_label"] = m_taxLabel.toStdString();
    j["invoice_prefix"] = m_invoicePrefix.toStdString();
    j["quote_prefix"] = m_quotePrefix.toStdString();
    return j;
}

Business Business::copyWith(const Changes &c) const
{
    Business b = *this;
    // keep unwraps a value into a plain QString field and keepOpt copies the whole optional into a
    // nullable one. With either, an empty optional leaves the field as it was. For example,
    // Changes with only city set to "Pune" replaces the city and leaves every other field, id
    // included, unchanged.
    auto keep = [](QString &field, const std::optional<QString> &v) {
        if (v)
            field = *v;
    };
    auto keepOpt = [](std::optional<QString> &field, const std::optional<QString> &v) {
        if (v)
            field = v;
    };
    keep(b.m_name, c.name);
    keep(b.m_ownerName, c.ownerName);
    keep(b.m_email, c.email);
    keepOpt(b.m_phone, c.phone);
    keepOpt(b.m_address, c.address);
    keepOpt(b.m_city, c.city);
    keepOpt(b.m_gstin, c.gstin);
    keepOpt(b.m_pan, c.pan);
    keepOpt(b.m_logoUrl, c.logoUrl);
    keep(b.m_currency, c.currency);
    keep(b.m_taxLabel, c.taxLabel);
    keep(b.m_invoicePrefix, c.invoicePrefix);
    keep(b.m_quotePrefix, c.quotePrefix);
    return b;
}

} // namespace tallora

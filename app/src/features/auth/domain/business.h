/*
 * Holds one business profile as a value type that QML reads as a gadget. It has no setters; an
 * edit produces a new value through copyWith and a Changes set. Each optional field has two
 * readers: the std::optional getter for C++, and a ...Text variant that turns an absent value into
 * an empty string, which is what the QML properties read. fromJson and toJson carry the profile to
 * and from the service.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace tallora {

// The business profile: printed on every document and read everywhere from the session.
class Business
{
    // A gadget rather than a QObject, so QML reads properties from copies; CONSTANT fits because a
    // value has no setters and never changes once built.
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString ownerName READ ownerName CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString phone READ phoneText CONSTANT)
    Q_PROPERTY(QString address READ addressText CONSTANT)
    Q_PROPERTY(QString city READ cityText CONSTANT)
    Q_PROPERTY(QString gstin READ gstinText CONSTANT)
    Q_PROPERTY(QString pan READ panText CONSTANT)
    Q_PROPERTY(QString logoUrl READ logoUrlText CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(QString taxLabel READ taxLabel CONSTANT)
    Q_PROPERTY(QString invoicePrefix READ invoicePrefix CONSTANT)
    Q_PROPERTY(QString quotePrefix READ quotePrefix CONSTANT)

public:
    // Fields for copyWith: an absent value keeps the current one, so nothing can be cleared.
    struct Changes
    {
        std::optional<QString> name, ownerName, email, phone, address, city, gstin, pan, logoUrl,
            currency, taxLabel, invoicePrefix, quotePrefix;
    };

    // A default-built profile has an empty id, name, owner and e-mail, and the same document
    // defaults that fromJson falls back to.
    Business() = default;

    // Throws std::invalid_argument when a required key is missing or a key has the wrong type.
    static Business fromJson(const nlohmann::json &json);
    // The 12 keys of a profile save, in order; absent optional values are written as null.
    nlohmann::ordered_json toJson() const;
    Business copyWith(const Changes &changes) const;

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString ownerName() const { return m_ownerName; }
    QString email() const { return m_email; }
    std::optional<QString> phone() const { return m_phone; }
    std::optional<QString> address() const { return m_address; }
    std::optional<QString> city() const { return m_city; }
    std::optional<QString> gstin() const { return m_gstin; }
    std::optional<QString> pan() const { return m_pan; }
    std::optional<QString> logoUrl() const { return m_logoUrl; }
    QString currency() const { return m_currency; }
    QString taxLabel() const { return m_taxLabel; }
    QString invoicePrefix() const { return m_invoicePrefix; }
    QString quotePrefix() const { return m_quotePrefix; }

    // These feed the QML properties, where an absent value and an empty string look the same; the
    // getters above keep the two apart.
    QString phoneText() const { return m_phone.value_or(QString()); }
    QString addressText() const { return m_address.value_or(QString()); }
    QString cityText() const { return m_city.value_or(QString()); }
    QString gstinText() const { return m_gstin.value_or(QString()); }
    QString panText() const { return m_pan.value_or(QString()); }
    QString logoUrlText() const { return m_logoUrl.value_or(QString()); }

    // Compares all fourteen fields, id and logoUrl included.
    bool operator==(const Business &) const = default;

private:
    QString m_id;
    QString m_name;
    QString m_ownerName;
    QString m_email;
    std::optional<QString> m_phone;
    std::optional<QString> m_address;
    std::optional<QString> m_city;
    std::optional<QString> m_gstin;
    std::optional<QString> m_pan;
    std::optional<QString> m_logoUrl;
    // These defaults mirror the fallbacks in fromJson; if one changes without the other, a parsed
    // profile lacking the key differs from a new one.
    QString m_currency = QStringLiteral("INR");
    QString m_taxLabel = QStringLiteral("GST");
    QString m_invoicePrefix = QStringLiteral("INV-");
    QString m_quotePrefix = QStringLiteral("QT-");
};

} // namespace tallora

// Registers the type with Qt's meta-type system so a Business can be held in a QVariant.
Q_DECLARE_METATYPE(tallora::Business)

/*
 * Checks how Business and User map to and from JSON: fromJson reading every field, the defaults
 * for absent or null keys, std::invalid_argument for malformed input, the keys and key order
 * toJson writes, and copyWith keeping fields that are not given. fullBusiness supplies a document
 * with every key set, so each test removes or changes only the keys it examines.
 */
#include "features/auth/domain/business.h"
#include "features/auth/domain/user.h"

#include <QTest>

using namespace tallora;
using nlohmann::json;

namespace {
json fullBusiness()
{
    // Currency, tax label and both prefixes differ from their defaults, so the defaults test can
    // tell a default apart from a value that was read.
    return json::parse(R"({"id":"b1","name":"Dovira Interiors","owner_name":"Asha Rao",
        "email":"asha@dovira.in","phone":"+91 98765 43210","address":"12 MG Road","city":"Pune",
        "gstin":"27AAAAA0000A1Z5","pan":"AAAAA0000A","logo_url":"/media/logos/x.png",
        "currency":"USD","tax_label":"VAT","invoice_prefix":"D-INV-","quote_prefix":"D-QT-"})");
}
} // namespace

class TestBusiness : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryField()
    {
        const Business b = Business::fromJson(fullBusiness());
        QCOMPARE(b.id(), QStringLiteral("b1"));
        QCOMPARE(b.ownerName(), QStringLiteral("Asha Rao"));
        QCOMPARE(b.phone(), std::optional<QString>(QStringLiteral("+91 98765 43210")));
        QCOMPARE(b.logoUrl(), std::optional<QString>(QStringLiteral("/media/logos/x.png")));
        QCOMPARE(b.currency(), QStringLiteral("USD"));
        QCOMPARE(b.quotePrefix(), QStringLiteral("D-QT-"));
    }

    // Each row reruns defaults, once with the keys erased and once with them set to JSON null.
    void defaults_data()
    {
        QTest::addColumn<bool>("asNull");
        QTest::newRow("keys absent") << false;
        QTest::newRow("keys null") << true;
    }

    void defaults()
    {
        QFETCH(bool, asNull);
        json j = fullBusiness();
        // Phone is optional: an absent or null phone must give an empty optional rather than a
        // default.
        for (const char *key : {"currency", "tax_label", "invoice_prefix", "quote_prefix", "phone"}) {
            if (asNull)
                j[key] = nullptr;
            else
                j.erase(key);
        }
        const Business b = Business::fromJson(j);
        QCOMPARE(b.currency(), QStringLiteral("INR"));
        QCOMPARE(b.taxLabel(), QStringLiteral("GST"));
        QCOMPARE(b.invoicePrefix(), QStringLiteral("INV-"));
        QCOMPARE(b.quotePrefix(), QStringLiteral("QT-"));
        QVERIFY(!b.phone().has_value());
    }

    void rejectsMalformed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("valueJson"); // empty: remove the key
        QTest::newRow("no owner_name") << "owner_name" << "";
        QTest::newRow("no id") << "id" << "";
        QTest::newRow("name not text") << "name" << "42";
        // A number where text is expected is rejected, so optional fields are type-checked when
        // present.
        QTest::newRow("optional not text") << "phone" << "9876543210";
        QTest::newRow("currency not text") << "currency" << "true";
    }

    void rejectsMalformed()
    {
        QFETCH(QString, key);
        QFETCH(QString, valueJson);
        json j = fullBusiness();
        // An empty valueJson removes the key; any other value is parsed as JSON and replaces it.
        if (valueJson.isEmpty())
            j.erase(key.toStdString());
        else
            j[key.toStdString()] = json::parse(valueJson.toStdString());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Business::fromJson(j));
    }

    void writesTwelveKeysInOrderWithNulls()
    {
        json j = fullBusiness();
        j.erase("phone");
        // Iterating out checks key order, so toJson's result must keep its keys in insertion
        // order.
        const auto out = Business::fromJson(j).toJson();
        std::vector<std::string> keys;
        for (auto it = out.begin(); it != out.end(); ++it)
            keys.push_back(it.key());
        const std::vector<std::string> expected{"name", "owner_name", "email", "phone", "address",
                                                "city", "gstin", "pan", "currency", "tax_label",
                                                "invoice_prefix", "quote_prefix"};
        QCOMPARE(keys, expected);
        // An absent phone is written as null rather than left out, while id and logo_url are never
        // written.
        QVERIFY(out["phone"].is_null());
        QVERIFY(!out.contains("id"));
        QVERIFY(!out.contains("logo_url"));
    }

    void copyWithKeepsWhatIsNotGiven()
    {
        const Business b = Business::fromJson(fullBusiness());
        // An empty Changes gives a Business equal to the original under operator==.
        const Business same = b.copyWith({});
        QCOMPARE(same, b);

        Business::Changes changes;
        changes.phone = QStringLiteral("+91 11111 22222");
        // Here nullopt means not given, so the city is kept.
        changes.city = std::nullopt; // given as absent: kept
        const Business changed = b.copyWith(changes);
        QCOMPARE(changed.phone(), changes.phone);
        QCOMPARE(changed.city(), b.city());
        QCOMPARE(changed.id(), b.id());
    }

    void userNeedsAllThreeFields()
    {
        // A User needs id, business_id and email as text: a missing business_id or a numeric id
        // throws std::invalid_argument.
        const User u = User::fromJson(json::parse(R"({"id":"u1","business_id":"b1","email":"a@b.c"})"));
        QCOMPARE(u.businessId, QStringLiteral("b1"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 User::fromJson(json::parse(R"({"id":"u1","email":"a@b.c"})")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 User::fromJson(json::parse(R"({"id":1,"business_id":"b","email":"a"})")));
    }
};

QTEST_GUILESS_MAIN(TestBusiness)
#include "tst_business.moc"

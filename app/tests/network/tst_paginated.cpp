/*
 * Checks that Paginated<QString>::fromJson turns a JSON page body into its data list in order,
 * calling readName on each element, and that malformed bodies throw PageFormatError and not
 * AppException. Each data row supplies raw JSON text, which is parsed with nlohmann::json before
 * the call, so only fromJson's own checks are under test.
 */
#include "core/network/appexception.h"
#include "core/network/paginated.h"

#include <QtTest>

using namespace tallora;

namespace {
QString readName(const nlohmann::json &object)
{
    // A missing "name" key gives an empty string through value()'s default, so an element without
    // a name reads as "".
    return QString::fromStdString(object.value("name", std::string()));
}
} // namespace

class TestPaginated : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsRecordsInOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");

        // No meta block at all, so meta is optional; an empty data list must give an empty
        // QStringList.
        QTest::newRow("empty data") << QByteArray(R"({"data":[]})") << QStringList();
        QTest::newRow("order kept, total integer")
            << QByteArray(R"({"data":[{"name":"b"},{"name":"a"}],"meta":{"total":2}})")
            << QStringList{"b", "a"};
        // A null or missing total is accepted, while the malformed rows below reject a total given
        // as text or as a decimal.
        QTest::newRow("total null")
            << QByteArray(R"({"data":[{"name":"a"}],"meta":{"total":null}})") << QStringList{"a"};
        QTest::newRow("meta without total")
            << QByteArray(R"({"data":[{"name":"a"}],"meta":{}})") << QStringList{"a"};
    }

    void readsRecordsInOrder()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        const auto page = Paginated<QString>::fromJson(nlohmann::json::parse(body.toStdString()),
                                                       readName);
        QCOMPARE(page.data, names);
    }

    void malformedFails_data()
    {
        QTest::addColumn<QByteArray>("body");

        // Only an integer total passes: "2" and 2.0 hold the same amount but both must fail.
        QTest::newRow("total as text") << QByteArray(R"({"data":[],"meta":{"total":"2"}})");
        QTest::newRow("total decimal") << QByteArray(R"({"data":[],"meta":{"total":2.0}})");
        QTest::newRow("no data") << QByteArray(R"({"meta":{"total":0}})");
        QTest::newRow("data not a list") << QByteArray(R"({"data":{}})");
        QTest::newRow("element not an object") << QByteArray(R"({"data":[{"name":"a"},3]})");
        QTest::newRow("body not an object") << QByteArray(R"([])");
    }

    void malformedFails()
    {
        QFETCH(QByteArray, body);
        const auto json = nlohmann::json::parse(body.toStdString());
        bool pageError = false;
        try {
            // AppException is caught first, so a PageFormatError derived from it would land in
            // this handler and fail the test.
            Paginated<QString>::fromJson(json, readName);
        } catch (const AppException &) {
            QFAIL("a malformed body must not look like a service failure");
        } catch (const PageFormatError &) {
            pageError = true;
        }
        // Also fails when fromJson returns normally, since pageError then stays false.
        QVERIFY(pageError);
    }
};

QTEST_GUILESS_MAIN(TestPaginated)
#include "tst_paginated.moc"

/*
 * Checks ApiEndpoints: where the process-wide base URL comes from (command line, environment or
 * default), that only http and https are accepted, how path builders encode ids, which paths form
 * the auth set, and how media paths resolve against the base. The base URL is global state, so
 * cleanup() restores the default and clears the environment variable after every test function and
 * data row.
 */
#include "core/network/apiendpoints.h"

#include <QtTest>

using namespace tallora;

class TestApiEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without this reset, a base URL or environment value set by one row would change the expected
    // result of the next.
    void cleanup()
    {
        ApiEndpoints::setBaseUrl(ApiEndpoints::defaultBaseUrl);
        qunsetenv("TALLORA_API_BASE");
    }

    void baseUrlFromArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("expected");

        // A null env column means the variable is left unset, not set to an empty value.
        const QString def = ApiEndpoints::defaultBaseUrl;
        QTest::newRow("nothing given") << QStringList{"tallora"} << QString() << def;
        QTest::newRow("environment")
            << QStringList{"tallora"} << "https://api.example.com/api" << "https://api.example.com/api";
        QTest::newRow("option wins over environment")
            << QStringList{"tallora", "--api-base", "https://a.example.com/api"}
            << "https://b.example.com/api" << "https://a.example.com/api";
        // The "=" form is accepted too, and a trailing slash is removed: ".../api/" becomes
        // ".../api".
        QTest::newRow("option with equals sign")
            << QStringList{"tallora", "--api-base=http://127.0.0.1:9000/api/"} << QString()
            << "http://127.0.0.1:9000/api";
        // An invalid option falls back to the default and not to the valid environment value given
        // in the same row.
        QTest::newRow("option not http keeps default")
            << QStringList{"tallora", "--api-base", "ftp://example.com/api"}
            << "https://b.example.com/api" << def;
        QTest::newRow("option without value keeps default")
            << QStringList{"tallora", "--api-base"} << QString() << def;
        QTest::newRow("environment without scheme keeps default")
            << QStringList{"tallora"} << "example.com/api" << def;
        QTest::newRow("environment file url keeps default")
            << QStringList{"tallora"} << "file:///etc/passwd" << def;
    }

    void baseUrlFromArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, env);
        QFETCH(QString, expected);
        if (!env.isNull())
            qputenv("TALLORA_API_BASE", env.toUtf8());
        QCOMPARE(ApiEndpoints::baseUrlFromArguments(args), expected);
    }

    void setBaseUrlRefusesNonHttp()
    {
        // setBaseUrl returns whether it accepted the URL; a refused value leaves the previous base
        // in place.
        QVERIFY(ApiEndpoints::setBaseUrl("https://api.example.com/api"));
        QVERIFY(!ApiEndpoints::setBaseUrl("javascript:alert(1)"));
        QCOMPARE(ApiEndpoints::baseUrl(), QString("https://api.example.com/api"));
    }

    void pathBuilders_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");

        QTest::newRow("client") << ApiEndpoints::client("c1") << "/clients/c1";
        QTest::newRow("clientDocuments")
            << ApiEndpoints::clientDocuments("c1") << "/clients/c1/documents";
        // Spaces are not encoded by the builders; only characters that would change the path
        // structure are.
        QTest::newRow("service") << ApiEndpoints::service("s 1") << "/services/s 1";
        QTest::newRow("taxRate") << ApiEndpoints::taxRate("t1") << "/tax-rates/t1";
        QTest::newRow("quotation") << ApiEndpoints::quotation("q1") << "/quotations/q1";
        QTest::newRow("quotationStatus")
            << ApiEndpoints::quotationStatus("q1") << "/quotations/q1/status";
        QTest::newRow("quotationSend") << ApiEndpoints::quotationSend("q1") << "/quotations/q1/send";
        QTest::newRow("quotationConvert")
            << ApiEndpoints::quotationConvert("q1") << "/quotations/q1/convert";
        QTest::newRow("invoice") << ApiEndpoints::invoice("i1") << "/invoices/i1";
        QTest::newRow("invoicePayments")
            << ApiEndpoints::invoicePayments("i1") << "/invoices/i1/payments";
        QTest::newRow("invoiceSend") << ApiEndpoints::invoiceSend("i1") << "/invoices/i1/send";
        // Ids that would change the path stay inside their own segment.
        QTest::newRow("slash") << ApiEndpoints::client("../business") << "/clients/..%2Fbusiness";
        QTest::newRow("query") << ApiEndpoints::invoice("1?x=2") << "/invoices/1%3Fx%3D2";
        QTest::newRow("fragment") << ApiEndpoints::invoiceSend("1#a") << "/invoices/1%23a/send";
        // "%" is encoded as %25, so an id that is already encoded is encoded again rather than
        // decoded.
        QTest::newRow("percent") << ApiEndpoints::client("a%2Fb") << "/clients/a%252Fb";
        // A whole "." or ".." segment is fully encoded, but dots inside a longer id are left as
        // they are.
        QTest::newRow("dot") << ApiEndpoints::quotation(".") << "/quotations/%2E";
        QTest::newRow("dot dot") << ApiEndpoints::quotationSend("..") << "/quotations/%2E%2E/send";
        QTest::newRow("dots inside stay") << ApiEndpoints::client("a..b") << "/clients/a..b";
    }

    void pathBuilders()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    void authPaths()
    {
        QCOMPARE(ApiEndpoints::authPaths(),
                 (QSet<QString>{"/auth/register", "/auth/login", "/auth/refresh",
                                "/auth/forgot-password", "/auth/reset-password"}));
        // The auth set is matched exactly: /auth/me, OTP verify and a trailing-slash variant are
        // all outside it, so they get a bearer token.
        QVERIFY(!ApiEndpoints::isAuthPath(ApiEndpoints::authMe));
        QVERIFY(!ApiEndpoints::isAuthPath(ApiEndpoints::authOtpVerify));
        QVERIFY(!ApiEndpoints::isAuthPath("/auth/refresh/"));
    }

    void resolveMediaUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("relative")
            << "https://api.example.com/api" << "/uploads/logo.png"
            << "https://api.example.com/uploads/logo.png";
        QTest::newRow("base with trailing slash")
            << "https://api.example.com/api/" << "/uploads/logo.png"
            << "https://api.example.com/uploads/logo.png";
        // Only the scheme and host of the base are kept and the path is appended directly, so a
        // path without a leading slash runs into the host name.
        QTest::newRow("no separator added")
            << "https://api.example.com/api" << "uploads/logo.png"
            << "https://api.example.comuploads/logo.png";
        QTest::newRow("absolute unchanged")
            << "https://api.example.com/api" << "https://cdn.example.com/a.png"
            << "https://cdn.example.com/a.png";
        QTest::newRow("empty") << "https://api.example.com/api" << "" << "";
        // Both an empty and a null path resolve to an empty string.
        QTest::newRow("absent") << "https://api.example.com/api" << QString() << "";
    }

    void resolveMediaUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QVERIFY(ApiEndpoints::setBaseUrl(base));
        QCOMPARE(ApiEndpoints::resolveMediaUrl(path), expected);
    }
};

QTEST_GUILESS_MAIN(TestApiEndpoints)
#include "tst_apiendpoints.moc"

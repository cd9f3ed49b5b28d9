/*
 * Checks the routing rules without any QML. It covers guardRedirect for each auth status and path,
 * and RouteTable matching of names and ids. It also tests Router stack operations, the reuse of
 * the shell row across tab switches, attached screen objects and the not-found fallback. Each
 * Router is built with a lambda that reads a local status by reference, so a test changes the
 * status and calls refresh to make the guard run again.
 */
#include "app/router/guard.h"
#include "app/router/router.h"
#include "app/router/routetable.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace tallora;

// Lets AuthStatus serve as a data-driven test column.
Q_DECLARE_METATYPE(tallora::AuthStatus)

class TestRouter : public QObject
{
    Q_OBJECT

private slots:
    // Signed out, only the splash-free public paths stay: onboarding, login, otp-verify, setup and
    // forgot-password, the last one with its subpaths. Signed in, the splash, login and onboarding
    // go to the dashboard, and every other path stays. While the check runs, nothing moves.
    void guard_data()
    {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: stays

        const auto out = AuthStatus::Unauthenticated;
        const auto in = AuthStatus::Authenticated;
        const auto checking = AuthStatus::Checking;

        QTest::newRow("checking stays on splash") << checking << "/" << "";
        QTest::newRow("checking stays on a detail") << checking << "/clients/abc" << "";
        QTest::newRow("out: splash -> onboarding") << out << "/" << "/onboarding";
        QTest::newRow("out: tab -> onboarding") << out << "/dashboard" << "/onboarding";
        QTest::newRow("out: detail -> onboarding") << out << "/clients/abc" << "/onboarding";
        QTest::newRow("out: login stays") << out << "/login" << "";
        QTest::newRow("out: onboarding stays") << out << "/onboarding" << "";
        QTest::newRow("out: otp stays") << out << "/otp-verify" << "";
        QTest::newRow("out: setup stays") << out << "/setup" << "";
        QTest::newRow("out: forgot stays") << out << "/forgot-password" << "";
        QTest::newRow("out: forgot prefix stays") << out << "/forgot-password/x" << "";
        // The prefix rule belongs to forgot-password alone; a login subpath is treated like any
        // private page.
        QTest::newRow("out: login prefix is not public") << out << "/login/x" << "/onboarding";
        QTest::newRow("in: splash -> dashboard") << in << "/" << "/dashboard";
        QTest::newRow("in: login -> dashboard") << in << "/login" << "/dashboard";
        QTest::newRow("in: onboarding -> dashboard") << in << "/onboarding" << "/dashboard";
        QTest::newRow("in: setup stays") << in << "/setup" << "";
        QTest::newRow("in: otp stays") << in << "/otp-verify" << "";
        QTest::newRow("in: forgot stays") << in << "/forgot-password" << "";
        QTest::newRow("in: detail stays") << in << "/quotations/q1/pdf" << "";
    }

    void guard()
    {
        QFETCH(AuthStatus, status);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const auto redirect = guardRedirect(status, path);
        // An empty optional becomes the empty string, which the table uses for "stays".
        QCOMPARE(redirect.value_or(QString()), expected);
    }

    void match_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");

        QTest::newRow("splash") << "/" << "splash" << "";
        // A literal "new" segment wins over the id pattern, so it yields no id.
        QTest::newRow("new quotation is not an id") << "/quotations/new" << "quotationNew" << "";
        QTest::newRow("quotation id") << "/quotations/q-42" << "quotationDetail" << "q-42";
        QTest::newRow("quotation pdf") << "/quotations/q-42/pdf" << "quotationPdf" << "q-42";
        QTest::newRow("invoice edit") << "/invoices/i9/edit" << "invoiceEdit" << "i9";
        QTest::newRow("new client") << "/clients/new" << "clientNew" << "";
        QTest::newRow("client id") << "/clients/abc" << "clientDetail" << "abc";
        QTest::newRow("clients tab") << "/clients" << "clients" << "";
        // A query string and a trailing slash do not affect the match.
        QTest::newRow("tab with query") << "/documents?tab=1" << "documents" << "";
        QTest::newRow("trailing slash") << "/settings/" << "settings" << "";
        QTest::newRow("unknown") << "/nowhere" << "" << "";
        // One segment more than any pattern matches no route.
        QTest::newRow("too deep") << "/clients/abc/def" << "" << "";
    }

    void match()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(QString, id);
        const RouteMatch m = RouteTable::match(location);
        // No match compares as an empty name.
        QCOMPARE(m.route ? m.route->name : QString(), name);
        QCOMPARE(m.params.value(QStringLiteral("id")).toString(), id);
    }

    void routeTableHasEveryLocation()
    {
        // The tab routes must carry tab indices 0 to 4 in table order.
        QCOMPARE(RouteTable::topLevel().size(), size_t(18)); // + the shell route = 19
        QCOMPARE(RouteTable::tabs().size(), size_t(5));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(RouteTable::tabs()[size_t(i)].tabIndex, i);
    }

    void startsOnSplashAndFollowsTheSession()
    {
        AuthStatus status = AuthStatus::Checking;
        Router router([&] { return status; });
        QCOMPARE(router.location(), QStringLiteral("/"));

        // A refresh while the status is Checking keeps the splash.
        router.refresh(); // still checking: the splash stays
        QCOMPARE(router.location(), QStringLiteral("/"));

        status = AuthStatus::Unauthenticated;
        router.refresh();
        // Each redirect leaves a single page, not the splash below it.
        QCOMPARE(router.stackLocations(), QStringList{"/onboarding"});

        status = AuthStatus::Authenticated;
        router.refresh();
        QCOMPARE(router.stackLocations(), QStringList{"/dashboard"});
    }

    void signOutOnADetailPageGoesToOnboarding()
    {
        AuthStatus status = AuthStatus::Authenticated;
        Router router([&] { return status; });
        router.go(QStringLiteral("/documents"));
        router.push(QStringLiteral("/quotations/q1"));
        router.push(QStringLiteral("/quotations/q1/pdf"));
        QCOMPARE(router.depth(), 3);

        status = AuthStatus::Unauthenticated;
        router.refresh();
        // Signing out replaces a three-page stack with the single onboarding page.
        QCOMPARE(router.stackLocations(), QStringList{"/onboarding"});
    }

    void businessChangeDoesNotMove()
    {
        AuthStatus status = AuthStatus::Authenticated;
        Router router([&] { return status; });
        router.go(QStringLiteral("/setup"));
        QSignalSpy moved(&router, &Router::locationChanged);
        // A refresh with an unchanged status on an allowed path emits no locationChanged.
        router.refresh(); // same status, new business: the guard re-runs and stays
        QCOMPARE(moved.count(), 0);
        QCOMPARE(router.location(), QStringLiteral("/setup"));
    }

    void pushPopReplace()
    {
        AuthStatus status = AuthStatus::Authenticated;
        Router router([&] { return status; });
        router.go(QStringLiteral("/documents"));
        router.push(QStringLiteral("/quotations/new"));
        router.replace(QStringLiteral("/quotations/q7"));
        QCOMPARE(router.stackLocations(), (QStringList{"/documents", "/quotations/q7"}));
        router.pop();
        QCOMPARE(router.stackLocations(), QStringList{"/documents"});
        // Popping the only page is a no-op, and canPop reports false.
        router.pop(); // the last page stays
        QCOMPARE(router.stackLocations(), QStringList{"/documents"});
        QVERIFY(!router.canPop());
    }

    void signedOutPushIsRedirected()
    {
        AuthStatus status = AuthStatus::Unauthenticated;
        Router router([&] { return status; });
        router.go(QStringLiteral("/login"));
        router.push(QStringLiteral("/clients/abc"));
        // A signed-out push to a private path drops the whole stack for onboarding.
        QCOMPARE(router.stackLocations(), QStringList{"/onboarding"});
    }

    void tabSwitchKeepsTheShellRow()
    {
        AuthStatus status = AuthStatus::Authenticated;
        Router router([&] { return status; });
        router.go(QStringLiteral("/dashboard"));
        const auto key = router.data(router.index(0), Router::KeyRole);
        // The shell row must survive tab switches, and also a repeated tap on the selected tab.
        QSignalSpy removed(&router, &QAbstractItemModel::rowsRemoved);
        router.go(QStringLiteral("/clients"));
        router.go(QStringLiteral("/clients")); // tapping the selected tab again
        QCOMPARE(removed.count(), 0);
        // Row 0 keeps its key while its location and tab index change, so the shell is not
        // rebuilt.
        QCOMPARE(router.data(router.index(0), Router::KeyRole), key);
        QCOMPARE(router.data(router.index(0), Router::LocationRole).toString(),
                 QStringLiteral("/clients"));
        QCOMPARE(router.data(router.index(0), Router::TabIndexRole).toInt(), 2);
        QVERIFY(router.showsShell());
        router.push(QStringLiteral("/clients/abc")); // a detail covers the shell
        // The shell shows only while a tab page is on top.
        QVERIFY(!router.showsShell());
    }

    void otpVerifyCarriesTheAttachedObject()
    {
        AuthStatus status = AuthStatus::Unauthenticated;
        Router router([&] { return status; });
        router.go(QStringLiteral("/login"));
        QPointer<QObject> screen = new QObject;
        // The object has no parent; the router keeps it with this page.
        router.push(QStringLiteral("/otp-verify"), screen);
        QCOMPARE(router.data(router.index(1), Router::AttachedRole).value<QObject *>(), screen.data());

        // Without an attached object the otp page resolves to the not-found screen.
        router.push(QStringLiteral("/otp-verify")); // nothing attached: a plain page
        QVERIFY(router.data(router.index(2), Router::ScreenRole)
                    .toString()
                    .endsWith(QStringLiteral("NotFoundPage.qml")));

        // The attached screen goes with its page.
        router.pop();
        router.pop();
        // Polls instead of checking at once, since the object may be destroyed only once control
        // returns to the event loop.
        QTRY_VERIFY(screen.isNull());
    }

    void unknownLocationShowsNotFound()
    {
        AuthStatus status = AuthStatus::Unauthenticated;
        Router router([&] { return status; });
        // The guard allows this public path signed out, but no route matches it, so the notFound
        // route fills in.
        router.go(QStringLiteral("/forgot-password/extra"));
        QCOMPARE(router.data(router.index(0), Router::RouteNameRole).toString(),
                 QStringLiteral("notFound"));
    }
};

// No GUI application is needed; the router is exercised purely as a model.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"

/*
 * Starts the whole program offscreen against a real test server and checks where the router lands
 * after the splash. The cases cover no stored session, valid tokens, rejected tokens and an
 * unknown location. Every test starts from an empty list of QML warnings and fails in cleanup if
 * any were logged.
 */
#include "app/router/router.h"
#include "app/talloraapp.h"
#include "core/network/networkproviders.h"
#include "core/storage/securestorage.h"
#include "features/auth/data/authcontroller.h"
#include "features/auth/data/authrepository.h"
#include "core/storage/keystore.h"
#include "support/quickfind.h"
#include "support/realserver.h"
#include "support/taskprobe.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace tallora;
using tallora::test::findShownItem;
using tallora::test::RealServer;

namespace {

QStringList g_qmlWarnings;

void recordQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only non-debug messages naming a qrc:/ source count as failures; every message is still
    // printed to stderr.
    if (type != QtDebugMsg && message.contains(QStringLiteral("qrc:/")))
        g_qmlWarnings << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Wraps the storage write in a task with a value, so a test can wait for it and check that it
// finished.
QCoro::Task<bool> save(std::shared_ptr<SecureStorage> storage, QString access, QString refresh)
{
    co_await storage->saveSession(access, refresh);
    co_return true;
}

// Runs a real sign-up, using the code the server last issued for the address.
QCoro::Task<bool> signUp(std::shared_ptr<AuthController> controller, const RealServer *server,
                         QString email)
{
    co_await controller->requestOtp(QStringLiteral("Sharma Interiors"), email,
                                    QStringLiteral("Ravi Sharma"), QStringLiteral("signup"));
    co_await controller->verifyOtp(server->latestCode(email), email, QStringLiteral("signup"));
    co_return true;
}

} // namespace

// The whole program started offscreen against the real service: what the guard shows after
// the splash for each kind of stored session.
class TestAppStart : public QObject
{
    Q_OBJECT

    RealServer m_server;

    // Each app talks to the test server through the --api-base argument.
    std::unique_ptr<TalloraApp> makeApp()
    {
        return std::make_unique<TalloraApp>(
            QStringList{QStringLiteral("tallora"), QStringLiteral("--api-base"), m_server.apiBase()});
    }

private slots:
    void initTestCase()
    {
        // Installed before the server starts, so its messages are recorded and echoed too.
        qInstallMessageHandler(recordQmlWarnings);
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void init() { g_qmlWarnings.clear(); }

    void cleanup() { QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join('\n'))); }

    void withoutSessionTheSplashLeadsToOnboarding()
    {
        auto app = makeApp();
        QVERIFY(app->start());
        // Right after start the splash is shown; the redirect comes only once the session check
        // ends.
        QCOMPARE(app->router()->location(), QStringLiteral("/"));
        QVERIFY(app->window());
        QCOMPARE(app->window()->width(), 440);
        QTRY_COMPARE(app->router()->location(), QStringLiteral("/onboarding"));
        QCOMPARE(app->router()->depth(), 1);
    }

    void withValidSessionTheSplashLeadsToTheDashboard()
    {
        // Sign a business up with its own client session to get real tokens.
        auto keys = std::make_shared<MemoryKeyStore>();
        auto storage = std::make_shared<SecureStorage>(keys);
        // Sets the base URL through a static call, so the separate client below uses the test
        // server.
        ApiEndpoints::setBaseUrl(m_server.apiBase());
        auto client = ApiClient::createConfigured(storage, [] {});
        auto controller = std::make_shared<AuthController>(
            std::make_shared<AuthRepository>(client, storage));
        auto signedUp = tallora::test::run(
            signUp(controller, &m_server, QStringLiteral("start@example.com")));
        QVERIFY(signedUp->value);
        const auto access = *tallora::test::run(storage->accessToken())->value;
        const auto refresh = *tallora::test::run(storage->refreshToken())->value;

        auto app = makeApp();
        // The app's own storage is seeded before start, so its session check finds these tokens.
        auto appStorage = app->container().read(secureStorageProvider);
        QVERIFY(tallora::test::run(save(appStorage, *access, *refresh))->value);
        QVERIFY(app->start());
        QTRY_COMPARE(app->router()->location(), QStringLiteral("/dashboard"));
        // The shell with its tab bar is shown, Home selected.
        QTRY_VERIFY(findShownItem(app->window(), QStringLiteral("tab_dashboard")));
        QVERIFY(findShownItem(app->window(), QStringLiteral("tab_settings")));

        // Tab taps go through the router and keep the shell.
        app->router()->go(QStringLiteral("/clients"));
        QCOMPARE(app->router()->depth(), 1);
        QVERIFY(findShownItem(app->window(), QStringLiteral("tab_clients")));
    }

    void withRejectedSessionTheSplashLeadsToOnboarding()
    {
        auto app = makeApp();
        auto appStorage = app->container().read(secureStorageProvider);
        // Tokens the server rejects are expected to be wiped and to count one session expiry.
        QVERIFY(tallora::test::run(save(appStorage, QStringLiteral("old"), QStringLiteral("old")))->value);
        QVERIFY(app->start());
        QTRY_COMPARE(app->router()->location(), QStringLiteral("/onboarding"));
        QVERIFY(!tallora::test::run(appStorage->accessToken())->value->has_value());
        QCOMPARE(app->container().read(sessionExpiredProvider), 1);
    }

    void unknownLocationShowsTheNotFoundPage()
    {
        auto app = makeApp();
        QVERIFY(app->start());
        QTRY_COMPARE(app->router()->location(), QStringLiteral("/onboarding"));
        // This path shares the public forgot-password prefix, so the guard leaves it alone while
        // no route matches it.
        app->router()->push(QStringLiteral("/forgot-password/nothing-here"));
        QTRY_VERIFY(findShownItem(app->window(), QStringLiteral("notFoundHome")));
    }
};

// QTEST_MAIN builds a QGuiApplication here, because the test includes Qt GUI headers, and the
// program needs one for its window.
QTEST_MAIN(TestAppStart)
#include "tst_appstart.moc"

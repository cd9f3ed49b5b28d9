/*
 * Drives the sign-in controller end to end and checks what it leaves behind. Each test builds a
 * Session that wires a key store, secure storage, an API client, the auth and business
 * repositories and the controller, then runs controller coroutines to completion with finish and
 * checks the status, the stored tokens and how often the client reported an expired session. Most
 * tests talk to one real service started in initTestCase, where signUp requests a sign-up code,
 * reads it back from the server and verifies it. Two tests use a closed port or a scripted HTTP
 * peer instead, to cover an unreachable service and the exact request bodies. Sessions share
 * nothing unless a key store is passed in, so a second Session over the same keys behaves like a
 * restart of the app.
 */
#include "core/network/apiclient.h"
#include "core/network/apiendpoints.h"
#include "core/storage/keystore.h"
#include "core/storage/securestorage.h"
#include "features/auth/data/authcontroller.h"
#include "features/auth/data/authrepository.h"
#include "features/auth/data/businessrepository.h"
#include "support/realserver.h"
#include "support/scriptedhttpserver.h"
#include "support/taskprobe.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace tallora;
using tallora::test::RealServer;
using tallora::test::ScriptedHttpServer;
using tallora::test::ScriptedReply;

namespace {

// Turns a value-less task into one that yields true, so void tasks can go through the same
// tallora::test::run path as tasks that return something.
QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Runs a task to its end and returns its probe.
template<typename T>
auto finish(QCoro::Task<T> task)
{
    // Chosen at compile time: for Task<> the task is wrapped by done and the probe holds a bool,
    // otherwise it holds the task's own result type; the other branch is discarded, so the two
    // different return types do not clash under auto.
    if constexpr (std::is_void_v<T>)
        return tallora::test::run(done(std::move(task)));
    else
        return tallora::test::run(std::move(task));
}

// One client-side session against a service: key store, client, repositories, controller.
struct Session
{
    explicit Session(const QString &apiBase, std::shared_ptr<KeyStore> store = nullptr)
    {
        // setBaseUrl is a static call, so each new Session points every client in the process at
        // its address.
        ApiEndpoints::setBaseUrl(apiBase);
        // A store passed in is shared through the same shared_ptr, so two sessions see the same
        // tokens; without one, a fresh in-memory store starts empty.
        keys = store ? store : std::make_shared<MemoryKeyStore>();
        storage = std::make_shared<SecureStorage>(keys);
        // The expiry callback counts the event and then signs the controller out; it reaches
        // controller through this, and controller is only assigned at the end of the constructor.
        client = ApiClient::createConfigured(storage, [this] {
            ++expiredCount;
            controller->sessionExpired();
        });
        auth = std::make_shared<AuthRepository>(client, storage);
        business = std::make_shared<BusinessRepository>(client);
        controller = std::make_unique<AuthController>(auth);
    }

    // Reads a key straight from the key store, below SecureStorage; tests expect an empty optional
    // for a key that sign-out has cleared.
    std::optional<QString> stored(const QString &key)
    {
        return *finish(keys->read(key))->value;
    }

    std::shared_ptr<KeyStore> keys;
    std::shared_ptr<SecureStorage> storage;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<AuthRepository> auth;
    std::shared_ptr<BusinessRepository> business;
    std::unique_ptr<AuthController> controller;
    int expiredCount = 0;
};

// Runs restore to completion and reports the status it settled on; before that the controller
// reports Checking.
AuthStatus restored(Session &s)
{
    finish(s.controller->restore());
    return s.controller->status();
}

} // namespace

// One real service serves the whole class; each test signs up with its own email address (owner1
// to owner5) so accounts made by earlier tests do not get in the way.
class TestAuthController : public QObject
{
    Q_OBJECT

    RealServer m_server;

    // Signs up a new business through the real service and returns the session.
    std::unique_ptr<Session> signUp(const QString &email, const QString &businessName)
    {
        // Returns null if either the code request or the verification fails, so callers can
        // QVERIFY the result; the code is the latest one the server issued to that email.
        auto s = std::make_unique<Session>(m_server.apiBase());
        auto request = finish(s->controller->requestOtp(businessName, email,
                                                        QStringLiteral("Asha Rao"),
                                                        QStringLiteral("signup")));
        if (request->error)
            return nullptr;
        const QString code = m_server.latestCode(email);
        auto verify = finish(s->controller->verifyOtp(code, email, QStringLiteral("signup")));
        if (verify->error)
            return nullptr;
        return s;
    }

private slots:
    void initTestCase()
    {
        // A failure here stops every test in the class, with the server's own error text as the
        // message.
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void startWithoutTokenEndsSignedOut()
    {
        Session s(m_server.apiBase());
        QCOMPARE(s.controller->status(), AuthStatus::Checking);
        QCOMPARE(restored(s), AuthStatus::Unauthenticated);
    }

    void signUpThenRestoreFromTheStoredSession()
    {
        auto first = signUp(QStringLiteral("owner1@example.com"), QStringLiteral("Dovira Interiors"));
        QVERIFY(first);
        QCOMPARE(first->controller->status(), AuthStatus::Authenticated);
        QCOMPARE(first->controller->state().business->name(), QStringLiteral("Dovira Interiors"));
        QCOMPARE(first->controller->state().business->currency(), QStringLiteral("INR"));
        QVERIFY(first->stored(SecureStorage::accessTokenKey));
        QVERIFY(first->stored(SecureStorage::refreshTokenKey));

        // A new start with the same key store goes straight to the signed-in state.
        Session second(m_server.apiBase(), first->keys);
        QCOMPARE(restored(second), AuthStatus::Authenticated);
        QCOMPARE(second.controller->state().user->email, QStringLiteral("owner1@example.com"));
    }

    void rejectedStoredSessionSignsOutAndClearsTokens()
    {
        Session s(m_server.apiBase());
        // Both tokens are garbage, so the service rejects them: the expiry callback must fire
        // exactly once and both keys must be gone afterwards.
        finish(s.storage->saveSession(QStringLiteral("not-a-token"), QStringLiteral("nor-this")));
        QCOMPARE(restored(s), AuthStatus::Unauthenticated);
        QVERIFY(!s.stored(SecureStorage::accessTokenKey));
        QVERIFY(!s.stored(SecureStorage::refreshTokenKey));
        QCOMPARE(s.expiredCount, 1);
    }

    void noConnectionKeepsTokens()
    {
        QTcpServer closed; // a port nobody listens on any more
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // The port was open a moment ago and is now closed, so requests fail to connect instead of
        // being rejected; the session still ends signed out, but the tokens stay and no expiry is
        // reported.
        Session s(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
        finish(s.storage->saveSession(QStringLiteral("a"), QStringLiteral("r")));
        QCOMPARE(restored(s), AuthStatus::Unauthenticated);
        QCOMPARE(s.stored(SecureStorage::accessTokenKey), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(s.expiredCount, 0);
    }

    void loginForUnknownEmailSaysAccountNotFound()
    {
        Session s(m_server.apiBase());
        auto probe = finish(s.controller->requestOtp(std::nullopt, QStringLiteral("nobody@example.com"),
                                                     std::nullopt, QStringLiteral("login")));
        // The failure must be an AppException that carries the service's own error code.
        const auto error = probe->errorAs<AppException>();
        QVERIFY(error);
        QCOMPARE(error->code(), std::optional<QString>(QStringLiteral("ACCOUNT_NOT_FOUND")));
    }

    void wrongCodeLeavesStateAndTokensAlone()
    {
        auto owner = signUp(QStringLiteral("owner2@example.com"), QStringLiteral("Rao Builders"));
        QVERIFY(owner);
        // A second session on an empty store acts as a different device logging in to the account
        // owner2 created.
        Session s(m_server.apiBase());
        finish(s.controller->restore());
        finish(s.controller->requestOtp(std::nullopt, QStringLiteral("owner2@example.com"),
                                        std::nullopt, QStringLiteral("login")));
        const QString code = m_server.latestCode(QStringLiteral("owner2@example.com"));
        // Picks a code that cannot match the real one: 000000 unless the real code is 000000, in
        // which case 111111. For example, a real code of 482913 gives 000000.
        const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
        auto probe = finish(s.controller->verifyOtp(wrong, QStringLiteral("owner2@example.com"),
                                                    QStringLiteral("login")));
        QVERIFY(probe->errorAs<AppException>());
        QCOMPARE(s.controller->status(), AuthStatus::Unauthenticated);
        QVERIFY(!s.stored(SecureStorage::accessTokenKey));

        // The right code still works afterwards, through log-in mode.
        auto ok = finish(s.controller->verifyOtp(code, QStringLiteral("owner2@example.com"),
                                                 QStringLiteral("login")));
        QVERIFY(!ok->error);
        QCOMPARE(s.controller->status(), AuthStatus::Authenticated);
        QCOMPARE(s.controller->state().business->name(), QStringLiteral("Rao Builders"));
    }

    void profileSaveReplacesTheBusinessAndNotifies()
    {
        auto s = signUp(QStringLiteral("owner3@example.com"), QStringLiteral("Kiran Electricals"));
        QVERIFY(s);
        Business::Changes changes;
        changes.phone = QStringLiteral("+91 98765 43210");
        changes.city = QStringLiteral("Pune");
        const Business edited = s->controller->state().business->copyWith(changes);
        // The save goes through BusinessRepository, which does not tell the controller; the spy is
        // created afterwards, so the single stateChanged it sees comes from updateBusiness alone.
        auto saved = finish(s->business->update(edited));
        QVERIFY(saved->value);
        QCOMPARE(saved->value->phone(), changes.phone);

        QSignalSpy spy(s->controller.get(), &AuthController::stateChanged);
        s->controller->updateBusiness(*saved->value);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(s->controller->state().business->city(), changes.city);
        QCOMPARE(s->controller->status(), AuthStatus::Authenticated);
    }

    void logoutRevokesTheSession()
    {
        auto s = signUp(QStringLiteral("owner4@example.com"), QStringLiteral("Mehta Decor"));
        QVERIFY(s);
        // Read before logout, because logout clears the stored tokens.
        const auto refresh = s->stored(SecureStorage::refreshTokenKey);
        finish(s->controller->logout());
        QCOMPARE(s->controller->status(), AuthStatus::Unauthenticated);
        QVERIFY(!s->stored(SecureStorage::accessTokenKey));

        // The service no longer accepts the old refresh token.
        Session other(m_server.apiBase());
        // An unusable access token paired with the revoked refresh token; restore must end signed
        // out because the service accepts neither.
        finish(other.storage->saveSession(QStringLiteral("expired"), *refresh));
        QCOMPARE(restored(other), AuthStatus::Unauthenticated);
    }

    void requestBodiesAndLogoutWithoutToken()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        // The peer answers both paths with an empty JSON object and records each request, so the
        // bodies can be inspected afterwards.
        peer.on(QStringLiteral("/api/auth/otp/request"), ScriptedReply::json(200, "{}"));
        peer.on(QStringLiteral("/api/auth/logout"), ScriptedReply::json(200, "{}"));
        Session s(peer.url(QStringLiteral("/api")));

        finish(s.controller->requestOtp(std::nullopt, QStringLiteral("a@b.co"), std::nullopt,
                                        QStringLiteral("login")));
        finish(s.controller->requestOtp(QStringLiteral("Biz"), QStringLiteral("a@b.co"),
                                        QStringLiteral("Owner"), QStringLiteral("signup")));
        const auto sent = peer.requests(QStringLiteral("/api/auth/otp/request"));
        QCOMPARE(sent.size(), 2);
        // Comparing parsed JSON ignores key order and spacing: a login body carries only email and
        // purpose, and a sign-up body adds business_name and owner_name.
        QVERIFY(nlohmann::json::parse(sent[0].body.toStdString())
                == nlohmann::json::parse(R"({"email":"a@b.co","purpose":"login"})"));
        QVERIFY(nlohmann::json::parse(sent[1].body.toStdString())
                == nlohmann::json::parse(
                    R"({"email":"a@b.co","purpose":"signup","business_name":"Biz","owner_name":"Owner"})"));

        // Nothing stored: logout asks nothing of the service and still signs out.
        finish(s.controller->logout());
        QCOMPARE(peer.count(QStringLiteral("/api/auth/logout")), 0);
        QCOMPARE(s.controller->status(), AuthStatus::Unauthenticated);
    }

    void failedRefreshSignsTheUserOut()
    {
        auto s = signUp(QStringLiteral("owner5@example.com"), QStringLiteral("Nair Studio"));
        QVERIFY(s);
        // Both tokens are revoked behind the client's back (for instance from another device).
        finish(s->storage->saveSession(QStringLiteral("stale"), QStringLiteral("stale")));
        // The spy starts only after the stale tokens are written, so it counts only what the
        // failed request causes.
        QSignalSpy spy(s->controller.get(), &AuthController::stateChanged);
        // Any authenticated request works here: with both tokens stale it fails, fires the expiry
        // callback once, and the controller signs out with exactly one stateChanged.
        auto probe = finish(s->client->get(ApiEndpoints::clients));
        QVERIFY(probe->error);
        QCOMPARE(s->expiredCount, 1);
        QCOMPARE(s->controller->status(), AuthStatus::Unauthenticated);
        QCOMPARE(spy.count(), 1);
    }
};

// No GUI is needed, but the core event loop still has to run the network coroutines.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_authcontroller.moc"

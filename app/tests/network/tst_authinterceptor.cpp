/*
 * Exercises AuthInterceptor with a scripted server and in-memory secure storage: attaching the
 * bearer token, refreshing once on a 401, replaying the request, and clearing the session when the
 * refresh fails. init() adds AuthInterceptor before ErrorInterceptor and counts each call of the
 * session-expired callback in m_expired. Concurrent cases use held replies so that the server
 * releases answers only when the test says so; this fixes the moment at which each 401, exchange
 * and repetition arrives. Stored tokens are read back through storedTokens after each scenario.
 */
#include "core/network/apiclient.h"
#include "core/network/interceptors/authinterceptor.h"
#include "core/network/interceptors/errorinterceptor.h"
#include "core/storage/securestorage.h"

#include "support/scriptedhttpserver.h"
#include "support/taskprobe.h"

#include <QtTest>

using namespace tallora;
using namespace tallora::test;
using namespace std::chrono_literals;

namespace {

// The 401 body used everywhere, so "Session expired" and UNAUTHORIZED show that the original error
// was reported.
const QByteArray expiredBody = R"({"error":{"message":"Session expired","code":"UNAUTHORIZED"}})";

QCoro::Task<QStringList> storedTokens(std::shared_ptr<SecureStorage> storage)
{
    const auto access = co_await storage->accessToken();
    const auto refresh = co_await storage->refreshToken();
    co_return QStringList{access.value_or("<none>"), refresh.value_or("<none>")};
}

} // namespace

class TestAuthInterceptor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::shared_ptr<SecureStorage> m_storage;
    std::unique_ptr<ApiClient> m_client;
    std::shared_ptr<AuthInterceptor> m_auth;
    int m_expired = 0;

    QStringList tokens() { return *run(storedTokens(m_storage))->value; }

    void saveTokens(const QString &access, const QString &refresh)
    {
        // saveSession yields no value, so .then maps completion to true, which gives the probe a
        // value to check.
        QVERIFY(run(m_storage->saveSession(access, refresh).then([] { return true; }))->value);
    }

    // Answers 200 with the path to the new token, 401 to anything else; the answers to the
    // new token are held when `holdRepeats`.
    void scriptProtected(const QString &path, bool holdRepeats = false)
    {
        m_server->on(path, [path, holdRepeats](const RecordedRequest &request) {
            if (request.header("authorization") == "Bearer new-access") {
                // Echoing the path in the body lets each repeated request show which route
                // answered it.
                auto reply = ScriptedReply::json(200, "{\"path\":\"" + path.toUtf8() + "\"}");
                reply.hold = holdRepeats;
                return reply;
            }
            return ScriptedReply::json(401, expiredBody);
        });
    }

    void scriptRefresh(const QByteArray &answer, bool hold = false)
    {
        m_server->on("/api/auth/refresh", [answer, hold](const RecordedRequest &request) {
            // Parsed without exceptions, so a malformed body becomes a discarded value and falls
            // into the 401 branch.
            const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
            // Only the "old-refresh" token is accepted; any other refresh token is rejected with
            // the expired body.
            if (!body.is_object() || body.value("refresh_token", "") != "old-refresh")
                return ScriptedReply::json(401, expiredBody);
            auto reply = ScriptedReply::json(200, answer);
            reply.hold = hold;
            return reply;
        });
    }

private Q_SLOTS:
    void init()
    {
        m_expired = 0;
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_storage = std::make_shared<SecureStorage>(std::make_shared<MemoryKeyStore>());
        // The 2000 ms time-out leaves room for held replies in the concurrent tests.
        m_client = std::make_unique<ApiClient>(m_server->url("/api"), 2000ms);
        // The interceptor gets the client so it can send the exchange and repeat requests through
        // it.
        m_auth = std::make_shared<AuthInterceptor>(m_storage, m_client.get(),
                                                   [this] { ++m_expired; });
        m_client->addInterceptor(m_auth);
        m_client->addInterceptor(std::make_shared<ErrorInterceptor>());
    }

    void cleanup()
    {
        m_client.reset();
        m_auth.reset();
        m_server.reset();
    }

    // The application's own wiring: bearer on every path but the auth set, refresh on 401.
    void configuredClientSendsBearerAndRefreshes()
    {
        // The configured client is expected to take the base URL when it is created, so the global
        // can be restored right afterwards.
        ApiEndpoints::setBaseUrl(m_server->url("/api"));
        int expired = 0;
        auto client = ApiClient::createConfigured(m_storage, [&expired] { ++expired; });
        ApiEndpoints::setBaseUrl(ApiEndpoints::defaultBaseUrl);

        saveTokens("old-access", "old-refresh");
        m_server->on("/api/auth/forgot-password", ScriptedReply::json(200, "{}"));
        m_server->on("/api/auth/otp/request", ScriptedReply::json(200, "{}"));
        QVERIFY(run(client->post("/auth/forgot-password", nlohmann::json{{"email", "a@b.c"}}))->value);
        QVERIFY(run(client->post("/auth/otp/request", nlohmann::json{{"email", "a@b.c"}}))->value);
        // forgot-password is in the auth set and goes out bare, while otp/request is not and gets
        // the stored bearer token.
        QVERIFY(!m_server->requests("/api/auth/forgot-password").value(0).hasHeader("authorization"));
        QCOMPARE(m_server->requests("/api/auth/otp/request").value(0).header("authorization"),
                 QByteArray("Bearer old-access"));

        scriptProtected("/api/auth/me");
        scriptRefresh(R"({"access_token":"new-access","refresh_token":"new-refresh"})");
        const auto me = run(guarded(client->get("/auth/me")));
        QVERIFY(me->value);
        QCOMPARE(me->value->body["path"], "/api/auth/me");
        const auto meRequests = m_server->requests("/api/auth/me");
        // Two requests: the first with the old token gets 401, and the second is replayed with the
        // refreshed token.
        QCOMPARE(meRequests.size(), 2);
        QCOMPARE(meRequests.value(0).header("authorization"), QByteArray("Bearer old-access"));
        QCOMPARE(meRequests.value(1).header("authorization"), QByteArray("Bearer new-access"));
        // The exchange goes out without the bearer token.
        const auto refresh = m_server->requests("/api/auth/refresh").value(0);
        QVERIFY(!refresh.hasHeader("authorization"));
        QCOMPARE(nlohmann::json::parse(refresh.body.toStdString()),
                 nlohmann::json({{"refresh_token", "old-refresh"}}));
        QCOMPARE(tokens(), (QStringList{"new-access", "new-refresh"}));
        QCOMPARE(expired, 0);
    }

    void noTokenNoHeader()
    {
        m_server->on("/api/auth/me", ScriptedReply::json(200, "{}"));
        QVERIFY(run(m_client->get("/auth/me"))->value);
        QVERIFY(!m_server->requests("/api/auth/me").value(0).hasHeader("authorization"));
    }

    void simultaneous401sShareOneRefresh()
    {
        saveTokens("old-access", "old-refresh");
        const QStringList paths{"/clients", "/services", "/tax-rates"};
        // Repeated requests with the new token are held, so the refresh stays in progress until
        // the test releases them.
        for (const auto &path : paths)
            scriptProtected("/api" + path, true);
        scriptRefresh(R"({"access_token":"new-access","refresh_token":"new-refresh"})");

        QList<std::shared_ptr<TaskProbe<ApiResponse>>> probes;
        for (const auto &path : paths)
            probes.append(start(guarded(m_client->get(path))));

        // The leader keeps the refresh open until its own repetition is answered, so every
        // 401 is handled while the refresh counts as in progress.
        QTRY_COMPARE(m_server->heldCount(), 3);
        // Three requests were held while only one exchange was sent, so the other 401s waited for
        // the leader's refresh.
        QCOMPARE(m_server->count("/api/auth/refresh"), 1);
        m_server->releaseHeld();
        for (const auto &probe : probes)
            QTRY_VERIFY(probe->done);

        for (int i = 0; i < paths.size(); ++i) {
            QVERIFY(probes[i]->value);
            QCOMPARE(probes[i]->value->status, 200);
            QCOMPARE(probes[i]->value->body["path"], ("/api" + paths[i]).toStdString());
            const auto requests = m_server->requests("/api" + paths[i]);
            QCOMPARE(requests.size(), 2);
            QCOMPARE(requests[1].header("authorization"), QByteArray("Bearer new-access"));
        }
        QCOMPARE(m_server->count("/api/auth/refresh"), 1);
        QCOMPARE(tokens(), (QStringList{"new-access", "new-refresh"}));
        QCOMPARE(m_expired, 0);
        // After the last request finishes, no refresh is left marked as in progress.
        QVERIFY(!m_auth->refreshInProgress());
    }

    void failedRefresh_data()
    {
        QTest::addColumn<QByteArray>("answer");

        // Each answer is rejected: a missing refresh_token, a body that is not an object, or a
        // token that is not a string.
        QTest::newRow("answer without refresh_token")
            << QByteArray(R"({"access_token":"new-access"})");
        QTest::newRow("answer not an object") << QByteArray(R"(["new-access"])");
        QTest::newRow("token not text")
            << QByteArray(R"({"access_token":"new-access","refresh_token":7})");
    }

    void failedRefresh()
    {
        QFETCH(QByteArray, answer);

        saveTokens("old-access", "old-refresh");
        const QStringList paths{"/clients", "/services", "/tax-rates"};
        for (const auto &path : paths) {
            auto reply = ScriptedReply::json(401, expiredBody);
            reply.hold = true;
            m_server->on("/api" + path, reply);
        }
        // The exchange is held as well, so the test decides when the refresh completes.
        scriptRefresh(answer, true);

        QList<std::shared_ptr<TaskProbe<ApiResponse>>> probes;
        for (const auto &path : paths)
            probes.append(start(guarded(m_client->get(path))));
        QTRY_COMPARE(m_server->heldCount(), 3);
        m_server->releaseHeld();
        // Hold the exchange until the two other requests wait for it.
        QTRY_COMPARE(m_server->heldCount(), 1);
        QTRY_COMPARE(m_auth->waitingForRefresh(), 2);
        m_server->releaseHeld();
        for (const auto &probe : probes)
            QTRY_VERIFY(probe->done);

        // Every request fails with the original 401 message and code, and none is repeated, as the
        // per-path count of 1 shows.
        for (const auto &probe : probes) {
            const auto error = probe->errorAs<AppException>();
            QVERIFY(error);
            QCOMPARE(error->message(), QString("Session expired"));
            QCOMPARE(error->code(), std::optional<QString>("UNAUTHORIZED"));
        }
        for (const auto &path : paths)
            QCOMPARE(m_server->count("/api" + path), 1);
        QCOMPARE(m_server->count("/api/auth/refresh"), 1);
        // A failed refresh clears both tokens and calls the expired callback once, not once per
        // waiting request.
        QCOMPARE(tokens(), (QStringList{"<none>", "<none>"}));
        QCOMPARE(m_expired, 1);
        QVERIFY(!m_auth->refreshInProgress());
    }

    void repeatFailingKeepsNewTokens()
    {
        saveTokens("old-access", "old-refresh");
        m_server->on("/api/quotations/q1", [](const RecordedRequest &request) {
            // The repeat with the new token gets 404, yet the reported error is still the original
            // 401, as the check below expects.
            if (request.header("authorization") == "Bearer new-access")
                return ScriptedReply::json(404, R"({"error":{"message":"Quotation not found"}})");
            return ScriptedReply::json(401, expiredBody);
        });
        scriptRefresh(R"({"access_token":"new-access","refresh_token":"new-refresh"})");

        const auto probe = run(guarded(m_client->get(ApiEndpoints::quotation("q1"))));
        const auto error = probe->errorAs<AppException>();
        QVERIFY(error);
        QCOMPARE(error->message(), QString("Session expired"));
        QCOMPARE(m_server->count("/api/quotations/q1"), 2);
        // The new tokens stay stored and the session is not expired, even though the repeat
        // failed.
        QCOMPARE(tokens(), (QStringList{"new-access", "new-refresh"}));
        QCOMPARE(m_expired, 0);
    }

    void noRefreshFor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QTest::newRow("403") << "/clients" << 403 << "Not allowed";
        QTest::newRow("500") << "/clients" << 500 << "Server error";
        // A 401 on an auth path such as login is reported as it is, without a refresh.
        QTest::newRow("401 on an auth path") << "/auth/login" << 401 << "Wrong code";
    }

    void noRefreshFor()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, message);

        saveTokens("old-access", "old-refresh");
        scriptRefresh(R"({"access_token":"new-access","refresh_token":"new-refresh"})");
        m_server->on("/api" + path,
                     ScriptedReply::json(status, "{\"error\":{\"message\":\"" + message.toUtf8() + "\"}}"));
        const auto probe = run(guarded(m_client->post(path)));
        const auto error = probe->errorAs<AppException>();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QCOMPARE(m_server->count("/api/auth/refresh"), 0);
        QCOMPARE(m_server->count("/api" + path), 1);
        QCOMPARE(tokens(), (QStringList{"old-access", "old-refresh"}));
    }

    // A rejected exchange fails the refresh; each later 401 tries again, finds no refresh
    // token and sends no exchange.
    void rejectedExchangeAndLaterRefreshes()
    {
        // The stored refresh token is not the one scriptRefresh accepts, so the exchange is
        // rejected.
        saveTokens("old-access", "stale-refresh");
        m_server->on("/api/clients", ScriptedReply::json(401, expiredBody));
        scriptRefresh(R"({"access_token":"new-access","refresh_token":"new-refresh"})");

        const auto first = run(guarded(m_client->get("/clients")));
        QCOMPARE(first->errorAs<AppException>()->message(), QString("Session expired"));
        QCOMPARE(m_server->count("/api/auth/refresh"), 1);
        QCOMPARE(tokens(), (QStringList{"<none>", "<none>"}));
        QCOMPARE(m_expired, 1);

        const auto second = run(guarded(m_client->get("/clients")));
        QVERIFY(second->errorAs<AppException>());
        // With the tokens cleared, the second request goes out without a header, and no exchange
        // is sent, yet the expired callback fires again.
        QVERIFY(!m_server->requests("/api/clients").last().hasHeader("authorization"));
        QCOMPARE(m_server->count("/api/auth/refresh"), 1);
        QCOMPARE(m_expired, 2);
    }

    void retryMarksAndReplacesToken()
    {
        saveTokens("stored-access", "old-refresh");
        m_server->on("/api/support", ScriptedReply::json(401, expiredBody));
        RequestOptions options;
        options.method = "POST";
        options.path = "/support";
        // The stale header in the options is replaced by the stored token when the request is
        // repeated.
        options.headers.insert("Authorization", "Bearer stale");
        // A repetition that gets 401 again is not refreshed a second time.
        const auto probe = run(m_auth->retry(options));
        const auto failure = probe->errorAs<HttpFailure>();
        QVERIFY(failure);
        // retry marks the repeated request as retried in its extras, so its own 401 gets no second
        // refresh.
        QVERIFY(failure->options().extras.value("retried").toBool());
        QCOMPARE(m_server->count("/api/auth/refresh"), 0);
        QCOMPARE(m_server->requests("/api/support").value(0).header("authorization"),
                 QByteArray("Bearer stored-access"));
    }
};

QTEST_GUILESS_MAIN(TestAuthInterceptor)
#include "tst_authinterceptor.moc"

/*
 * Exercises ApiClient against a scripted local HTTP server: how error bodies and connection faults
 * become user-facing messages, which failures count as a connect time-out, how bodies, queries,
 * ids and uploads go out on the wire, the order of interceptor hooks, and what guarded() passes
 * through. Each test function gets a fresh server and a client with a 300 ms time-out from init().
 * Coroutine results are driven to completion by run(), and TaskProbe exposes the value or the
 * thrown error. Most tests add ErrorInterceptor through makeClient, so failures carry an
 * AppException cause with the mapped message.
 */
#include "core/network/apiclient.h"
#include "core/network/interceptors/errorinterceptor.h"

#include "support/scriptedhttpserver.h"
#include "support/taskprobe.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tallora;
using namespace tallora::test;
using namespace std::chrono_literals;

namespace {

// A loopback listener whose accept queue is full and never drained: the kernel drops
// further SYNs, so a new connection stays unestablished.
class UnacceptingPeer
{
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back; if
    // bind or listen fails, m_port stays 0 and the test rejects the peer.
    UnacceptingPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The fillers are non-blocking, so each connect returns at once and only occupies the
        // zero-length accept queue without waiting for a handshake.
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
            m_fillers.append(filler);
        }
    }
    // Fillers are closed before the listener; the peer must outlive the request so the queue stays
    // full while the client connects.
    ~UnacceptingPeer()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

// Records the order in which the chain calls it; optionally resolves failures.
class RecordingInterceptor : public Interceptor
{
public:
    RecordingInterceptor(QString name, QStringList *log, bool resolves = false)
        : m_name(std::move(name)), m_log(log), m_resolves(resolves)
    {}

    QCoro::Task<RequestOptions> onRequest(RequestOptions options) override
    {
        m_log->append(m_name + ":request");
        // Appends this hook's name to any value a previous hook set, so two hooks A then B leave
        // "AB" on the wire and the header records their order.
        options.headers.insert("X-Chain", options.headers.value("X-Chain") + m_name);
        co_return options;
    }

    QCoro::Task<ErrorResult> onError(HttpFailure failure) override
    {
        m_log->append(m_name + ":error");
        // A resolving hook turns the failure into a success with status 299, which no real reply
        // in these tests uses, so the test can tell it apart.
        if (m_resolves) {
            ApiResponse response;
            response.status = 299;
            co_return ErrorResult(response);
        }
        co_return ErrorResult(std::move(failure));
    }

private:
    QString m_name;
    QStringList *m_log;
    bool m_resolves;
};

// The co_return makes this a coroutine, so the failure is thrown inside the task and reaches
// whoever awaits it, not the caller of failWith.
QCoro::Task<ApiResponse> failWith(HttpFailure failure)
{
    throw failure;
    co_return ApiResponse{};
}

QCoro::Task<ApiResponse> failWithOther()
{
    throw std::runtime_error("reader failed");
    co_return ApiResponse{};
}

} // namespace

class TestApiClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ApiClient> m_client;

    // Adds ErrorInterceptor so that every HttpFailure gets an AppException cause holding the user
    // message that the tests compare.
    std::unique_ptr<ApiClient> makeClient(const QString &base, std::chrono::milliseconds timeout)
    {
        auto client = std::make_unique<ApiClient>(base, timeout);
        client->addInterceptor(std::make_shared<ErrorInterceptor>());
        return client;
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so scripted routes and recorded requests
    // never leak between cases.
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_client = makeClient(m_server->url("/api"), 300ms);
    }

    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    // A null code column means the error must have no code at all; an empty string would not mean
    // the same thing here.
    void errorMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code"); // null: no code

        const QString general = "Something went wrong. Please try again.";
        const QByteArray json = "application/json";
        // The service lists "zip" before "email", while sorted keys would put "email" first, so
        // getting the zip message shows that the service's field order is kept.
        QTest::newRow("validation: first field in the service's order")
            << 422 << json
            << QByteArray(R"({"error":{"message":"Check the form","code":"VALIDATION_ERROR",)"
                          R"("fields":{"zip":"Zip code is invalid","email":"E-mail is taken"}}})")
            << "Zip code is invalid" << "VALIDATION_ERROR";
        QTest::newRow("validation: empty fields")
            << 422 << json
            << QByteArray(R"({"error":{"message":"Check the form","code":"VALIDATION_ERROR","fields":{}}})")
            << "Check the form" << "VALIDATION_ERROR";
        QTest::newRow("validation: no fields")
            << 422 << json
            << QByteArray(R"({"error":{"message":"Check the form","code":"VALIDATION_ERROR"}})")
            << "Check the form" << "VALIDATION_ERROR";
        // A field message that is not a string is expected as its compact JSON text rather than
        // being dropped.
        QTest::newRow("validation: field message not text")
            << 422 << json
            << QByteArray(R"({"error":{"code":"VALIDATION_ERROR","fields":{"qty":["too big"]}}})")
            << R"(["too big"])" << "VALIDATION_ERROR";
        // Field messages are used only with the VALIDATION_ERROR code; for other codes the
        // top-level message wins.
        QTest::newRow("fields ignored without validation code")
            << 400 << json
            << QByteArray(R"({"error":{"message":"Bad request","code":"BAD","fields":{"a":"b"}}})")
            << "Bad request" << "BAD";
        QTest::newRow("account not found")
            << 404 << json
            << QByteArray(R"({"error":{"message":"No account with this e-mail","code":"ACCOUNT_NOT_FOUND"}})")
            << "No account with this e-mail" << "ACCOUNT_NOT_FOUND";
        // Without a message the general text is shown, but the code is still kept.
        QTest::newRow("code without message")
            << 429 << json << QByteArray(R"({"error":{"code":"RATE_LIMITED"}})") << general
            << "RATE_LIMITED";
        QTest::newRow("message not text")
            << 400 << json << QByteArray(R"({"error":{"message":42}})") << general << QString();
        // A non-JSON body gives the general text and no code, whatever its status or HTML content.
        QTest::newRow("500 with an HTML page")
            << 500 << QByteArray("text/html")
            << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << general
            << QString();
        QTest::newRow("error not an object")
            << 400 << json << QByteArray(R"({"error":"boom"})") << general << QString();
        QTest::newRow("body not an object")
            << 400 << json << QByteArray(R"(["error"])") << general << QString();
        QTest::newRow("no body") << 503 << json << QByteArray() << general << QString();
    }

    // guarded() turns the failed request into an AppException, so the probe holds that error and
    // never a response value.
    void errorMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);

        m_server->on("/api/clients", ScriptedReply::text(status, body, contentType));
        const auto probe = run(guarded(m_client->get("/clients")));
        QVERIFY(probe->done);
        const auto error = probe->errorAs<AppException>();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->code().has_value(), !code.isNull());
        if (!code.isNull())
            QCOMPARE(*error->code(), code);
    }

    // The kind is stored as int because QTest data columns need a registered type.
    void connectionFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");

        const QString unreachable = "Could not reach the server. Check your connection.";
        QTest::newRow("connection refused")
            << "refused" << int(HttpFailure::Kind::ConnectionError) << unreachable;
        QTest::newRow("host not found")
            << "unknown host" << int(HttpFailure::Kind::ConnectionError) << unreachable;
        QTest::newRow("no connection within the connect time-out")
            << "unaccepted" << int(HttpFailure::Kind::ConnectTimeout) << unreachable;
        QTest::newRow("connection dropped without answer")
            << "dropped" << int(HttpFailure::Kind::Other)
            << "Something went wrong. Please try again.";
    }

    void connectionFailures()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        QFETCH(QString, message);

        std::unique_ptr<UnacceptingPeer> peer;
        QString base;
        // The QTcpServer is destroyed when this block ends, which frees its port, so the later
        // connection to it is refused.
        if (fault == "refused") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            base = QString("http://127.0.0.1:%1/api").arg(closed.serverPort());
        } else if (fault == "unknown host") {
            // The ".invalid" top-level name is reserved and never resolves, which makes a reliable
            // DNS failure.
            base = "http://tallora-no-such-host.invalid/api";
        } else if (fault == "unaccepted") {
            // Held in a unique_ptr declared outside the branches so the full queue lasts until
            // after the request.
            peer = std::make_unique<UnacceptingPeer>();
            QVERIFY(peer->port() != 0);
            base = QString("http://127.0.0.1:%1/api").arg(peer->port());
        } else {
            // A route marked drop closes the connection without any HTTP answer.
            ScriptedReply drop;
            drop.drop = true;
            m_server->on("/api/me", drop);
            base = m_server->url("/api");
        }

        auto client = makeClient(base, 300ms);
        // Not wrapped in guarded(), so the probe keeps the raw HttpFailure whose kind, response
        // and cause are checked.
        const auto probe = run(client->get("/me"));
        QVERIFY(probe->done);
        const auto failure = probe->errorAs<HttpFailure>();
        QVERIFY(failure);
        QCOMPARE(int(failure->kind()), kind);
        // Each fault occurs before any answer, so there is no response, and the mapped cause has a
        // message but never a code.
        QVERIFY(!failure->response());
        QVERIFY(failure->cause());
        QCOMPARE(failure->cause()->message(), message);
        QVERIFY(!failure->cause()->code());
    }

    // Only the connection is bounded: a slow answer on an open connection is waited for.
    void slowAnswerIsNotATimeout()
    {
        // The 900 ms delay is three times the 300 ms client time-out, yet the request must still
        // succeed.
        auto reply = ScriptedReply::json(200, R"({"ok":true})");
        reply.delayMs = 900;
        m_server->on("/api/dashboard/stats", reply);
        const auto probe = run(m_client->get("/dashboard/stats"));
        QVERIFY(probe->value);
        QCOMPARE(probe->value->status, 200);
        QCOMPARE(probe->value->body["ok"], true);
    }

    void jsonBodiesKeepNumberKinds()
    {
        // The reply's 18.0 must still parse as a float and its 18 as an integer.
        m_server->on("/api/tax-rates", ScriptedReply::json(201, R"({"rate":18.0,"count":18})"));
        nlohmann::json body = nlohmann::json::object();
        body["rate"] = 12.5;
        body["whole"] = 18.0;
        body["count"] = 3;
        const auto probe = run(m_client->post("/tax-rates", body));
        QVERIFY(probe->value);
        QCOMPARE(probe->value->status, 201);
        QVERIFY(probe->value->body["rate"].is_number_float());
        QVERIFY(probe->value->body["count"].is_number_integer());

        const auto request = m_server->requests("/api/tax-rates").value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // The sent body is parsed again so the test checks the JSON kinds on the wire: 18.0 must
        // be dumped as "18.0", not "18".
        const auto sent = nlohmann::json::parse(request.body.toStdString());
        QVERIFY(sent["whole"].is_number_float());
        QCOMPARE(sent["whole"].dump(), std::string("18.0"));
        QVERIFY(sent["count"].is_number_integer());
    }

    void methodsAndQuery()
    {
        m_server->on("/api/clients", ScriptedReply::json(200, R"({"data":[]})"));
        m_server->on("/api/quotations/q1/status", ScriptedReply::json(200, R"({})"));
        m_server->on("/api/services/s1", ScriptedReply::text(204, ""));

        // The search value holds &, =, +, a space and a non-ASCII letter, so it only comes back
        // intact if each is percent-encoded.
        QVERIFY(run(m_client->get("/clients", {{"search", "a&b=c+d é"}, {"limit", "100"}}))->value);
        QVERIFY(run(m_client->patch("/quotations/q1/status", nlohmann::json{{"status", "sent"}}))
                    ->value);
        // A 204 answer with an empty body must give a null JSON body, not a parse failure.
        const auto deleted = run(m_client->del("/services/s1"));
        QVERIFY(deleted->value);
        QCOMPARE(deleted->value->status, 204);
        QVERIFY(deleted->value->body.is_null());

        const auto list = m_server->requests("/api/clients").value(0);
        QCOMPARE(list.method, QByteArray("GET"));
        // Reading the raw query as Latin-1 is enough because a percent-encoded query holds only
        // ASCII bytes; FullyDecoded restores the original text.
        const QUrlQuery query(QString::fromLatin1(list.query));
        QCOMPARE(query.queryItemValue("search", QUrl::FullyDecoded), QString("a&b=c+d é"));
        QCOMPARE(query.queryItemValue("limit"), QString("100"));
        QCOMPARE(m_server->requests("/api/quotations/q1/status").value(0).method,
                 QByteArray("PATCH"));
        QCOMPARE(m_server->requests("/api/services/s1").value(0).method, QByteArray("DELETE"));
    }

    // An id that looks like path syntax reaches the service as one segment.
    void idsStayInTheirSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");

        QTest::newRow("plain") << "c-1" << QByteArray("/api/clients/c-1");
        QTest::newRow("slashes") << "../business" << QByteArray("/api/clients/..%2Fbusiness");
        QTest::newRow("query") << "1?x=2" << QByteArray("/api/clients/1%3Fx%3D2");
    }

    void idsStayInTheirSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        const auto probe = run(m_client->get(ApiEndpoints::client(id)));
        QVERIFY(probe->done);
        // Exactly one request shows that the id did not produce a second path or query; the raw
        // target is compared before any decoding by the server.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().value(0).target, target);
    }

    // "." and ".." cannot be sent as a segment at all: such a request is refused unsent.
    void relativeSegmentsAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        // These include builder outputs, whose dot ids appear encoded as %2E; the client is
        // expected to refuse them all the same.
        QTest::newRow("dot dot id") << ApiEndpoints::clientDocuments("..");
        QTest::newRow("dot id") << ApiEndpoints::invoice(".");
        QTest::newRow("written plainly") << QString("/clients/../business");
    }

    void relativeSegmentsAreRefused()
    {
        QFETCH(QString, path);
        // The zero request count below shows that the refusal happens before anything is sent.
        const auto probe = run(guarded(m_client->get(path)));
        const auto error = probe->errorAs<AppException>();
        QVERIFY(error);
        QCOMPARE(error->message(), QString("Something went wrong. Please try again."));
        QCOMPARE(m_server->requests().size(), 0);
    }

    void multipartUpload()
    {
        m_server->on("/api/business/logo", ScriptedReply::json(200, R"({"logo_url":"/u/l.png"})"));
        // The explicit size of 24 covers every byte of the literal; the body must contain these
        // bytes unchanged.
        const QByteArray png("\x89PNG\r\n\x1a\nfake-image-bytes", 24);
        // The upload part is given as form field name, file name, bytes and content type.
        const auto probe = run(m_client->upload("/business/logo", {"file", "logo.png", png, "image/png"}));
        QVERIFY(probe->value);

        const auto request = m_server->requests("/api/business/logo").value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary="));
        QVERIFY(request.body.contains(R"(Content-Disposition: form-data; name="file"; filename="logo.png")"));
        QVERIFY(request.body.contains("Content-Type: image/png"));
        QVERIFY(request.body.contains(png));
    }

    void hooksRunInOrder()
    {
        QStringList log;
        // A client built without ErrorInterceptor, so the failure stays a plain HttpFailure and
        // only the recording hooks run.
        ApiClient client(m_server->url("/api"), 300ms);
        client.addInterceptor(std::make_shared<RecordingInterceptor>("A", &log));
        client.addInterceptor(std::make_shared<RecordingInterceptor>("B", &log));
        m_server->on("/api/support", ScriptedReply::json(500, "{}"));
        const auto failed = run(client.post("/support"));
        QVERIFY(failed->errorAs<HttpFailure>());
        // Request hooks and error hooks both run in the order the hooks were added.
        QCOMPARE(log, (QStringList{"A:request", "B:request", "A:error", "B:error"}));
        QCOMPARE(m_server->requests("/api/support").value(0).header("x-chain"), QByteArray("AB"));

        // A failure resolved by the first hook never reaches the second.
        log.clear();
        // Reuses the 500 route scripted above on the same server.
        ApiClient resolving(m_server->url("/api"), 300ms);
        resolving.addInterceptor(std::make_shared<RecordingInterceptor>("A", &log, true));
        resolving.addInterceptor(std::make_shared<RecordingInterceptor>("B", &log));
        const auto resolved = run(resolving.post("/support"));
        QVERIFY(resolved->value);
        QCOMPARE(resolved->value->status, 299);
        // B's request hook still ran, but once A resolved the failure, B's error hook was skipped
        // and the 299 response became the result.
        QCOMPARE(log, (QStringList{"A:request", "B:request", "A:error"}));
    }

    void guardedTurnsFailuresIntoAppException_data()
    {
        QTest::addColumn<bool>("withCause");
        QTest::addColumn<QString>("failureMessage");
        QTest::addColumn<QString>("expected");

        QTest::newRow("attached cause") << true << "socket error" << "Mapped message";
        QTest::newRow("failure's own message") << false << "socket error" << "socket error";
        // Without a cause or a message the fallback is "Something went wrong", which is shorter
        // than the general text of ErrorInterceptor.
        QTest::newRow("no message") << false << "" << "Something went wrong";
    }

    void guardedTurnsFailuresIntoAppException()
    {
        QFETCH(bool, withCause);
        QFETCH(QString, failureMessage);
        QFETCH(QString, expected);

        HttpFailure failure(HttpFailure::Kind::Other, failureMessage, RequestOptions{});
        if (withCause)
            failure.setCause(AppException("Mapped message", QString("SOME_CODE")));
        const auto probe = run(guarded(failWith(failure)));
        const auto error = probe->errorAs<AppException>();
        QVERIFY(error);
        QCOMPARE(error->message(), expected);
        // A code appears only when a cause is attached; the failure itself carries none.
        QCOMPARE(error->code().has_value(), withCause);
    }

    void guardedPassesOtherErrorsAndSuccess()
    {
        // guarded() also takes a callable that returns the task; errors other than HttpFailure
        // pass through unchanged.
        const auto other = run(guarded([] { return failWithOther(); }));
        QVERIFY(!other->errorAs<AppException>());
        QVERIFY(other->errorAs<std::runtime_error>());

        m_server->on("/api/auth/me", ScriptedReply::json(200, R"({"user":{"id":"u1"}})"));
        const auto ok = run(guarded(m_client->get("/auth/me")));
        QVERIFY(ok->value);
        QCOMPARE(ok->value->body["user"]["id"], "u1");
    }
};

// Runs the tests with a QCoreApplication event loop; the moc include is needed because the test
// class with Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"

/*
 * An HTTP client built on QNetworkAccessManager with a chain of interceptors. send() passes the
 * options through every interceptor's onRequest in order and then calls perform(). If perform()
 * throws an HttpFailure, send() passes it through each onError in order, and the first one that
 * returns a response ends the request; otherwise the last failure is thrown. perform() refuses dot
 * segments, builds the URL and a JSON or multipart body, and awaits the reply while ConnectWatch
 * bounds only the time to connect. A status outside 2xx becomes a BadStatus failure that carries
 * the parsed response.
 */
#include "core/network/apiclient.h"

#include "core/network/interceptors/authinterceptor.h"
#include "core/network/interceptors/errorinterceptor.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroSignal>

namespace tallora {

// m_what keeps the message as UTF-8 bytes for as long as the failure lives.
HttpFailure::HttpFailure(Kind kind, QString message, RequestOptions options,
                         std::optional<ApiResponse> response)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_options(std::move(options))
    , m_response(std::move(response))
    , m_what(m_message.toUtf8())
{}

QCoro::Task<RequestOptions> Interceptor::onRequest(RequestOptions options)
{
    co_return options;
}

// The default hands the failure on unchanged, so the next interceptor sees it.
QCoro::Task<Interceptor::ErrorResult> Interceptor::onError(HttpFailure failure)
{
    co_return ErrorResult(std::move(failure));
}

ApiClient::ApiClient(QString baseUrl, std::chrono::milliseconds connectTimeout, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_connectTimeout(connectTimeout)
    , m_manager(new QNetworkAccessManager(this))
{
    // Time-outs are ours: only the connection is bounded, never a slow answer.
    m_manager->setTransferTimeout(0);
}

ApiClient::~ApiClient() = default;

std::shared_ptr<ApiClient> ApiClient::createConfigured(std::shared_ptr<SecureStorage> storage,
                                                       std::function<void()> onSessionExpired)
{
    auto client = std::make_shared<ApiClient>(ApiEndpoints::baseUrl());
    // The order matters: AuthInterceptor runs before ErrorInterceptor in both onRequest and
    // onError. It gets a plain pointer to the client it serves.
    client->addInterceptor(std::make_shared<AuthInterceptor>(std::move(storage), client.get(),
                                                             std::move(onSessionExpired)));
    client->addInterceptor(std::make_shared<ErrorInterceptor>());
    return client;
}

void ApiClient::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

QCoro::Task<ApiResponse> ApiClient::send(RequestOptions options)
{
    // The copy fixes this request's chain, so an interceptor added during one of the awaits does
    // not join it halfway.
    const auto interceptors = m_interceptors;
    for (const auto &interceptor : interceptors)
        options = co_await interceptor->onRequest(std::move(options));

    // The failure is kept outside the catch block because co_await is not allowed inside a
    // handler.
    std::optional<HttpFailure> failure;
    try {
        co_return co_await perform(options);
    } catch (const HttpFailure &error) {
        failure = error;
    }

    for (const auto &interceptor : interceptors) {
        // Each onError receives the failure the previous one returned, which may have been
        // changed.
        auto result = co_await interceptor->onError(std::move(*failure));
        if (auto *response = std::get_if<ApiResponse>(&result))
            co_return std::move(*response);
        failure = std::get<HttpFailure>(std::move(result));
    }
    // The failure thrown is the one the last interceptor returned, not necessarily the original.
    throw *failure;
}

RequestOptions ApiClient::withBody(QString method, QString path, std::optional<nlohmann::ordered_json> body)
{
    RequestOptions options;
    options.method = std::move(method);
    options.path = std::move(path);
    options.body = std::move(body);
    return options;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QList<QPair<QString, QString>> query)
{
    RequestOptions options;
    options.method = QStringLiteral("GET");
    options.path = std::move(path);
    options.query = std::move(query);
    co_return co_await send(std::move(options));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<nlohmann::ordered_json> body)
{
    // The task from send() is returned directly, without another coroutine frame.
    return send(withBody(QStringLiteral("POST"), std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, std::optional<nlohmann::ordered_json> body)
{
    return send(withBody(QStringLiteral("PUT"), std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, std::optional<nlohmann::ordered_json> body)
{
    return send(withBody(QStringLiteral("PATCH"), std::move(path), std::move(body)));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path)
{
    RequestOptions options;
    options.method = QStringLiteral("DELETE");
    options.path = std::move(path);
    co_return co_await send(std::move(options));
}

QCoro::Task<ApiResponse> ApiClient::upload(QString path, MultipartFile file)
{
    RequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = std::move(path);
    options.file = std::move(file);
    co_return co_await send(std::move(options));
}

namespace {

QUrl requestUrl(const QString &baseUrl, const RequestOptions &options)
{
    // Base and path are joined as text with no slash added, so the path must carry its own leading
    // separator.
    QUrl url(baseUrl + options.path, QUrl::TolerantMode);
    if (!options.query.isEmpty()) {
        // Every key and value fully encoded, so that a search text such as "a&b=c" or
        // "1+1" stays one value.
        QByteArray query;
        for (const auto &[key, value] : options.query) {
            if (!query.isEmpty())
                query += '&';
            // Example: key "q" and value "a&b=c" become "q=a%26b%3Dc", so the value stays one
            // parameter.
            query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        // StrictMode takes the already-encoded text as it is, without encoding it again.
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    return url;
}

HttpFailure::Kind kindOf(QNetworkReply::NetworkError error)
{
    // Only failures to reach the host or proxy count as ConnectionError; every other error, TLS
    // and timeouts included, is Other.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpFailure::Kind::ConnectionError;
    default:
        return HttpFailure::Kind::Other;
    }
}

// Bounds the time until a connection exists, never the wait for an answer. Qt 6.4 reports
// no "connected" moment for a request without body, so when the time is up without any sign
// of life from the reply, a plain TCP connection to the same host decides: if it connects,
// the server is reachable and merely slow to answer.
class ConnectWatch
{
public:
    // The port comes from the URL, or 443 for https and 80 otherwise. The probe wait is capped at
    // 3000 ms: a 10 s timeout gives a 3 s probe, a 1 s timeout a 1 s probe.
    ConnectWatch(QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds timeout)
        : m_reply(reply)
        , m_host(url.host())
        , m_port(quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80)))
        , m_probeTime(std::min(timeout, std::chrono::milliseconds{3000}))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeout);
        // m_timer is the context of every connection, so none of them can fire after the watch has
        // been destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { startProbe(); });
        const auto alive = [this] { connected(); };
        QObject::connect(reply, &QNetworkReply::requestSent, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::encrypted, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::readyRead, &m_timer, alive);
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_timer,
                         [this](qint64 sent, qint64) {
                             // A zero-byte progress report proves nothing, so only bytes actually
                             // sent count as connected.
                             if (sent > 0)
                                 connected();
                         });
        m_timer.start();
    }

    bool timedOut() const { return m_timedOut; }

private:
    void connected()
    {
        // m_done turns any later startProbe() or expire() into a no-op.
        m_done = true;
        m_timer.stop();
        m_probeTimer.stop();
        if (m_probe)
            m_probe->abort();
    }

    void startProbe()
    {
        if (m_done)
            return;
        // The socket belongs to the watch and is deleted with it.
        m_probe = std::make_unique<QTcpSocket>();
        QObject::connect(m_probe.get(), &QTcpSocket::connected, &m_timer, [this] { connected(); });
        // A socket error or the probe timer ends the wait, whichever comes first; the second one
        // finds m_done set.
        QObject::connect(m_probe.get(), &QTcpSocket::errorOccurred, &m_timer,
                         [this](QAbstractSocket::SocketError) { expire(); });
        m_probeTimer.setSingleShot(true);
        QObject::connect(&m_probeTimer, &QTimer::timeout, &m_timer, [this] { expire(); });
        m_probeTimer.start(m_probeTime);
        m_probe->connectToHost(m_host, m_port);
    }

    void expire()
    {
        if (m_done)
            return;
        m_done = true;
        m_timedOut = true;
        m_probeTimer.stop();
        // Aborting makes the reply finish, which ends the await in perform(). m_timedOut lets
        // perform() report a timeout instead of the abort error. The QPointer skips a reply that
        // is already gone.
        if (m_reply)
            m_reply->abort();
    }

    QPointer<QNetworkReply> m_reply;
    QString m_host;
    quint16 m_port;
    std::chrono::milliseconds m_probeTime;
    QTimer m_timer;
    QTimer m_probeTimer;
    std::unique_ptr<QTcpSocket> m_probe;
    bool m_done = false;
    bool m_timedOut = false;
};

} // namespace

QCoro::Task<ApiResponse> ApiClient::perform(RequestOptions options)
{
    // The network stack resolves "." and ".." segments, even percent-encoded ones, so such a
    // path would reach another resource than the one asked for.
    for (const QString &segment : options.path.split(QLatin1Char('/'))) {
        // A percent-encoded "%2e%2e" also decodes to ".." and is refused before anything is sent.
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) {
            throw HttpFailure(HttpFailure::Kind::Other,
                              QStringLiteral("The request path has a relative segment"),
                              std::move(options));
        }
    }

    QNetworkRequest request(requestUrl(m_baseUrl, options));
    // Caller headers are set afterwards, so they can override this Content-Type. Uploads get
    // theirs from the multipart body.
    if (!options.file)
        request.setRawHeader("Content-Type", "application/json");
    for (auto it = options.headers.cbegin(); it != options.headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    const QByteArray verb = options.method.toUpper().toLatin1();
    QNetworkReply *reply = nullptr;
    if (options.file) {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        QString fileName = options.file->fileName;
        // Example: a file named a"b.pdf is sent as a_b.pdf, so the name cannot end the quoted
        // filename early.
        fileName.replace(QLatin1Char('"'), QLatin1Char('_'));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(options.file->field, fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader,
                       options.file->contentType.isEmpty()
                           ? QStringLiteral("application/octet-stream")
                           : options.file->contentType);
        part.setBody(options.file->bytes);
        multipart->append(part);
        reply = m_manager->sendCustomRequest(request, verb, multipart);
        // The multipart body now lives as long as the reply and is deleted with it.
        multipart->setParent(reply);
    } else {
        const QByteArray data = options.body ? QByteArray::fromStdString(options.body->dump())
                                             : QByteArray();
        reply = m_manager->sendCustomRequest(request, verb, data);
    }
    // The manager owns replies too, so the reply may already be gone when this frame ends.
    struct ReplyHolder
    {
        QPointer<QNetworkReply> reply;
        ~ReplyHolder()
        {
            if (reply)
                reply->deleteLater();
        }
    } holder{reply};

    // The awaitable is created before waiting, but the reply may already have finished, so
    // isFinished() is checked before awaiting.
    auto finished = qCoro(reply, &QNetworkReply::finished);

    std::unique_ptr<ConnectWatch> watch;
    // A zero or negative timeout means no watch, so the wait has no bound.
    if (m_connectTimeout.count() > 0)
        watch = std::make_unique<ConnectWatch>(reply, request.url(), m_connectTimeout);

    if (!reply->isFinished())
        co_await std::move(finished);
    // The flag is read before the watch is destroyed, and the watch goes before any throw so its
    // timers and probe stop.
    const bool timedOut = watch && watch->timedOut();
    watch.reset();
    // A reply deleted during the wait (the manager owns it too) is reported as cancelled.
    if (!holder.reply)
        throw HttpFailure(HttpFailure::Kind::Other, QStringLiteral("The request was cancelled"),
                          std::move(options));

    if (timedOut) {
        throw HttpFailure(HttpFailure::Kind::ConnectTimeout,
                          QStringLiteral("No connection to the server within %1 ms")
                              .arg(m_connectTimeout.count()),
                          std::move(options));
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived, so the network error decides the kind.
    if (!statusAttribute.isValid()) {
        throw HttpFailure(kindOf(reply->error()), reply->errorString(), std::move(options));
    }

    ApiResponse response;
    response.status = statusAttribute.toInt();
    response.raw = reply->readAll();
    if (!response.raw.isEmpty()) {
        // Parsing with exceptions off yields a discarded value for invalid JSON, which becomes
        // null; the raw bytes stay in raw either way.
        response.body = nlohmann::json::parse(response.raw.cbegin(), response.raw.cend(),
                                              nullptr, false);
        if (response.body.is_discarded())
            response.body = nullptr;
    }

    // The failure carries the status, raw bytes and parsed body, so onError interceptors can
    // inspect them. Qt's error text is used when the reply reports an error, otherwise the status
    // number.
    if (response.status < 200 || response.status > 299) {
        const QString message = reply->error() != QNetworkReply::NoError
                                    ? reply->errorString()
                                    : QStringLiteral("The server answered with status %1")
                                          .arg(response.status);
        throw HttpFailure(HttpFailure::Kind::BadStatus, message, std::move(options),
                          std::move(response));
    }
    co_return response;
}

} // namespace tallora

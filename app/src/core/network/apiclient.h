#pragma once

#include "core/network/apiendpoints.h"
#include "core/network/appexception.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QNetworkAccessManager;

namespace tallora {

class SecureStorage;

// One file part of a multipart/form-data upload.
struct MultipartFile
{
    QString field = QStringLiteral("file");
    QString fileName;
    QByteArray bytes;
    QString contentType; // empty: application/octet-stream
};

struct RequestOptions
{
    QString method = QStringLiteral("GET");
    QString path; // relative to the base address, e.g. "/clients/42"
    QList<QPair<QString, QString>> query;
    std::optional<nlohmann::ordered_json> body; // sent as JSON, keys in the order written
    std::optional<MultipartFile> file;  // sent as multipart instead of `body`
    QMap<QString, QString> headers;     // on top of the client's default headers
    QVariantMap extras;                 // free-form per-request marks, e.g. "retried"
};

struct ApiResponse
{
    int status = 0;
    nlohmann::json body; // null when the body is empty or not JSON
    QByteArray raw;
};

// A request the HTTP client could not complete with a 2xx answer.
class HttpFailure : public std::exception
{
public:
    enum class Kind {
        ConnectionError, // refused, host not found, no network
        ConnectTimeout,  // no connection within the connect time-out
        BadStatus,       // an answer outside 2xx
        Other,
    };

    HttpFailure(Kind kind, QString message, RequestOptions options,
                std::optional<ApiResponse> response = std::nullopt);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    const RequestOptions &options() const { return m_options; }
    const std::optional<ApiResponse> &response() const { return m_response; }
    const std::optional<AppException> &cause() const { return m_cause; }
    void setCause(AppException cause) { m_cause = std::move(cause); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    RequestOptions m_options;
    std::optional<ApiResponse> m_response;
    std::optional<AppException> m_cause;
    QByteArray m_what;
};

// A hook of the client. Requests pass the hooks in order, and so do failures; a hook that
// resolves a failure with a response ends the failure's way there.
class Interceptor
{
public:
    using ErrorResult = std::variant<ApiResponse, HttpFailure>;

    virtual ~Interceptor() = default;
    virtual QCoro::Task<RequestOptions> onRequest(RequestOptions options);
    virtual QCoro::Task<ErrorResult> onError(HttpFailure failure);
};

class ApiClient : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultConnectTimeout{15000};

    // A zero connect time-out waits for the connection for ever.
    explicit ApiClient(QString baseUrl = ApiEndpoints::baseUrl(),
                       std::chrono::milliseconds connectTimeout = defaultConnectTimeout,
                       QObject *parent = nullptr);
    ~ApiClient() override;

    // The application's client: base address of ApiEndpoints, the token hook, then the
    // error hook.
    static std::shared_ptr<ApiClient> createConfigured(std::shared_ptr<SecureStorage> storage,
                                                       std::function<void()> onSessionExpired);

    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    QString baseUrl() const { return m_baseUrl; }

    // Runs the request through every hook; throws HttpFailure when it fails.
    QCoro::Task<ApiResponse> send(RequestOptions options);

    QCoro::Task<ApiResponse> get(QString path, QList<QPair<QString, QString>> query = {});
    QCoro::Task<ApiResponse> post(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);
    QCoro::Task<ApiResponse> put(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);
    QCoro::Task<ApiResponse> patch(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt);
    QCoro::Task<ApiResponse> del(QString path);
    QCoro::Task<ApiResponse> upload(QString path, MultipartFile file);

private:
    static RequestOptions withBody(QString method,
                                   QString path,
                                   std::optional<nlohmann::ordered_json> body);
    // One exchange on the wire, without hooks.
    QCoro::Task<ApiResponse> perform(RequestOptions options);

    QString m_baseUrl;
    std::chrono::milliseconds m_connectTimeout;
    QNetworkAccessManager *m_manager;
    std::vector<std::shared_ptr<Interceptor>> m_interceptors;
};

// Turns an HTTP-client failure into the AppException it carries (or one made from its
// message); any other exception passes unchanged.
template<typename T>
QCoro::Task<T> guarded(QCoro::Task<T> call)
{
    std::optional<AppException> mapped;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            co_return co_await std::move(call);
        }
    } catch (const HttpFailure &failure) {
        if (failure.cause())
            mapped = *failure.cause();
        else if (!failure.message().isEmpty())
            mapped = AppException(failure.message());
        else
            mapped = AppException(QStringLiteral("Something went wrong"));
    }
    throw *mapped;
}

// The same for a callable that starts the call, so it runs inside the guard.
template<typename Call>
    requires std::is_invocable_v<Call>
auto guarded(Call call) -> decltype(call())
{
    return guarded(call());
}

} // namespace tallora

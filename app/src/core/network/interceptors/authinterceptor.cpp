/*
 * Adds the stored bearer token to outgoing requests and turns a 401 into one token refresh, shared
 * by every request that fails while it runs. The first such 401 leads: it publishes a
 * RefreshMarker in m_marker and exchanges the refresh token through the hook-free m_refreshClient.
 * It then completes the marker, and other 401s wait on its completed signal or read its stored
 * outcome. Each failed request is repeated once through the main client with the "retried" mark,
 * so a second 401 passes on unchanged. A failed refresh clears storage and calls onSessionExpired.
 */
#include "core/network/interceptors/authinterceptor.h"

#include "core/storage/securestorage.h"

#include <QCoro/QCoroSignal>

namespace tallora {

namespace {

const QString retriedKey = QStringLiteral("retried");
const QString authorizationHeader = QStringLiteral("Authorization");

QString bearer(const QString &token)
{
    return QStringLiteral("Bearer ") + token;
}

std::optional<QString> textOf(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

void RefreshMarker::complete(bool succeeded)
{
    // Only the first call records and emits, so waiters wake at most once and later arrivals read
    // outcome() instead.
    if (m_outcome)
        return;
    m_outcome = succeeded;
    Q_EMIT completed(succeeded);
}

// client is dereferenced for its base address, so it must not be null; the refresh client keeps
// the address copied here, and a later setBaseUrl does not reach it.
AuthInterceptor::AuthInterceptor(std::shared_ptr<SecureStorage> storage, ApiClient *client,
                                 std::function<void()> onSessionExpired)
    : m_storage(std::move(storage))
    , m_client(client)
    , m_onSessionExpired(std::move(onSessionExpired))
    // No hooks, no bearer and no time-out of its own.
    , m_refreshClient(std::make_unique<ApiClient>(client->baseUrl(), std::chrono::milliseconds{0}))
{}

AuthInterceptor::~AuthInterceptor() = default;

QCoro::Task<RequestOptions> AuthInterceptor::onRequest(RequestOptions options)
{
    if (ApiEndpoints::isAuthPath(options.path))
        co_return options;
    // Read on every request: another part of the program may have replaced the session.
    if (const auto token = co_await m_storage->accessToken())
        options.headers.insert(authorizationHeader, bearer(*token));
    // Without a stored token the headers stay untouched; the request goes out unauthenticated, and
    // its 401 then enters onError.
    co_return options;
}

QCoro::Task<Interceptor::ErrorResult> AuthInterceptor::onError(HttpFailure failure)
{
    const RequestOptions &options = failure.options();
    // No response (a connection failure), any status but 401, an already repeated request, or an
    // auth path all pass the failure unchanged to the next hook. The retried mark is what stops a
    // repeat that gets 401 again from starting another refresh.
    if (!failure.response() || failure.response()->status != 401
        || options.extras.value(retriedKey).toBool() || ApiEndpoints::isAuthPath(options.path)) {
        co_return ErrorResult(std::move(failure));
    }

    if (m_marker) {
        // The local shared_ptr keeps the marker alive even if the leader resets m_marker while
        // this request is suspended.
        const auto marker = m_marker;
        bool succeeded = false;
        if (marker->outcome()) {
            succeeded = *marker->outcome();
        } else {
            // Counts only requests suspended on the signal, for waitingForRefresh; a marker that
            // has already completed is read directly above.
            ++m_waiting;
            succeeded = co_await qCoro(marker.get(), &RefreshMarker::completed);
            --m_waiting;
        }
        if (!succeeded)
            co_return ErrorResult(std::move(failure));
        std::optional<ApiResponse> repeated;
        try {
            // No token is passed, so retry reads the one the leader has just stored.
            repeated = co_await retry(failure.options());
        } catch (...) {
            // Any failure of the repetition gives the caller its first failure.
        }
        if (repeated)
            co_return ErrorResult(std::move(*repeated));
        co_return ErrorResult(std::move(failure));
    }

    // Published before the first co_await, so any 401 arriving while exchangeTokens is suspended
    // finds the marker and waits instead of starting a second refresh.
    const auto marker = std::make_shared<RefreshMarker>();
    m_marker = marker;
    // Captures marker by reference, which is valid because it is called only inside this
    // coroutine; it clears m_marker only if that still holds this refresh's marker.
    const auto releaseMarker = [this, &marker] {
        if (m_marker == marker)
            m_marker.reset();
    };

    const std::optional<QString> accessToken = co_await exchangeTokens();
    if (!accessToken) {
        // Waiters are woken before storage is cleared and receive their own failures.
        marker->complete(false);
        try {
            co_await m_storage->clear();
        } catch (...) {
            // The tokens are gone from this run's point of view either way.
        }
        if (m_onSessionExpired)
            m_onSessionExpired();
        // Until this release, new 401s find the outcome false and fail at once without another
        // refresh.
        releaseMarker();
        co_return ErrorResult(std::move(failure));
    }

    // Waiting requests repeat themselves alongside the leader's own repetition.
    marker->complete(true);
    std::optional<ApiResponse> repeated;
    try {
        // The new token is passed directly instead of being read back from storage.
        repeated = co_await retry(failure.options(), accessToken);
    } catch (...) {
        // The new tokens stay; the caller gets its first failure.
    }
    // Released only after the leader's repeat, so 401s arriving meanwhile reuse the successful
    // outcome.
    releaseMarker();
    if (repeated)
        co_return ErrorResult(std::move(*repeated));
    co_return ErrorResult(std::move(failure));
}

QCoro::Task<std::optional<QString>> AuthInterceptor::exchangeTokens()
{
    // The reasons stay internal: callers only ever see their own request's failure.
    try {
        // Any throw in this block, whether from storage, the network, or a bad body, lands in the
        // catch and becomes nullopt, which onError treats as an expired session.
        const auto refreshToken = co_await m_storage->refreshToken();
        if (!refreshToken)
            throw std::runtime_error(std::string("No refresh token available"));
        nlohmann::json body = nlohmann::json::object();
        body["refresh_token"] = refreshToken->toStdString();
        const ApiResponse response = co_await m_refreshClient->post(ApiEndpoints::authRefresh,
                                                                    std::move(body));
        // Both tokens must be strings. If either is missing, nothing is saved, and onError then
        // clears the stored session.
        const auto access = response.body.is_object() ? textOf(response.body, "access_token")
                                                      : std::nullopt;
        const auto refresh = response.body.is_object() ? textOf(response.body, "refresh_token")
                                                       : std::nullopt;
        if (!access || !refresh)
            throw std::runtime_error(
                std::string("Refresh response missing access_token/refresh_token"));
        co_await m_storage->saveSession(*access, *refresh);
        co_return access;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<ApiResponse> AuthInterceptor::retry(RequestOptions options,
                                                std::optional<QString> accessToken)
{
    // The mark makes a second 401 on the repeat pass through onError unchanged.
    options.extras.insert(retriedKey, true);
    if (!accessToken)
        accessToken = co_await m_storage->accessToken();
    if (accessToken)
        options.headers.insert(authorizationHeader, bearer(*accessToken));
    // send passes every hook again; a failure of the repeat is thrown from here and caught by
    // onError.
    co_return co_await m_client->send(std::move(options));
}

} // namespace tallora

#pragma once

#include "core/network/apiclient.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tallora {

class SecureStorage;

// The refresh in progress: completes once, with whether new tokens were stored.
class RefreshMarker : public QObject
{
    Q_OBJECT

public:
    std::optional<bool> outcome() const { return m_outcome; }
    void complete(bool succeeded);

Q_SIGNALS:
    void completed(bool succeeded);

private:
    std::optional<bool> m_outcome;
};

// Sends the bearer token and turns a 401 into one shared refresh followed by one repetition
// of each failed request.
class AuthInterceptor : public Interceptor
{
public:
    // `client` repeats requests through all its hooks and must outlive this hook. The refresh
    // exchange goes through a plain client of its own on the same base address.
    AuthInterceptor(std::shared_ptr<SecureStorage> storage, ApiClient *client,
                    std::function<void()> onSessionExpired);
    ~AuthInterceptor() override;

    QCoro::Task<RequestOptions> onRequest(RequestOptions options) override;
    QCoro::Task<ErrorResult> onError(HttpFailure failure) override;

    // Sends the request again, marked as a repetition, with the given or the stored token.
    QCoro::Task<ApiResponse> retry(RequestOptions options,
                                   std::optional<QString> accessToken = std::nullopt);

    bool refreshInProgress() const { return m_marker != nullptr; }
    // Requests that are waiting for the refresh in progress.
    int waitingForRefresh() const { return m_waiting; }

private:
    // Stores new tokens and returns the new access token, or nothing when the refresh failed.
    QCoro::Task<std::optional<QString>> exchangeTokens();

    std::shared_ptr<SecureStorage> m_storage;
    ApiClient *m_client;
    std::function<void()> m_onSessionExpired;
    std::unique_ptr<ApiClient> m_refreshClient;
    std::shared_ptr<RefreshMarker> m_marker;
    int m_waiting = 0;
};

} // namespace tallora

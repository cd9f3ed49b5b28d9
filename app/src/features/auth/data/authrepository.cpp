/*
 * Talks to the auth endpoints and keeps the tokens in secure storage. Requests are JSON bodies
 * sent through the API client and wrapped by guarded. Sign-in stores the access and refresh tokens
 * from the verify response; me reads the signed-in user and business back; logout tells the
 * service when a refresh token exists and then clears storage.
 */
#include "features/auth/data/authrepository.h"

#include "core/network/apiclient.h"
#include "core/storage/securestorage.h"
#include "features/auth/domain/jsonread.h"

namespace tallora {

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> client,
                               std::shared_ptr<SecureStorage> storage)
    : m_client(std::move(client))
    , m_storage(std::move(storage))
{}

QCoro::Task<> AuthRepository::requestOtp(std::optional<QString> businessName,
                                         QString email,
                                         std::optional<QString> ownerName,
                                         QString purpose)
{
    // ordered_json keeps the keys in insertion order, and absent optional names are left out
    // rather than sent as null.
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    body["purpose"] = purpose.toStdString();
    if (businessName)
        body["business_name"] = businessName->toStdString();
    if (ownerName)
        body["owner_name"] = ownerName->toStdString();
    co_await guarded(m_client->post(ApiEndpoints::authOtpRequest, body));
}

QCoro::Task<User> AuthRepository::verifyOtp(QString code, QString email, QString purpose)
{
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    body["code"] = code.toStdString();
    body["purpose"] = purpose.toStdString();
    const ApiResponse response = co_await guarded(m_client->post(ApiEndpoints::authOtpVerify, body));
    // Both tokens and the user object are read before anything is saved, so if any read throws, no
    // session is stored.
    const QString access = json::requiredText(response.body, "access_token");
    const QString refresh = json::requiredText(response.body, "refresh_token");
    const nlohmann::json &user = json::objectAt(response.body, "user");
    // The session is stored before the user is returned, so a later hasSession sees it.
    co_await m_storage->saveSession(access, refresh);
    co_return User::fromJson(user);
}

QCoro::Task<std::pair<Business, User>> AuthRepository::me()
{
    // Returns business first, then user, matching the pair type.
    const ApiResponse response = co_await guarded(m_client->get(ApiEndpoints::authMe));
    const nlohmann::json &user = json::objectAt(response.body, "user");
    const nlohmann::json &business = json::objectAt(response.body, "business");
    co_return std::pair{Business::fromJson(business), User::fromJson(user)};
}

QCoro::Task<bool> AuthRepository::hasSession()
{
    // Presence of an access token alone decides; the refresh token is not checked and the service
    // is not asked.
    co_return (co_await m_storage->accessToken()).has_value();
}

QCoro::Task<> AuthRepository::logout()
{
    // With no refresh token the service call is skipped and only storage is cleared.
    if (const auto refresh = co_await m_storage->refreshToken()) {
        try {
            nlohmann::ordered_json body;
            body["refresh_token"] = refresh->toStdString();
            co_await guarded(m_client->post(ApiEndpoints::authLogout, body));
        } catch (const AppException &) {
            // Signing out locally must not depend on the service.
        }
    }
    // Runs whether or not the service accepted the logout.
    co_await m_storage->clear();
}

QCoro::Task<> AuthRepository::forgotPassword(QString email)
{
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    // The response body is not used; only a failure reaches the caller.
    co_await guarded(m_client->post(ApiEndpoints::authForgotPassword, body));
}

} // namespace tallora

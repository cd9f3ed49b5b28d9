#pragma once

#include "features/auth/domain/business.h"
#include "features/auth/domain/user.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace tallora {

class ApiClient;
class SecureStorage;

// Sign-in by e-mailed code, the current user, logout and password reset.
class AuthRepository
{
public:
    AuthRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<SecureStorage> storage);

    QCoro::Task<> requestOtp(std::optional<QString> businessName,
                             QString email,
                             std::optional<QString> ownerName,
                             QString purpose);
    // Stores the session's tokens and returns the signed-in user.
    QCoro::Task<User> verifyOtp(QString code, QString email, QString purpose);
    QCoro::Task<std::pair<Business, User>> me();
    QCoro::Task<bool> hasSession();
    // Tells the service when a refresh token is stored (its failures are ignored), then
    // forgets both tokens.
    QCoro::Task<> logout();
    QCoro::Task<> forgotPassword(QString email);

private:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<SecureStorage> m_storage;
};

} // namespace tallora

#pragma once

#include "core/storage/keystore.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tallora {

// The session's two tokens in the secure key store.
class SecureStorage
{
public:
    static inline const QString accessTokenKey = QStringLiteral("access_token");
    static inline const QString refreshTokenKey = QStringLiteral("refresh_token");

    // Without a store, the platform's key store (service "Tallora") is used.
    explicit SecureStorage(std::shared_ptr<KeyStore> store = nullptr);

    QCoro::Task<std::optional<QString>> accessToken();
    QCoro::Task<std::optional<QString>> refreshToken();
    QCoro::Task<> saveSession(QString accessToken, QString refreshToken);
    QCoro::Task<> clear();

    KeyStore &store() const { return *m_store; }

private:
    std::shared_ptr<KeyStore> m_store;
};

} // namespace tallora

/*
 * Stores and reads the session's access and refresh tokens as two separate entries of one
 * KeyStore, written and removed one after the other.
 */
#include "core/storage/securestorage.h"

namespace tallora {

// A null store means the platform key store with its default service name.
SecureStorage::SecureStorage(std::shared_ptr<KeyStore> store)
    : m_store(store ? std::move(store) : std::make_shared<KeychainKeyStore>())
{}

QCoro::Task<std::optional<QString>> SecureStorage::accessToken()
{
    co_return co_await m_store->read(accessTokenKey);
}

QCoro::Task<std::optional<QString>> SecureStorage::refreshToken()
{
    co_return co_await m_store->read(refreshTokenKey);
}

QCoro::Task<> SecureStorage::saveSession(QString accessToken, QString refreshToken)
{
    // If the second write throws, the access token written first stays in the store.
    co_await m_store->write(accessTokenKey, accessToken);
    co_await m_store->write(refreshTokenKey, refreshToken);
}

QCoro::Task<> SecureStorage::clear()
{
    co_await m_store->remove(accessTokenKey);
    co_await m_store->remove(refreshTokenKey);
}

} // namespace tallora

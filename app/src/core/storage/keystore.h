#pragma once

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace tallora {

// The key store refused an operation for a reason other than a missing entry.
class KeyStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Where secrets are kept; SecureStorage talks only to this.
class KeyStore
{
public:
    virtual ~KeyStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Keeps secrets for this run only.
class MemoryKeyStore : public KeyStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QHash<QString, QString> m_values;
};

// The platform's key store through QtKeychain. When no key store service answers, it
// falls back to memory for the rest of the run and never to a file.
class KeychainKeyStore : public KeyStore
{
public:
    explicit KeychainKeyStore(QString service = QStringLiteral("Tallora"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool usingFallback() const { return m_fallback; }

private:
    void switchToFallback();

    QString m_service;
    bool m_fallback = false;
    MemoryKeyStore m_memory;
};

} // namespace tallora

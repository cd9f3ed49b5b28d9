#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tallora::test {

// The real tallora-server on a free loopback port with a fresh data folder, for as long as
// the object lives. Sign-in codes are read from its outbox.
class RealServer
{
public:
    RealServer();
    ~RealServer();
    RealServer(const RealServer &) = delete;
    RealServer &operator=(const RealServer &) = delete;

    // Starts the binary and waits for its "listening on" line; false with a reason in error().
    bool start();
    void stop();
    bool isRunning() const;

    QString error() const { return m_error; }
    QString origin() const { return m_origin; }        // "http://127.0.0.1:<port>"
    QString apiBase() const { return m_origin + "/api"; }
    QString dataDir() const { return m_dataDir.path(); }

    // The code of the newest sign-in mail to `email`, waiting up to `timeoutMs` for it.
    QString latestCode(const QString &email, int timeoutMs = 5000) const;
    // How many sign-in mails `email` has received so far.
    int codeMailCount(const QString &email) const;

    static QString binaryPath();

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QString m_origin;
    QString m_error;
};

} // namespace tallora::test

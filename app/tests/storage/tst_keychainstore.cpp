#include "core/storage/securestorage.h"

#include "support/taskprobe.h"

#include <QProcess>
#include <QtTest>

using namespace tallora;
using namespace tallora::test;

namespace {

// What the Secret Service itself holds for a key, read by a separate program.
QString lookup(const QString &key)
{
    QProcess tool;
    tool.start("secret-tool", {"lookup", "server", "TalloraKeyringTest", "user", key});
    if (!tool.waitForFinished(10000))
        return "<tool failed>";
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

// Runs inside a private D-Bus session with an unlocked gnome-keyring (see run-with-keyring.sh).
class TestKeychainStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storesInTheSecretService()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus");
        const QString service = "TalloraKeyringTest";
        auto store = std::make_shared<KeychainKeyStore>(service);
        SecureStorage storage(store);

        const auto saved = run(storage.saveSession("access-α", "refresh-β").then([] { return true; }),
                               20000);
        QVERIFY(saved->value);
        QVERIFY(!store->usingFallback());

        // A fresh store has no memory of its own: what it reads came from the key store.
        SecureStorage fresh(std::make_shared<KeychainKeyStore>(service));
        QCOMPARE(run(fresh.accessToken())->value,
                 std::optional<std::optional<QString>>(QString("access-α")));
        QCOMPARE(run(fresh.refreshToken())->value,
                 std::optional<std::optional<QString>>(QString("refresh-β")));
        QCOMPARE(lookup("access_token"), QString("access-α"));

        QVERIFY(run(storage.clear().then([] { return true; }))->value);
        const auto accessAfter = run(fresh.accessToken());
        QVERIFY(accessAfter->value);
        QCOMPARE(*accessAfter->value, std::optional<QString>());
        const auto refreshAfter = run(fresh.refreshToken());
        QVERIFY(refreshAfter->value);
        QCOMPARE(*refreshAfter->value, std::optional<QString>());
        QCOMPARE(lookup("access_token"), QString());
        // Clearing what is already gone is not an error.
        const auto again = run(storage.clear().then([] { return true; }));
        QVERIFY(again->value);
        QVERIFY(!store->usingFallback());
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychainstore.moc"

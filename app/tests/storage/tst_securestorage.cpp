/*
 * Checks SecureStorage over two key stores: a MemoryKeyStore subclass that logs each write and
 * remove, and a KeychainKeyStore used where the key store cannot be reached. Both go through
 * roundTrip, which reads, saves, reads and clears a session, and compare the five values it saw
 * with expectedRoundTrip.
 */
#include "core/storage/securestorage.h"

#include "support/taskprobe.h"

#include <QtTest>

using namespace tallora;
using namespace tallora::test;

namespace {

// A store that records the order of operations.
class RecordingStore : public MemoryKeyStore
{
public:
    // One entry per call, appended before the base store acts, so the log shows the order
    // SecureStorage asked for.
    QStringList log;

    QCoro::Task<> write(QString key, QString value) override
    {
        log.append("write " + key);
        co_await MemoryKeyStore::write(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        log.append("remove " + key);
        co_await MemoryKeyStore::remove(key);
    }
};

QCoro::Task<QStringList> roundTrip(SecureStorage &storage)
{
    QStringList seen;
    const auto before = co_await storage.accessToken();
    seen.append(before.value_or("<none>"));
    co_await storage.saveSession("access-1", "refresh-1");
    seen.append((co_await storage.accessToken()).value_or("<none>"));
    seen.append((co_await storage.refreshToken()).value_or("<none>"));
    co_await storage.clear();
    seen.append((co_await storage.accessToken()).value_or("<none>"));
    seen.append((co_await storage.refreshToken()).value_or("<none>"));
    co_return seen;
}

const QStringList expectedRoundTrip{"<none>", "access-1", "refresh-1", "<none>", "<none>"};

} // namespace

class TestSecureStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesAndDeletesAccessFirst()
    {
        auto store = std::make_shared<RecordingStore>();
        SecureStorage storage(store);
        const auto probe = run(roundTrip(storage));
        // value_or gives an empty list when no value was produced, which then fails the
        // comparison.
        QCOMPARE(probe->value.value_or(QStringList()), expectedRoundTrip);
        // The access token is written first and removed first.
        QCOMPARE(store->log, (QStringList{"write access_token", "write refresh_token",
                                          "remove access_token", "remove refresh_token"}));
    }

    // Run with a session bus address that leads nowhere: the key store cannot be reached,
    // and the session lives in memory for the run.
    void fallsBackToMemoryWithoutKeyStore()
    {
        // Guards the setup: the fallback under test needs a bus address that cannot be reached.
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains("nonexistent"));
        auto store = std::make_shared<KeychainKeyStore>("TalloraTest");
        SecureStorage storage(store);
        // The warning is expected during the run; ignoreMessage consumes one occurrence of it.
        QTest::ignoreMessage(QtWarningMsg, "Secure key store unavailable; the session is kept in "
                                           "memory for this run only");
        const auto probe = run(roundTrip(storage), 20000);
        QVERIFY(probe->done);
        QVERIFY(!probe->error);
        QCOMPARE(*probe->value, expectedRoundTrip);
        QVERIFY(store->usingFallback());

        // Said once, however often the store is used afterwards.
        QVERIFY(run(storage.saveSession("access-2", "refresh-2").then([] { return true; }))->value);
        // The saved token is read back from memory: the outer optional holds the result of the
        // run, the inner one the token.
        QCOMPARE(run(storage.accessToken())->value, std::optional<std::optional<QString>>("access-2"));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_securestorage.moc"

/*
 * Exercises ProviderContainer against a fake Backend whose fetches stay pending until a test
 * settles them, so each test decides when, and in what order, answers land. The providers live at
 * namespace scope and reach the current Backend only through g_backend, which init sets and
 * cleanup clears after the container is gone. Tests cover lazy building and sharing, disposal when
 * the last watch handle, subscription or dependent goes, KeepAlive, family members, refresh states
 * seen through AsyncStatus, overlapping fetches, late answers after disposal, listeners and
 * signal-driven change notification.
 */
#include "core/state/asyncstatus.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

using namespace tallora;

namespace {

// One request of the fake backend; the test settles it when it wants the answer to land.
class Request : public QObject
{
    Q_OBJECT
public:
    QString arg;
    QString reply;
    QString failure; // non-empty: the request fails with a ShownError
    // Makes fetch throw a plain std::runtime_error, which describe turns into the generic message
    // instead of its text.
    bool plainFailure = false;
signals:
    // fetch suspends on this signal; settle emits it after reply, failure or plainFailure has been
    // set.
    void settled();
};

// An error whose text views show, like the app's own error type.
struct ShownError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// builds and disposals are counted by buildResource and lateRefFailures by lateRefProvider, so
// tests can check how often each happened.
struct Backend
{
    // Indexed in call order, so reply(0, ...) answers the first fetch made in a test.
    std::vector<std::shared_ptr<Request>> requests;
    int builds = 0;
    int disposals = 0;
    int lateRefFailures = 0;

    // The shared_ptr in requests keeps the Request alive while the coroutine waits. After
    // resuming, plainFailure wins over failure, and only with neither set is reply returned.
    QCoro::Task<QString> fetch(QString arg)
    {
        const auto request = std::make_shared<Request>();
        request->arg = arg;
        requests.push_back(request);
        co_await qCoro(request.get(), &Request::settled);
        if (request->plainFailure)
            throw std::runtime_error("internal detail");
        if (!request->failure.isEmpty())
            throw ShownError(request->failure.toStdString());
        co_return request->reply;
    }
    void reply(int i, const QString &text)
    {
        requests.at(i)->reply = text;
        settle(i);
    }
    void fail(int i, const QString &message)
    {
        requests.at(i)->failure = message;
        settle(i);
    }
    // The awaiting coroutine resumes through a queued call: deliver it before returning.
    void settle(int i)
    {
        emit requests.at(i)->settled();
        QCoreApplication::processEvents();
    }
    // Lists each fetch argument in call order, e.g. {"list:", "list:a"} after the search was set
    // to "a".
    QStringList args() const
    {
        QStringList out;
        for (const auto &r : requests)
            out << r->arg;
        return out;
    }
};

// Providers are global, so this pointer is their only way to the Backend of the running test.
Backend *g_backend = nullptr;

struct Resource
{
    int serial;
};

// Each build increments builds and takes the new count as serial, so a rebuilt instance never has
// the old serial; the onDispose hook counts each disposal.
std::shared_ptr<Resource> buildResource(Ref &ref)
{
    ref.onDispose([] { ++g_backend->disposals; });
    return std::make_shared<Resource>(Resource{++g_backend->builds});
}

inline const Provider<Resource> resourceProvider{buildResource};
// Same builder as resourceProvider; only the lifetime differs, which the tests below compare.
inline const Provider<Resource> keptResourceProvider{buildResource, Lifetime::KeepAlive};
// Holds resourceProvider only through its dependency.
inline const Provider<int> resourceSerialProvider{
    [](Ref &ref) { return std::make_shared<int>(ref.watch(resourceProvider)->serial); }};

// Starts as an empty QString, which makes listProvider's first fetch argument "list:".
inline const StateProvider<QString> searchProvider{QString()};

// Watching searchProvider makes each change of the search text start a new fetch with the text
// appended.
inline const FutureProvider<QString> listProvider{[](Ref &ref) -> QCoro::Task<QString> {
    const QString search = ref.watch(searchProvider);
    co_return co_await g_backend->fetch("list:" + search);
}};

// The tests expect map to apply toUpper only to data, e.g. "rows" becomes "ROWS", while loading,
// refreshing and error states pass through.
inline const Provider<AsyncValue<QString>> upperListProvider{[](Ref &ref) {
    return ref.watch(listProvider).map([](const QString &s) { return s.toUpper(); });
}};

// Each distinct id gives its own member; the tests expect "a" as a literal and as QStringLiteral
// to reach the same member.
inline const FutureProviderFamily<QString, QString> detailProvider{
    [](Ref &, const QString &id) -> QCoro::Task<QString> {
        co_return co_await g_backend->fetch("detail:" + id);
    }};

// Touches its Ref after the fetch, as a careless builder might.
inline const FutureProvider<QString> lateRefProvider{[](Ref &ref) -> QCoro::Task<QString> {
    const QString first = co_await g_backend->fetch("late");
    try {
        // The test expects this read to throw std::logic_error once the instance was disposed
        // during the fetch; counting and rethrowing lets it check that happened exactly once.
        const QString search = ref.read(searchProvider);
        co_return first + search;
    } catch (const std::logic_error &) {
        ++g_backend->lateRefFailures;
        throw;
    }
}};

// A controller-like value whose signal counts as a change.
class Counter : public QObject
{
    Q_OBJECT
public:
    int count = 0;
    void bump()
    {
        ++count;
        emit bumped();
    }
signals:
    void bumped();
};

inline const Provider<Counter> counterProvider{[](Ref &ref) {
    auto counter = std::make_shared<Counter>();
    // notifyOn makes each bumped signal of this instance count as a change of counterProvider, so
    // dependents such as counterCopyProvider rebuild.
    ref.notifyOn(counter.get(), &Counter::bumped);
    return counter;
}};
// Copies count at build time, so it shows a new count only because a change rebuilds it.
inline const Provider<int> counterCopyProvider{
    [](Ref &ref) { return std::make_shared<int>(ref.watch(counterProvider)->count); }};

// Installed by init: only ShownError shows its own text; any other exception becomes the generic
// message.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ShownError &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong");
    }
}

} // namespace

class TestProviderContainer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_backend = std::make_unique<Backend>();
        // The Backend must exist before the container, since builders reach it through g_backend.
        g_backend = m_backend.get();
        m_container = std::make_unique<ProviderContainer>();
        m_container->setErrorDescriber(describe);
    }
    void cleanup()
    {
        // The container goes first so that disposal hooks, which increment g_backend->disposals,
        // still find the Backend.
        m_container.reset();
        g_backend = nullptr;
        m_backend.reset();
    }

    void buildsLazilyAndSharesOneInstance()
    {
        auto &c = *m_container;
        QVERIFY(!c.contains(resourceProvider));
        QCOMPARE(m_backend->builds, 0);

        auto first = c.watch(resourceProvider);
        // Two watches share one build: builds stays 1 and both handles hold the same pointer.
        auto second = c.watch(resourceProvider);
        QCOMPARE(m_backend->builds, 1);
        QCOMPARE(first.value(), second.value());

        // Watching a future provider starts its fetch at once, before any value is read.
        auto list = c.watch(listProvider);
        QCOMPARE(m_backend->args(), QStringList{"list:"});
    }

    void autoDisposesWhenLastHolderGoes_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("watch handle") << "handle";
        QTest::newRow("subscription") << "listen";
        QTest::newRow("dependent value") << "dependent";
    }
    void autoDisposesWhenLastHolderGoes()
    {
        QFETCH(QString, holder);
        auto &c = *m_container;
        // extra holds the value while the holder under test is attached, so disposal can only
        // follow from removing that holder.
        auto extra = c.watch(resourceProvider);
        const int serial = extra.value()->serial;

        WatchHandle<std::shared_ptr<int>> dependent;
        Subscription subscription;
        WatchHandle<std::shared_ptr<Resource>> handle;
        if (holder == "handle")
            handle = c.watch(resourceProvider);
        else if (holder == "listen")
            subscription = c.listen(resourceProvider, [](const std::shared_ptr<Resource> &) {});
        else
            dependent = c.watch(resourceSerialProvider);

        extra.reset();
        QVERIFY(c.contains(resourceProvider));
        QCOMPARE(m_backend->disposals, 0);

        // Only one of these three holders is set; the calls on the two default-constructed ones
        // must do nothing. Dropping resourceSerialProvider also releases its watch on
        // resourceProvider.
        handle.reset();
        subscription.cancel();
        dependent.reset();
        QVERIFY(!c.contains(resourceProvider));
        QVERIFY(!c.contains(resourceSerialProvider));
        QCOMPARE(m_backend->disposals, 1);

        auto again = c.watch(resourceProvider);
        // A new watch builds again, so serial 2 differs from the first serial 1.
        QCOMPARE(m_backend->builds, 2);
        QVERIFY(again.value()->serial != serial);
    }

    void keptAliveValueSurvivesUntilContainerGoes()
    {
        auto &c = *m_container;
        int serial = 0;
        {
            auto h = c.watch(keptResourceProvider);
            serial = h.value()->serial;
        }
        QVERIFY(c.contains(keptResourceProvider));
        QCOMPARE(c.read(keptResourceProvider)->serial, serial);
        QCOMPARE(m_backend->disposals, 0);

        m_container.reset();
        QCOMPARE(m_backend->disposals, 1);
    }

    void readOnlyValueGoesAtNextTurn()
    {
        auto &c = *m_container;
        QCOMPARE(c.read(resourceProvider)->serial, 1);
        c.read(keptResourceProvider);
        QVERIFY(c.contains(resourceProvider));
        // A value only read, never watched, stays until the event loop turns; QTRY_VERIFY spins
        // the loop until it is gone, while the kept-alive read survives.
        QTRY_VERIFY(!c.contains(resourceProvider));
        QCOMPARE(m_backend->disposals, 1);
        QVERIFY(c.contains(keptResourceProvider));

        // Nor does a text set while no screen shows it linger for the next visit.
        c.set(searchProvider, QStringLiteral("left over"));
        QTRY_VERIFY(!c.contains(searchProvider));
        QCOMPARE(c.read(searchProvider), QString());

        // A watch that arrives before the turn keeps it.
        c.read(resourceProvider);
        auto h = c.watch(resourceProvider);
        QCoreApplication::processEvents();
        QVERIFY(c.contains(resourceProvider));
    }

    void invalidatingUnwatchedValueDropsIt()
    {
        auto &c = *m_container;
        // Watching then dropping the handle leaves the KeepAlive instance unwatched; invalidating
        // it disposes instead of rebuilding, and the next read builds serial 2.
        c.watch(keptResourceProvider).reset();
        c.invalidate(keptResourceProvider);
        QVERIFY(!c.contains(keptResourceProvider));
        QCOMPARE(m_backend->disposals, 1);
        QCOMPARE(c.read(keptResourceProvider)->serial, 2);

        c.invalidate(resourceProvider); // never built: nothing happens
        QCOMPARE(m_backend->builds, 2);
    }

    void familyMembersAreSeparateAndInvalidatedAlone()
    {
        auto &c = *m_container;
        auto a = c.watch(detailProvider("a"));
        auto b = c.watch(detailProvider("b"));
        auto a2 = c.watch(detailProvider(QStringLiteral("a")));
        // Three watches but two fetches: equal ids share one member.
        QCOMPARE(m_backend->args(), (QStringList{"detail:a", "detail:b"}));
        m_backend->reply(0, "A");
        m_backend->reply(1, "B");
        QCOMPARE(a2.value().value(), "A");
        QCOMPARE(b.value().value(), "B");

        // Only member a refetches; a keeps "A" while refreshing and b is untouched.
        c.invalidate(detailProvider("a"));
        QCOMPARE(m_backend->args().last(), "detail:a");
        QVERIFY(a.value().isRefreshing());
        QVERIFY(!b.value().isLoading());

        c.invalidateFamily(detailProvider);
        // Five fetches so far: first loads of a and b, the refetch of a, and one refetch each from
        // invalidateFamily.
        QCOMPARE(m_backend->requests.size(), size_t(5));
        QVERIFY(b.value().isRefreshing());

        // Dropping b's only handle disposes b, while a, still watched, stays.
        b.reset();
        QVERIFY(!c.contains(detailProvider("b")));
        QVERIFY(c.contains(detailProvider("a")));
    }

    void refreshKeepsPreviousResult_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shownMessage");
        // Three earlier outcomes: data, a ShownError whose text is shown, and a plain error that
        // describe hides behind the generic message.
        QTest::newRow("previous data") << false << ""
                                       << "";
        QTest::newRow("previous shown error") << true << "Client not found"
                                              << "Client not found";
        QTest::newRow("previous other error") << true << ""
                                              << "Something went wrong";
    }
    void refreshKeepsPreviousResult()
    {
        QFETCH(bool, fails);
        QFETCH(QString, failure);
        QFETCH(QString, shownMessage);
        auto &c = *m_container;
        auto list = c.watch(listProvider);
        AsyncStatus status;
        status.bind(list);
        QVERIFY(status.showSpinner());

        if (!fails)
            m_backend->reply(0, "rows");
        else if (!failure.isEmpty())
            m_backend->fail(0, failure);
        else {
            // Set directly and settled by hand, because reply and fail each set their own field
            // before settling.
            m_backend->requests[0]->plainFailure = true;
            m_backend->settle(0);
        }
        QCOMPARE(status.hasData(), !fails);
        QCOMPARE(status.hasError(), fails);
        QCOMPARE(status.errorMessage(), shownMessage);

        QSignalSpy changed(&status, &AsyncStatus::changed);
        status.retry(); // what "Retry" runs: an invalidation
        QCOMPARE(m_backend->requests.size(), size_t(2));
        // After the retry the old result stays visible: loading and refreshing are both true, no
        // spinner shows, and status emits changed once.
        const AsyncValue<QString> refreshing = list.asyncValue();
        QVERIFY(refreshing.isLoading());
        QVERIFY(refreshing.isRefreshing());
        QVERIFY(!refreshing.showSpinner());
        QCOMPARE(refreshing.hasValue(), !fails);
        QCOMPARE(refreshing.hasError(), fails);
        if (!fails)
            QCOMPARE(refreshing.value(), "rows");
        QCOMPARE(changed.count(), 1);
        QVERIFY(status.loading() && status.refreshing() && !status.showSpinner());
        QCOMPARE(status.hasData(), !fails);
        QCOMPARE(status.errorMessage(), shownMessage);

        // Invalidating again while refreshing still keeps the old result.
        c.invalidate(listProvider);
        QVERIFY(list.value().isRefreshing());
        QCOMPARE(list.value().hasValue(), !fails);

        m_backend->reply(1, "stale"); // superseded by the third request
        QVERIFY(list.value().isRefreshing());
        // Only the newest request's answer lands; it clears a kept error and gives the second
        // changed emission.
        m_backend->reply(2, "new rows");
        QCOMPARE(list.value().value(), "new rows");
        QVERIFY(!status.loading() && !status.refreshing() && !status.hasError());
        QVERIFY(status.errorMessage().isEmpty());
        QCOMPARE(changed.count(), 2);
    }

    void refreshOfFirstLoadStillShowsSpinner()
    {
        auto &c = *m_container;
        auto list = c.watch(listProvider);
        // Invalidating before any answer has no previous result to keep, so the spinner still
        // shows, though a second fetch starts.
        c.invalidate(listProvider);
        QVERIFY(list.value().isLoading());
        QVERIFY(list.value().showSpinner());
        QCOMPARE(m_backend->requests.size(), size_t(2));
    }

    void inputChangeRefetchesWithSpinner()
    {
        auto &c = *m_container;
        auto list = c.watch(listProvider);
        AsyncStatus status;
        status.bind(list);
        m_backend->reply(0, "all");

        QSignalSpy changed(&status, &AsyncStatus::changed);
        // A changed input is not a refresh: the old "all" is dropped and a spinner shows, unlike
        // invalidate, which kept the previous value.
        c.set(searchProvider, QStringLiteral("ac"));
        QCOMPARE(m_backend->args().last(), "list:ac");
        QVERIFY(list.value().showSpinner());
        QVERIFY(!list.value().hasValue());
        QVERIFY(status.showSpinner() && !status.refreshing() && !status.hasData());
        QCOMPARE(changed.count(), 1);

        c.set(searchProvider, QStringLiteral("ac")); // same text: nothing to do
        QCOMPARE(m_backend->requests.size(), size_t(2));

        // update derives the new text from the current "ac", giving "acm" and a third fetch.
        c.update(searchProvider, [](const QString &s) { return s + "m"; });
        QCOMPARE(m_backend->args().last(), "list:acm");
    }

    void olderFetchNeverOverwritesNewer_data()
    {
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("older answers first") << true;
        QTest::newRow("older answers last") << false;
    }
    void olderFetchNeverOverwritesNewer()
    {
        QFETCH(bool, olderFirst);
        auto &c = *m_container;
        auto list = c.watch(listProvider);
        c.set(searchProvider, QStringLiteral("a"));
        c.set(searchProvider, QStringLiteral("ab"));
        // Three pending requests, numbered 0, 1 and 2; only the last matches the current search.
        QCOMPARE(m_backend->args(), (QStringList{"list:", "list:a", "list:ab"}));

        // In either order only request 2's answer is kept; answering request 1 first leaves the
        // spinner because it is superseded.
        if (olderFirst) {
            m_backend->reply(1, "for a");
            QVERIFY(list.value().showSpinner());
            m_backend->reply(2, "for ab");
        } else {
            m_backend->reply(2, "for ab");
            m_backend->reply(1, "for a");
            m_backend->reply(0, "for nothing");
        }
        QCOMPARE(list.value().value(), "for ab");
    }

    void fetchEndingAfterDisposalIsDropped()
    {
        auto &c = *m_container;
        int notified = 0;
        {
            // Both handles and the onChange hook end at the brace, disposing both providers while
            // their fetches still wait.
            auto list = c.watch(listProvider);
            auto late = c.watch(lateRefProvider);
            list.onChange(this, [&] { ++notified; });
        }
        QVERIFY(!c.contains(listProvider));
        QVERIFY(!c.contains(lateRefProvider));
        // Late answers notify nobody; lateRefProvider's builder resumes, touches its Ref after
        // disposal and counts one failure.
        m_backend->reply(0, "too late");
        m_backend->reply(1, "too late");
        QCOMPARE(notified, 0);
        QCOMPARE(m_backend->lateRefFailures, 1);
        QVERIFY(!c.contains(listProvider));

        // The container itself may go while a fetch runs.
        auto list = c.watch(listProvider);
        // The handle outlives the container; the later answer leaves its value loading instead of
        // updating it.
        m_container.reset();
        m_backend->reply(2, "after the container");
        QVERIFY(list.value().isLoading());
    }

    void derivedValueFollowsItsInput()
    {
        auto &c = *m_container;
        auto upper = c.watch(upperListProvider);
        AsyncStatus status;
        status.bind(upper);
        QVERIFY(status.showSpinner());

        m_backend->reply(0, "rows");
        QCOMPARE(upper.value().value(), "ROWS");

        c.invalidate(listProvider); // a refresh passes through with the old rows
        QVERIFY(upper.value().isRefreshing());
        QCOMPARE(upper.value().value(), "ROWS");
        QVERIFY(!status.showSpinner() && status.hasData());

        // The failure replaces the kept rows: the mapped value has no data and the ShownError text
        // is shown.
        m_backend->fail(1, "Server unavailable");
        QVERIFY(!upper.value().hasValue());
        QCOMPARE(status.errorMessage(), "Server unavailable");

        c.set(searchProvider, QStringLiteral("x")); // a new input: a fresh load
        QVERIFY(status.showSpinner() && !status.hasError());
        m_backend->reply(2, "x rows");
        QCOMPARE(upper.value().value(), "X ROWS");

        // Dropping the only watch disposes the whole chain, including listProvider and
        // searchProvider, which only it held.
        upper.reset();
        QVERIFY(!c.contains(listProvider));
        QVERIFY(!c.contains(searchProvider));
    }

    void listenerHearsChangesUntilCancelled()
    {
        auto &c = *m_container;
        QStringList heard;
        auto subscription = c.listen(
            searchProvider, [&](const QString &text) { heard << text; }, true);
        c.set(searchProvider, QStringLiteral("a"));
        c.set(searchProvider, QStringLiteral("b"));
        QCOMPARE(heard, (QStringList{"", "a", "b"}));

        // Cancelling the only listener disposes searchProvider, so the next set reaches a new
        // instance.
        subscription.cancel();
        QVERIFY(!c.contains(searchProvider));
        c.set(searchProvider, QStringLiteral("c")); // a fresh instance nobody listens to
        QCOMPARE(heard.size(), 3);
    }

    void signalOfValueCountsAsChange()
    {
        auto &c = *m_container;
        // The bump gives one changed emission and rebuilds copy, which then reads 1.
        auto copy = c.watch(counterCopyProvider);
        auto counter = c.watch(counterProvider);
        QSignalSpy changed(counter.notifier(), &ProviderNotifier::changed);
        counter.value()->bump();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(*copy.value(), 1);

        // The old instance's signal no longer counts once the value is rebuilt.
        const auto old = counter.value();
        // Invalidation builds a new Counter with count 0; bumps of the old one must no longer
        // count.
        c.invalidate(counterProvider);
        QVERIFY(counter.value() != old);
        QCOMPARE(*copy.value(), 0);
        const int before = changed.count();
        old->bump();
        QCOMPARE(changed.count(), before);
    }

    void statusFollowsRebindAndIgnoresNonChanges()
    {
        auto &c = *m_container;
        auto a = c.watch(detailProvider("a"));
        auto b = c.watch(detailProvider("b"));
        AsyncStatus status;
        QSignalSpy changed(&status, &AsyncStatus::changed);
        status.bind(a);
        QCOMPARE(changed.count(), 0); // unbound already reads as loading
        m_backend->reply(0, "A");
        QCOMPARE(changed.count(), 1);

        // Rebinding to b, still loading, emits changed because status moves from A's data to a
        // spinner.
        status.bind(b);
        QCOMPARE(changed.count(), 2);
        QVERIFY(status.showSpinner());
        c.invalidate(detailProvider("a")); // no longer bound
        QCOMPARE(changed.count(), 2);
        m_backend->reply(1, "B");
        QVERIFY(status.hasData());
        QCOMPARE(changed.count(), 3);
    }

    void errorTextDefaultsToGenericMessage()
    {
        ProviderContainer plain;
        // A container without a describer hides even ShownError text behind the generic message.
        QCOMPARE(plain.describeError(std::make_exception_ptr(ShownError("secret detail"))),
                 "Something went wrong");
    }

private:
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<ProviderContainer> m_container;
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_providercontainer.moc"

/*
 * Tests the profile set-up screen state against a real service started once per run, and against a
 * scripted HTTP peer when a failing reply is needed. Each test builds a Scope, which points the
 * API base at a service and installs a provider container app-wide, and usually signs up a fresh
 * account through the session controller. It then drives a Screen's state with setters, save and
 * skip, and checks the recording navigator, the snack notices, the session's business and the
 * business the service returns. Every test declares its Scope before its Screen, so the screen
 * state is destroyed while the container is still installed.
 */
#include "core/network/apiendpoints.h"
#include "core/state/appscope.h"
#include "core/widgets/appsnack.h"
#include "features/auth/data/authproviders.h"
#include "features/auth/presentation/profilesetupscreenstate.h"
#include "auth/screenfixture.h"
#include "support/realserver.h"
#include "support/scriptedhttpserver.h"
#include "support/taskprobe.h"

#include <QSignalSpy>
#include <nlohmann/json.hpp>
#include <QTest>

using namespace tallora;
using tallora::test::RecordingNavigator;
using tallora::test::RealServer;
using tallora::test::ScriptedHttpServer;
using tallora::test::ScriptedReply;

// Lets ScriptedReply serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(tallora::test::ScriptedReply)

namespace {

using Calls = QList<QPair<QString, QString>>;
// The navigator history expected once a screen leads on: exactly one "go" to the dashboard route,
// compared against RecordingNavigator::moves().
const Calls toDashboard{{QStringLiteral("go"), QStringLiteral("/dashboard")}};

// Turns a void task into one that yields true only after the wrapped task has been awaited to its
// end, so a probe's value shows that it finished.
QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// The app's container for one test, pointed at a service; screens find it through AppScope.
struct Scope
{
    // Both settings are process-wide. The destructor clears the container so a later test starts
    // without one, but the base URL stays until the next Scope sets it.
    explicit Scope(const QString &apiBase)
    {
        ApiEndpoints::setBaseUrl(apiBase);
        AppScope::setContainer(&container);
    }
    ~Scope() { AppScope::setContainer(nullptr); }

    std::shared_ptr<AuthController> controller() { return container.read(authControllerProvider); }
    // Waits up to 10 s for the controller to leave Checking, that is, to finish its stored-session
    // check. Returns false on a timeout.
    bool settled()
    {
        const auto c = controller();
        return QTest::qWaitFor([&] { return c->status() != AuthStatus::Checking; }, 10000);
    }
    // The profile as the service now holds it.
    std::optional<Business> serviceBusiness()
    {
        // Fetches the profile through the repository's me() call. Returns the first element of the
        // result pair when the probe holds a value, and nullopt otherwise.
        const auto probe = tallora::test::run(container.read(authRepositoryProvider)->me());
        return probe->value ? std::optional<Business>(probe->value->first) : std::nullopt;
    }

    // Its address is what AppScope hands to screen states for as long as this Scope lives.
    ProviderContainer container;
};

// A screen state as the page creates it, with a recording navigator and a short pause.
struct Screen
{
    // finishDelay is the pause, in milliseconds, between the state reporting done and the
    // navigator moving. Tests that check the navigator is still idle pick a pause longer than
    // their checks.
    explicit Screen(int finishDelay = 60)
    {
        state = new ProfileSetupScreenState;
        state->setNavigator(&navigator);
        state->setFinishDelay(finishDelay);
    }
    ~Screen() { delete state; }

    RecordingNavigator navigator;
    // A QPointer, so that when a test deletes the state early the pointer becomes null and the
    // destructor's delete does nothing.
    QPointer<ProfileSetupScreenState> state;
};

// Waits up to 10 s for the current save to end. Returns false on a timeout.
bool savingEnded(ProfileSetupScreenState *state)
{
    return QTest::qWaitFor([&] { return !state->saving(); }, 10000);
}

} // namespace

class TestProfileSetup : public QObject
{
    Q_OBJECT

    RealServer m_server;
    // Makes every sign-up address unique across the shared server: the first call uses setup1@...,
    // the second setup2@..., and so on.
    int m_accounts = 0;

    // A new account signed up through the session controller of `scope`.
    bool signUp(Scope &scope, const QString &businessName)
    {
        // Gives up rather than request a code while the stored-session check is still running.
        if (!scope.settled())
            return false;
        const QString email = QStringLiteral("setup%1@example.com").arg(++m_accounts);
        const auto controller = scope.controller();
        const auto request = tallora::test::run(done(controller->requestOtp(
            businessName, email, QStringLiteral("Asha Rao"), QStringLiteral("signup"))));
        if (!request->value)
            return false;
        // The code is read from the server's record of the last code sent to that address.
        const auto verify = tallora::test::run(done(controller->verifyOtp(
            m_server.latestCode(email), email, QStringLiteral("signup"))));
        // Succeeds only if verification completed and the controller now reports Authenticated.
        return verify->value && controller->status() == AuthStatus::Authenticated;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void finishesWithoutChanges_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("save with every field empty") << false;
        QTest::newRow("skip") << true;
    }

    // Neither an empty save nor a skip changes the profile; both show the cover, then lead on.
    void finishesWithoutChanges()
    {
        QFETCH(bool, skip);
        Scope scope(m_server.apiBase());
        QVERIFY(signUp(scope, QStringLiteral("Sharma Interiors")));
        // Snapshot of the freshly signed-up profile. Both the service copy and the session copy
        // must still equal it at the end.
        const Business before = *scope.controller()->state().business;

        // A 300 ms pause, so the idle-navigator check below runs inside it.
        Screen screen(300);
        QVERIFY(screen.state->hasBusiness());
        QCOMPARE(screen.state->subtitle(),
                 QStringLiteral("Details for Sharma Interiors — shown on every document you send."));
        screen.state->setCity(QStringLiteral("   ")); // white space alone is not a value
        QSignalSpy doneSpy(screen.state, &ProfileSetupScreenState::doneChanged);
        if (skip) {
            screen.state->skip();
            // Skip never starts a request.
            QVERIFY(!screen.state->saving());
        } else {
            screen.state->save();
            // Save raises saving at once, but done only after the reply arrives.
            QVERIFY(screen.state->saving());
            QVERIFY(!screen.state->done());
            QVERIFY(savingEnded(screen.state));
        }
        QVERIFY(screen.state->done());
        // Done is announced exactly once.
        QCOMPARE(doneSpy.count(), 1);
        // The cover stays for the pause before the dashboard follows.
        QVERIFY(screen.navigator.calls.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !screen.navigator.calls.isEmpty(); }, 5000));
        QCOMPARE(screen.navigator.moves(), toDashboard);

        // An all-empty save sent nothing that changed the profile, in the service or in the
        // session.
        QCOMPARE(scope.serviceBusiness(), std::optional<Business>(before));
        QCOMPARE(scope.controller()->state().business, std::optional<Business>(before));
    }

    void savesTrimmedValuesIntoTheSession()
    {
        Scope scope(m_server.apiBase());
        QVERIFY(signUp(scope, QStringLiteral("Mehta Builders")));
        {
            Screen screen;
            // Leading and trailing spaces, tabs and newlines must all be stripped before sending.
            screen.state->setPhone(QStringLiteral("  +91 98765 43210 "));
            screen.state->setCity(QStringLiteral("  Pune  "));
            screen.state->setGstin(QStringLiteral("\t27AAFCM1234K1Z5\n"));
            screen.state->save();
            QVERIFY(savingEnded(screen.state));
            QVERIFY(screen.state->done());
            // The typed text stays as typed; only what is sent is trimmed.
            QCOMPARE(screen.state->city(), QStringLiteral("  Pune  "));
        }
        // The session has the saved profile at once, as settings will show it without a fetch.
        const Business inSession = *scope.controller()->state().business;
        QCOMPARE(inSession.phone(), std::optional<QString>(QStringLiteral("+91 98765 43210")));
        QCOMPARE(inSession.city(), std::optional<QString>(QStringLiteral("Pune")));
        QCOMPARE(inSession.gstin(), std::optional<QString>(QStringLiteral("27AAFCM1234K1Z5")));
        // A field never typed stays unset rather than becoming an empty string.
        QCOMPARE(inSession.address(), std::nullopt);
        // The session copy matches what the service stored.
        QCOMPARE(scope.serviceBusiness(), std::optional<Business>(inSession));

        // A second pass: an empty city keeps the saved one, a new address is added.
        Screen again;
        again.state->setCity(QString());
        again.state->setAddress(QStringLiteral(" 14 MG Road "));
        again.state->save();
        QVERIFY(savingEnded(again.state));
        const auto stored = scope.serviceBusiness();
        QVERIFY(stored);
        QCOMPARE(stored->city(), std::optional<QString>(QStringLiteral("Pune")));
        QCOMPARE(stored->address(), std::optional<QString>(QStringLiteral("14 MG Road")));
        // Fields not touched in the second pass keep their saved values.
        QCOMPARE(stored->phone(), std::optional<QString>(QStringLiteral("+91 98765 43210")));
    }

    // The service refuses the save: the notice shows why, the typed values stay, and a
    // corrected save goes through.
    void refusedSaveKeepsTheInput()
    {
        Scope scope(m_server.apiBase());
        QVERIFY(signUp(scope, QStringLiteral("Kapoor Studio")));
        const Business before = *scope.controller()->state().business;
        QSignalSpy notices(AppSnack::instance(), &AppSnack::shown);

        Screen screen;
        // A value the service refuses; the notice text must name the GSTIN field.
        const QString tooLong = QStringLiteral("27AAFCK1234K1Z5-EXTRA-CHARS");
        screen.state->setPhone(QStringLiteral("022 2345 6789"));
        screen.state->setGstin(tooLong);
        screen.state->save();
        QVERIFY(savingEnded(screen.state));
        // Exactly one notice appears. Its first signal argument is the kind, its second the
        // message.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).value<AppSnack::Kind>(), AppSnack::Error);
        QVERIFY2(notices.first().at(1).toString().contains(QStringLiteral("GSTIN")),
                 qPrintable(notices.first().at(1).toString()));
        QVERIFY(!screen.state->done());
        QCOMPARE(screen.state->gstin(), tooLong);
        QCOMPARE(screen.state->phone(), QStringLiteral("022 2345 6789"));
        // A refused save leaves the session's business untouched.
        QCOMPARE(scope.controller()->state().business, std::optional<Business>(before));
        QTest::qWait(120); // past the pause: still nowhere
        QVERIFY(screen.navigator.calls.isEmpty());

        // Only the GSTIN is corrected; the phone typed earlier goes out again with it.
        screen.state->setGstin(QStringLiteral("27AAFCK1234K1Z5"));
        screen.state->save();
        QVERIFY(savingEnded(screen.state));
        QVERIFY(screen.state->done());
        QCOMPARE(scope.controller()->state().business->phone(),
                 std::optional<QString>(QStringLiteral("022 2345 6789")));
        QVERIFY(QTest::qWaitFor([&] { return !screen.navigator.calls.isEmpty(); }, 5000));
        QCOMPARE(screen.navigator.moves(), toDashboard);
    }

    void failedSaveShowsTheServiceMessage_data()
    {
        // reply is what the peer returns for /api/business; message is the notice text expected
        // for it.
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("message");
        // With per-field errors, the notice shows the field message rather than the top-level
        // "Invalid input".
        QTest::newRow("422 with a field message")
            << ScriptedReply::json(422, R"({"error":{"code":"VALIDATION_ERROR","message":"Invalid input",)"
                                        R"("fields":{"phone":"Phone number is too long"}}})")
            << QStringLiteral("Phone number is too long");
        // An empty error body falls back to the generic message.
        QTest::newRow("500 without a body")
            << ScriptedReply::text(500, QByteArray())
            << QStringLiteral("Something went wrong. Please try again.");
    }

    void failedSaveShowsTheServiceMessage()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, message);
        // Stands in for the service: /api/auth/me returns a signed-in user whose business has a
        // city but no phone.
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        peer.on(QStringLiteral("/api/auth/me"),
                ScriptedReply::json(200, R"({"user":{"id":"u1","business_id":"b1","email":"k@example.com"},)"
                                         R"("business":{"id":"b1","name":"Kiran Tiles","owner_name":"Kiran",)"
                                         R"("email":"k@example.com","city":"Kochi"}})"));
        peer.on(QStringLiteral("/api/business"), reply);
        Scope scope(peer.url(QStringLiteral("/api")));
        // A stored token pair makes the controller's session check call the scripted /api/auth/me
        // and end Authenticated.
        tallora::test::run(done(scope.container.read(secureStorageProvider)
                                    ->saveSession(QStringLiteral("a"), QStringLiteral("r"))));
        QVERIFY(scope.settled());
        QCOMPARE(scope.controller()->status(), AuthStatus::Authenticated);
        QSignalSpy notices(AppSnack::instance(), &AppSnack::shown);

        Screen screen;
        screen.state->setPhone(QStringLiteral("  +91 98765 43210 0000 "));
        screen.state->setCity(QStringLiteral(" "));
        screen.state->save();
        QVERIFY(savingEnded(screen.state));
        // What went out: the whole profile, the phone trimmed, the blank city not a change.
        QCOMPARE(peer.count(QStringLiteral("/api/business")), 1);
        const auto put = peer.requests(QStringLiteral("/api/business")).first();
        QCOMPARE(put.method, QByteArray("PUT"));
        const auto body = nlohmann::json::parse(put.body.toStdString());
        // Twelve keys: the whole profile is sent, not only the changed fields.
        QCOMPARE(body.size(), size_t(12));
        QCOMPARE(body.value("phone", ""), std::string("+91 98765 43210 0000"));
        // The blank city input is not a change, so the stored city is sent.
        QCOMPARE(body.value("city", ""), std::string("Kochi"));
        // An unset field goes out as JSON null rather than being left out.
        QVERIFY(body.at("address").is_null());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).value<AppSnack::Kind>(), AppSnack::Error);
        QCOMPARE(notices.first().at(1).toString(), message);
        QCOMPARE(screen.state->phone(), QStringLiteral("  +91 98765 43210 0000 "));
        QVERIFY(!screen.state->done());
        QTest::qWait(120);
        QVERIFY(screen.navigator.calls.isEmpty());
        // After the failed save the session still has no phone.
        QCOMPARE(scope.controller()->state().business->phone(), std::nullopt);

        // "Skip for now" still leads on after a failure.
        screen.state->skip();
        QVERIFY(QTest::qWaitFor([&] { return !screen.navigator.calls.isEmpty(); }, 5000));
        QCOMPARE(screen.navigator.moves(), toDashboard);
    }

    // With no signed-in business, save and skip do nothing: no saving, no done, no navigation and
    // no notice.
    void withoutBusinessNothingHappens()
    {
        Scope scope(m_server.apiBase());
        QVERIFY(scope.settled());
        QCOMPARE(scope.controller()->status(), AuthStatus::Unauthenticated);
        QSignalSpy notices(AppSnack::instance(), &AppSnack::shown);

        Screen screen;
        QVERIFY(!screen.state->hasBusiness());
        QCOMPARE(screen.state->subtitle(),
                 QStringLiteral("This appears on every quotation and invoice you send."));
        screen.state->setPhone(QStringLiteral("+91 98765 43210"));
        screen.state->save();
        QVERIFY(!screen.state->saving());
        screen.state->skip();
        QVERIFY(!screen.state->done());
        QTest::qWait(150);
        QVERIFY(screen.navigator.calls.isEmpty());
        QCOMPARE(notices.count(), 0);
    }

    // With no container installed at all, save and skip leave the state idle and not done.
    void withoutContainerNothingHappens()
    {
        AppScope::setContainer(nullptr);
        Screen screen;
        QVERIFY(!screen.state->hasBusiness());
        screen.state->save();
        screen.state->skip();
        QVERIFY(!screen.state->saving());
        QVERIFY(!screen.state->done());
    }

    // The screen exists before the sign-up, so its subtitle must follow the session as it gains a
    // business, with businessChanged emitted at least once.
    void subtitleFollowsTheSession()
    {
        Scope scope(m_server.apiBase());
        QVERIFY(scope.settled());
        Screen screen;
        QSignalSpy changed(screen.state, &ProfileSetupScreenState::businessChanged);
        QVERIFY(signUp(scope, QStringLiteral("Nair Electricals")));
        QVERIFY(changed.count() >= 1);
        QVERIFY(screen.state->hasBusiness());
        QCOMPARE(screen.state->subtitle(),
                 QStringLiteral("Details for Nair Electricals — shown on every document you send."));
    }

    // "Skip for now" stays usable during a save: the cover and the dashboard follow once,
    // and the save still lands in the session.
    void skipDuringSaveLeadsOnAndTheSaveLands()
    {
        Scope scope(m_server.apiBase());
        QVERIFY(signUp(scope, QStringLiteral("Verma Tiles")));
        // A 150 ms pause, shorter than the wait after navigation below.
        Screen screen(150);
        screen.state->setPhone(QStringLiteral("+91 90000 11111"));
        screen.state->save();
        // Skip while the save is running: done is set at once while saving is still true.
        screen.state->skip();
        QVERIFY(screen.state->done());
        QVERIFY(screen.state->saving());
        QVERIFY(savingEnded(screen.state));
        QVERIFY(QTest::qWaitFor([&] { return !screen.navigator.calls.isEmpty(); }, 5000));
        // Waits past the pause to show that the save ending does not cause a second move.
        QTest::qWait(300);
        QCOMPARE(screen.navigator.moves(), toDashboard);
        QCOMPARE(scope.controller()->state().business->phone(),
                 std::optional<QString>(QStringLiteral("+91 90000 11111")));
    }

    void leftScreenNavigatesNowhere_data()
    {
        QTest::addColumn<bool>("duringSave");
        QTest::newRow("left during the pause") << false;
        QTest::newRow("left during the save") << true;
    }

    // Deleting the state, whether during the pause or during the save, must leave the navigator
    // untouched. The QPointer then nulls itself.
    void leftScreenNavigatesNowhere()
    {
        QFETCH(bool, duringSave);
        Scope scope(m_server.apiBase());
        QVERIFY(signUp(scope, QStringLiteral("Iyer Works")));
        QSignalSpy notices(AppSnack::instance(), &AppSnack::shown);
        Screen screen(100);
        if (duringSave) {
            screen.state->setCity(QStringLiteral("Chennai"));
            screen.state->save();
            delete screen.state;
            // The save outlives the screen and still replaces the session's business.
            QVERIFY(QTest::qWaitFor(
                [&] { return scope.controller()->state().business->city().has_value(); }, 10000));
            QCOMPARE(scope.controller()->state().business->city(),
                     std::optional<QString>(QStringLiteral("Chennai")));
        } else {
            screen.state->skip();
            QVERIFY(screen.state->done());
            delete screen.state;
        }
        // Well past the 100 ms pause. A save that completes after the screen is gone shows no
        // notice.
        QTest::qWait(300);
        QVERIFY(screen.navigator.calls.isEmpty());
        QCOMPARE(notices.count(), 0);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestProfileSetup)
#include "tst_profilesetup.moc"

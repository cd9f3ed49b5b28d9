/*
 * Tests the six-box code screen state. It covers how edits, pastes and backspaces fill boxes and
 * move focus, when a full code is sent for checking, and the resend cooldown. It also covers what
 * happens when the reply brings a wrong code or arrives for a deleted screen. A scripted peer
 * fixes replies and can hold them, so an in-flight request can be observed; RealServer issues real
 * codes, which latestCode reads back. After useManualClock, tests step the 60-second cooldown
 * themselves with tick().
 */
#include "features/auth/data/authproviders.h"
#include "features/auth/presentation/otpverificationscreenstate.h"

#include "auth/screenfixture.h"
#include "support/realserver.h"
#include "support/scriptedhttpserver.h"
#include "support/taskprobe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tallora;
using namespace tallora::test;

namespace {

// Full request paths that the scripted peer counts and answers on.
const QString kOtpRequest = QStringLiteral("/api/auth/otp/request");
const QString kOtpVerify = QStringLiteral("/api/auth/otp/verify");
// The notice the screen shows after the real service rejects a code.
const QString kWrongCodeMessage = QStringLiteral("That code is not right. Check it and try again.");

// One empty string per box, kBoxCount of them: the box list of a screen where nothing is typed.
QStringList emptyBoxes()
{
    return QStringList(OtpVerificationScreenState::kBoxCount, QString());
}

// Asks for a code through the shared auth controller. Passing a business name makes it a sign-up
// that also sends a fixed owner name; otherwise both names are left out. It returns true so that
// run() can report completion.
QCoro::Task<bool> requestCode(QString email, QString purpose, std::optional<QString> business)
{
    const auto controller = AppScope::container()->read(authControllerProvider);
    co_await controller->requestOtp(business,
                                    email,
                                    business ? std::optional<QString>(QStringLiteral("Asha Rao"))
                                             : std::nullopt,
                                    purpose);
    co_return true;
}

// Any six digits other than `code`.
QString wrongCode(const QString &code)
{
    // Changes only the first digit, with 9 wrapping to 0, so 482913 becomes 582913. The code keeps
    // six digits but can never match.
    QString wrong = code;
    wrong[0] = code.at(0) == u'9' ? u'0' : QChar(code.at(0).unicode() + 1);
    return wrong;
}

// Feeds one character per box, left to right, as a user types. The sixth digit can already trigger
// a submission.
void typeCode(OtpVerificationScreenState &state, const QString &code)
{
    for (int i = 0; i < code.size(); ++i)
        state.boxEdited(i, code.mid(i, 1));
}

} // namespace

class TestOtpScreen : public QObject
{
    Q_OBJECT

    RealServer m_server;

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

    void boxRules_data()
    {
        QTest::addColumn<QString>("before");   // digits typed into boxes 0.. first
        QTest::addColumn<int>("focusBefore");  // where the focus is before the step
        QTest::addColumn<QString>("op");       // "edit" or "backspace"
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");     // the box's new text, for an edit
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("submitted");

        // Builds an expected box list, so b("12_4") gives 1, 2, empty, 4 and two empty boxes. Each
        // character fills its own box, and an underscore leaves its box empty.
        const auto b = [](const char *digits) {
            QStringList boxes = emptyBoxes();
            const QString d = QString::fromLatin1(digits);
            for (int i = 0; i < d.size(); ++i)
                boxes[i] = d[i] == u'_' ? QString() : QString(d[i]);
            return boxes;
        };

        // A focus of -1 means no box holds focus, which is what the rows expect once a full code
        // has been submitted.
        QTest::newRow("six digits with a space pasted into box 0")
            << "" << 0 << "edit" << 0 << "123 456" << b("123456") << -1 << true;
        QTest::newRow("four digits into empty box 3, boxes 0-2 full")
            << "123" << 3 << "edit" << 3 << "4567" << b("123456") << -1 << true;
        // A paste spreads right only from the box it lands in. With boxes 0-2 empty, the code is
        // incomplete and is not sent, and the 7 that would go past box 5 is dropped.
        QTest::newRow("four digits into empty box 3, boxes 0-2 empty")
            << "" << 3 << "edit" << 3 << "4567" << b("___456") << -1 << false;
        // Non-digits are stripped before spreading, so the four digits fill boxes 0-3 and focus
        // moves to the next empty box, 4.
        QTest::newRow("paste with letters and dashes keeps the digits")
            << "" << 0 << "edit" << 0 << "Code: 12-34" << b("1234") << 4 << false;
        QTest::newRow("typing in box 5 with the rest full")
            << "12345" << 5 << "edit" << 5 << "6" << b("123456") << -1 << true;
        QTest::newRow("typing in box 2 moves on to box 3")
            << "12" << 2 << "edit" << 2 << "7" << b("127") << 3 << false;
        // Box 2 already holds 7 when it receives "78". The new digit 8 moves on into box 3, and
        // focus moves to 4.
        QTest::newRow("a digit typed into a full box spreads right")
            << "127" << 2 << "edit" << 2 << "78" << b("1278") << 4 << false;
        QTest::newRow("a letter in an empty box is dropped")
            << "12" << 2 << "edit" << 2 << "a" << b("12") << 2 << false;
        QTest::newRow("a letter in a full box is dropped")
            << "12" << 1 << "edit" << 1 << "2x" << b("12") << 1 << false;
        QTest::newRow("emptying a box leaves the focus")
            << "127" << 2 << "edit" << 2 << "" << b("12") << 2 << false;
        // Backspace in an empty box clears the box before it and focuses that one, so from box 3
        // it empties box 2.
        QTest::newRow("backspace in empty box 3 empties box 2")
            << "123" << 3 << "backspace" << 3 << "" << b("12") << 2 << false;
        QTest::newRow("backspace in empty box 0 does nothing more")
            << "" << 0 << "backspace" << 0 << "" << b("") << 0 << false;
        // While the box still holds a digit, the state changes nothing and leaves the deletion to
        // the box's own editing.
        QTest::newRow("backspace in a full box is left to the box")
            << "1234" << 3 << "backspace" << 3 << "" << b("1234") << 3 << false;
    }

    void boxRules()
    {
        QFETCH(QString, before);
        QFETCH(int, focusBefore);
        QFETCH(QString, op);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QStringList, boxes);
        QFETCH(int, focus);
        QFETCH(bool, submitted);

        // The verification is held, so a submission shows as one waiting request.
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        // The 400 reply is never released, so a submitted code stays verifying and shows up as one
        // held request.
        ScriptedReply held = ScriptedReply::json(400, "{}");
        held.hold = true;
        peer.on(kOtpVerify, held);
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        OtpVerificationScreenState state(QStringLiteral("asha@example.com"));
        typeCode(state, before);
        state.setFocusIndex(focusBefore);
        // The spy starts after the setup, so it counts only the step under test.
        QSignalSpy focusSpy(&state, &OtpVerificationScreenState::focusRequested);

        if (op == u"edit")
            state.boxEdited(box, text);
        else
            state.boxBackspace(box);

        QCOMPARE(state.boxes(), boxes);
        QCOMPARE(state.focusIndex(), focus);
        // A focus change must be announced once, with the new index. Rows where focus stays put do
        // not check the spy.
        if (focus != focusBefore) {
            QCOMPARE(focusSpy.size(), 1);
            QCOMPARE(focusSpy.first().at(0).toInt(), focus);
        }
        QCOMPARE(state.verifying(), submitted);
        if (submitted)
            QTRY_COMPARE(peer.heldCount(), 1);
        // Lets a stray request reach the peer before the count is checked.
        QTest::qWait(30);
        QCOMPARE(peer.count(kOtpVerify), submitted ? 1 : 0);
    }

    // Edits while a verification runs never start a second one; neither does the button.
    void submitsOnce()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        ScriptedReply held = ScriptedReply::json(
            400, R"({"error":{"code":"INVALID_CODE","message":"Wrong code."}})");
        held.hold = true;
        peer.on(kOtpVerify, held);
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        OtpVerificationScreenState state(QStringLiteral("asha@example.com"));

        // The sixth digit submits. The later edits and the explicit verify all arrive while
        // verifying, and none may start another request.
        typeCode(state, QStringLiteral("123456"));
        QVERIFY(state.verifying());
        state.boxEdited(5, QStringLiteral("67"));
        state.boxEdited(0, QStringLiteral("1 2 3 4 5 6"));
        state.verify();
        QTRY_COMPARE(peer.heldCount(), 1);
        QTest::qWait(50);
        QCOMPARE(peer.count(kOtpVerify), 1);
        // The body holds the code as it stood at submission, not the later edits.
        QCOMPARE(QJsonDocument::fromJson(peer.requests(kOtpVerify).first().body)
                     .object()
                     .value("code")
                     .toString(),
                 QStringLiteral("123456"));
        // Releasing the held 400 reply ends verifying, and still only one request was made.
        peer.releaseHeld();
        QTRY_VERIFY(!state.verifying());
        QCOMPARE(peer.count(kOtpVerify), 1);
    }

    void incompleteCodeIsNotSent()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        OtpVerificationScreenState state(QStringLiteral("asha@example.com"));
        typeCode(state, QStringLiteral("12345"));
        SnackLog snacks;
        state.verify();
        // Five digits fail locally with a notice; the request is never sent.
        QCOMPARE(snacks.messages(), QStringList{QStringLiteral("Enter the 6-digit code")});
        QVERIFY(!state.verifying());
        QTest::qWait(30);
        QCOMPARE(peer.count(kOtpVerify), 0);
    }

    // Against the real service: a wrong code, then the right one, for a sign-up and a login.
    void wrongThenRightCode()
    {
        ScreenScope scope(m_server.apiBase());
        const QString email = QStringLiteral("otp.owner@example.com");
        QVERIFY(run(requestCode(email, QStringLiteral("signup"), QStringLiteral("Dovira")))->value);
        const QString code = m_server.latestCode(email);
        QCOMPARE(code.size(), 6);

        RecordingNavigator nav;
        // Made on the heap so it can be deleted before the login half begins.
        auto *state = new OtpVerificationScreenState(email, QStringLiteral("signup"),
                                                     QStringLiteral("Dovira"),
                                                     QStringLiteral("Asha Rao"));
        state->setNavigator(&nav);
        // With the manual clock, the cooldown holds its start value for the check further down.
        state->useManualClock();
        QSignalSpy shakes(state, &OtpVerificationScreenState::shakeRequested);
        SnackLog snacks;

        // The wrong code submits on its sixth digit. The rejection clears every box, puts focus
        // back on box 0, marks error and asks for one shake.
        typeCode(*state, wrongCode(code));
        QTRY_VERIFY(!state->verifying());
        QCOMPARE(snacks.messages(), QStringList{kWrongCodeMessage});
        QVERIFY(snacks.lastIsError());
        QVERIFY(state->error());
        QCOMPARE(shakes.size(), 1);
        QCOMPARE(state->boxes(), emptyBoxes());
        QCOMPARE(state->focusIndex(), 0);
        QVERIFY(nav.calls.isEmpty());
        QCOMPARE(state->cooldown(), OtpVerificationScreenState::kCooldownSeconds);

        // The first digit typed removes the red borders.
        state->boxEdited(0, code.left(1));
        QVERIFY(!state->error());
        for (int i = 1; i < 6; ++i)
            state->boxEdited(i, code.mid(i, 1));
        // The right code completes the sign-up, goes to /setup and leaves the controller
        // authenticated.
        QTRY_COMPARE(nav.calls.size(), 1);
        QCOMPARE(nav.calls.first().verb, QStringLiteral("go"));
        QCOMPARE(nav.calls.first().location, QStringLiteral("/setup"));
        QVERIFY(!state->verifying());
        const auto controller = AppScope::container()->read(authControllerProvider);
        QCOMPARE(controller->status(), AuthStatus::Authenticated);
        delete state;

        // The same address again, by login.
        QVERIFY(run(requestCode(email, QStringLiteral("login"), std::nullopt))->value);
        const QString loginCode = m_server.latestCode(email);
        RecordingNavigator loginNav;
        OtpVerificationScreenState login(email, QStringLiteral("login"));
        login.setNavigator(&loginNav);
        QCOMPARE(login.submitLabel(), QStringLiteral("Log in"));
        // The whole code pasted into box 0 fills all six boxes and submits, and a login goes to
        // /dashboard.
        login.boxEdited(0, loginCode);
        QTRY_COMPARE(loginNav.calls.size(), 1);
        QCOMPARE(loginNav.calls.first().location, QStringLiteral("/dashboard"));
    }

    void cooldownAndResend()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        peer.on(kOtpRequest, ScriptedReply::json(200, "{}"));
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        OtpVerificationScreenState state(QStringLiteral("asha@example.com"),
                                         QStringLiteral("signup"), QStringLiteral("Dovira"),
                                         QStringLiteral("Asha Rao"));
        state.useManualClock();
        SnackLog snacks;

        // A new screen starts its cooldown at 60, and resend is refused while it runs.
        QCOMPARE(state.cooldown(), 60);
        QVERIFY(state.cooldownRunning());
        QVERIFY(!state.canResend());
        QCOMPARE(state.resendText(), QStringLiteral("Resend code in 60s"));
        state.resend();
        QVERIFY(!state.resending());

        // 59 ticks bring the cooldown to 1. The text follows the number, and resend still sends
        // nothing.
        for (int i = 0; i < 59; ++i)
            state.tick();
        QCOMPARE(state.cooldown(), 1);
        QCOMPARE(state.resendText(), QStringLiteral("Resend code in 1s"));
        QVERIFY(!state.canResend());
        state.resend();
        QTest::qWait(30);
        QCOMPARE(peer.count(kOtpRequest), 0);

        // The sixtieth tick reaches 0, stops the countdown and enables resend.
        state.tick();
        QCOMPARE(state.cooldown(), 0);
        QVERIFY(!state.cooldownRunning());
        QVERIFY(state.canResend());
        QCOMPARE(state.resendText(), QStringLiteral("Resend code"));
        state.tick(); // the timer is cancelled: nothing moves
        QCOMPARE(state.cooldown(), 0);

        // Resend sets resending at once. The second press while sending is ignored, so the peer
        // sees exactly one request.
        state.resend();
        QVERIFY(state.resending());
        QVERIFY(!state.canResend());
        QCOMPARE(state.resendText(), QStringLiteral("Sending..."));
        state.resend(); // a second press while sending
        QTRY_VERIFY(!state.resending());
        QCOMPARE(peer.count(kOtpRequest), 1);
        // The resent request reuses the screen's address, purpose and both names.
        const QJsonObject body =
            QJsonDocument::fromJson(peer.requests(kOtpRequest).first().body).object();
        QCOMPARE(body.value("email").toString(), QStringLiteral("asha@example.com"));
        QCOMPARE(body.value("purpose").toString(), QStringLiteral("signup"));
        QCOMPARE(body.value("business_name").toString(), QStringLiteral("Dovira"));
        QCOMPARE(body.value("owner_name").toString(), QStringLiteral("Asha Rao"));
        QCOMPARE(snacks.messages(),
                 QStringList{QStringLiteral("A new code was sent to asha@example.com")});
        QVERIFY(!snacks.lastIsError());
        // A successful resend restarts the cooldown at 60, and ticking counts it down again.
        QCOMPARE(state.cooldown(), 60);
        QVERIFY(state.cooldownRunning());
        QCOMPARE(state.resendText(), QStringLiteral("Resend code in 60s"));
        state.tick();
        QCOMPARE(state.cooldown(), 59);
    }

    void resendFailureKeepsCooldownAtZero()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        peer.on(kOtpRequest, ScriptedReply::json(429, R"({"error":{"code":"RATE_LIMITED",)"
                                                      R"("message":"Slow down."}})"));
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        OtpVerificationScreenState state(QStringLiteral("asha@example.com"));
        state.useManualClock();
        // Sixty ticks finish the cooldown, so resend is allowed. A failed resend shows the error
        // message and keeps the cooldown at 0, so the user can try again.
        for (int i = 0; i < 60; ++i)
            state.tick();
        SnackLog snacks;
        state.resend();
        QTRY_VERIFY(!state.resending());
        QCOMPARE(snacks.messages(), QStringList{QStringLiteral("Slow down.")});
        QVERIFY(snacks.lastIsError());
        QCOMPARE(state.cooldown(), 0);
        QVERIFY(state.canResend());
    }

    // The real one-second timer drives the same ticks.
    void realTimerTicks()
    {
        // Without useManualClock, the state's own one-second timer ticks, and within three seconds
        // the cooldown must have dropped to 59.
        OtpVerificationScreenState state(QStringLiteral("asha@example.com"));
        QVERIFY(state.cooldownRunning());
        QTRY_COMPARE_WITH_TIMEOUT(state.cooldown(), 59, 3000);
    }

    void goneWhileRequestRuns_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("verify") << "verify";
        QTest::newRow("resend") << "resend";
    }

    // A code screen closed while its request is held neither crashes, navigates nor shows a
    // notice; a twin screen that stays open shows that the answer did arrive.
    void goneWhileRequestRuns()
    {
        QFETCH(QString, action);
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        // Both endpoints hold their replies, so the screen can be deleted while either request is
        // open.
        ScriptedReply verifyReply = ScriptedReply::json(
            400, R"({"error":{"code":"INVALID_CODE","message":"Wrong code."}})");
        verifyReply.hold = true;
        ScriptedReply resendReply = ScriptedReply::json(200, "{}");
        resendReply.hold = true;
        peer.on(kOtpVerify, verifyReply);
        peer.on(kOtpRequest, resendReply);
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        RecordingNavigator goneNav;
        SnackLog snacks;

        // The deleted screen is made on the heap; its twin lives on the stack until the test ends.
        auto *gone = new OtpVerificationScreenState(QStringLiteral("asha@example.com"));
        OtpVerificationScreenState kept(QStringLiteral("ravi@example.com"));
        gone->setNavigator(&goneNav);
        for (auto *s : {gone, &kept}) {
            s->useManualClock();
            if (action == u"verify") {
                // Six digits pasted into box 0 submit at once.
                s->boxEdited(0, QStringLiteral("123456"));
            } else {
                // Sixty ticks end the cooldown, so resend goes out.
                for (int i = 0; i < 60; ++i)
                    s->tick();
                s->resend();
            }
        }
        QTRY_COMPARE(peer.heldCount(), 2);
        delete gone;
        peer.releaseHeld();
        // The twin reacting shows that the reply was delivered: error after the 400, or a cooldown
        // restarted at 60 after the resend.
        if (action == u"verify")
            QTRY_VERIFY(kept.error());
        else
            QTRY_COMPARE(kept.cooldown(), 60);
        QTest::qWait(50);
        QVERIFY(goneNav.calls.isEmpty());
        // Only the twin's notice.
        QCOMPARE(snacks.messages().size(), 1);
        // The single notice is the twin's: the wrong-code text, or the resend notice that names
        // the twin's address.
        QVERIFY(snacks.last().contains(action == u"verify" ? "Wrong code." : "ravi@example.com"));
    }
};

QTEST_MAIN(TestOtpScreen)
#include "tst_otpscreen.moc"

/*
 * Tests the sign-in and password-reset screen states by driving them as the UI would, then
 * checking the notices, the request bodies sent and the navigation. Most cases point the screens
 * at a scripted HTTP peer through ScreenScope, so each path gets a fixed status and body and can
 * be held. A few cases use the RealServer started once in initTestCase. SnackLog and
 * RecordingNavigator capture what a screen shows and where it moves. The held-reply cases delete a
 * screen while its request is open, to check that nothing fires when the answer arrives.
 */
#include "features/auth/presentation/forgotpasswordscreenstate.h"
#include "features/auth/presentation/loginscreenstate.h"
#include "features/auth/presentation/otpverificationscreenstate.h"

#include "auth/screenfixture.h"
#include "support/realserver.h"
#include "support/scriptedhttpserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tallora;
using namespace tallora::test;

namespace {

// Full paths that the scripted peer keys its replies and counters on. They must match what the
// screens request under the /api base given to ScreenScope.
const QString kOtpRequest = QStringLiteral("/api/auth/otp/request");
const QString kForgot = QStringLiteral("/api/auth/forgot-password");

// Parses a recorded body as a JSON object. A body that is not a JSON object yields an empty
// object, so the value and contains checks on it then fail instead of crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestLoginScreen : public QObject
{
    Q_OBJECT

    RealServer m_server;

private slots:
    // Every real-service case needs this server. If start fails, QTest skips the remaining cases
    // of the class and reports the server's error text.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

    void validationOrder_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("notice"); // empty: the code is requested

        const QString noEmail = QStringLiteral("Please enter your email address");
        const QString missing = QStringLiteral("Please fill in all required fields");
        const QString invalid = QStringLiteral("Please enter a valid email address");

        // Rows are ordered by which check must win. An empty address comes first, even in sign-up
        // with empty names; missing sign-up names come next; the address pattern comes last. Blank
        // strings count as empty because fields are trimmed before checking.
        QTest::newRow("login, empty e-mail") << false << "" << "" << "" << noEmail;
        QTest::newRow("login, blank e-mail") << false << "" << "" << "   " << noEmail;
        QTest::newRow("sign-up, empty e-mail comes before missing names")
            << true << "" << "" << "" << noEmail;
        QTest::newRow("sign-up, no business name")
            << true << "" << "Asha Rao" << "asha@example.com" << missing;
        QTest::newRow("sign-up, blank full name")
            << true << "Dovira" << "  " << "asha@example.com" << missing;
        QTest::newRow("sign-up, missing names come before the pattern")
            << true << "" << "" << "not-an-address" << missing;
        // Each pattern row breaks one rule. The row with a full stop only before the at-sign shows
        // that a full stop there does not satisfy the need for one after it.
        QTest::newRow("no full stop after the at-sign")
            << false << "" << "" << "asha@example" << invalid;
        QTest::newRow("full stop only before the at-sign")
            << false << "" << "" << "asha.rao@example" << invalid;
        QTest::newRow("space inside") << false << "" << "" << "asha rao@example.com" << invalid;
        QTest::newRow("nothing before the at-sign")
            << false << "" << "" << "@example.com" << invalid;
        QTest::newRow("two at-signs") << false << "" << "" << "a@b@example.com" << invalid;
        QTest::newRow("nothing after the full stop")
            << false << "" << "" << "asha@example." << invalid;
        QTest::newRow("login, valid") << false << "" << "" << "asha@example.com" << "";
        QTest::newRow("login, valid with surrounding spaces")
            << false << "" << "" << "  asha@example.co.in  " << "";
        QTest::newRow("login ignores empty sign-up fields")
            << false << "" << "" << "a@b.c" << "";
        QTest::newRow("sign-up, valid") << true << " Dovira " << " Asha Rao " << "asha@dovira.in"
                                        << "";
    }

    // The first failed check is the one shown, and nothing is sent; a valid form asks for a code
    // with trimmed fields and pushes the code screen carrying them.
    void validationOrder()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, business);
        QFETCH(QString, fullName);
        QFETCH(QString, email);
        QFETCH(QString, notice);

        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        // The peer answers every code request with 200, so valid rows reach navigation. Invalid
        // rows must leave its count at zero.
        peer.on(kOtpRequest, ScriptedReply::json(200, "{}"));
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        RecordingNavigator nav;
        LoginScreenState state;
        state.setNavigator(&nav);
        state.setSignUpMode(signUp);
        state.setBusinessName(business);
        state.setFullName(fullName);
        state.setEmail(email);
        SnackLog snacks;

        state.submit();

        // Failure path: the notice is raised inside submit itself, before it returns, and loading
        // never turns on.
        if (!notice.isEmpty()) {
            QCOMPARE(snacks.messages(), QStringList{notice});
            QVERIFY(snacks.lastIsError());
            QVERIFY(!state.loading());
            // Gives any stray request time to reach the peer. Without the wait, a late request
            // could go uncounted and the zero check would pass wrongly.
            QTest::qWait(50);
            QCOMPARE(peer.count(kOtpRequest), 0);
            QVERIFY(nav.calls.isEmpty());
            return;
        }
        // Valid path: loading is set at once and is clear again by the time the single navigator
        // call records the push.
        QVERIFY(state.loading());
        QTRY_COMPARE(nav.calls.size(), 1);
        QVERIFY(!state.loading());
        QVERIFY(snacks.messages().isEmpty());
        QCOMPARE(peer.count(kOtpRequest), 1);
        // The body carries the trimmed address, and it carries the two name fields only in sign-up
        // mode, also trimmed. A business name typed with a space at each end is sent without them.
        const QJsonObject body = bodyOf(peer.requests(kOtpRequest).first());
        QCOMPARE(body.value("email").toString(), email.trimmed());
        QCOMPARE(body.value("purpose").toString(), signUp ? "signup" : "login");
        QCOMPARE(body.contains("business_name"), signUp);
        QCOMPARE(body.contains("owner_name"), signUp);
        if (signUp) {
            QCOMPARE(body.value("business_name").toString(), business.trimmed());
            QCOMPARE(body.value("owner_name").toString(), fullName.trimmed());
        }

        const auto &call = nav.calls.first();
        QCOMPARE(call.verb, QStringLiteral("push"));
        QCOMPARE(call.location, QStringLiteral("/otp-verify"));
        // The pushed screen object travels attached to the call. A failed cast means some other
        // type was pushed.
        auto *otp = qobject_cast<OtpVerificationScreenState *>(call.attached.data());
        QVERIFY(otp);
        QCOMPARE(otp->email(), email.trimmed());
        QCOMPARE(otp->purpose(), signUp ? "signup" : "login");
        QCOMPARE(otp->businessName(), signUp ? business.trimmed() : QString());
        QCOMPARE(otp->ownerName(), signUp ? fullName.trimmed() : QString());
        // The sign-in screen keeps what was typed for the way back.
        QCOMPARE(state.email(), email);
        // Only the outgoing request and the pushed screen hold trimmed values. The state's own
        // fields keep the spaces the user typed.
        QCOMPARE(state.businessName(), business);
    }

    // Against the real service: the code is really mailed, and the pushed screen can verify it.
    void signUpPushesCodeScreenForTheRealService()
    {
        // Uses the real service base, so a code is really issued and stored. latestCode then reads
        // it back for the address.
        ScreenScope scope(m_server.apiBase());
        RecordingNavigator nav;
        LoginScreenState state;
        state.setNavigator(&nav);
        state.setSignUpMode(true);
        state.setBusinessName(QStringLiteral("Dovira Constructions"));
        state.setFullName(QStringLiteral("Asha Rao"));
        state.setEmail(QStringLiteral("asha.login@example.com"));

        state.submit();
        QTRY_COMPARE(nav.calls.size(), 1);
        QVERIFY(!m_server.latestCode(QStringLiteral("asha.login@example.com")).isEmpty());
        auto *otp = qobject_cast<OtpVerificationScreenState *>(nav.calls.first().attached.data());
        QVERIFY(otp);
        QCOMPARE(otp->purpose(), QStringLiteral("signup"));
        QCOMPARE(otp->businessName(), QStringLiteral("Dovira Constructions"));
        QCOMPARE(otp->ownerName(), QStringLiteral("Asha Rao"));
    }

    // A login for an address with no account switches the form into sign-up in place. The mode
    // changes once and the address stays. An error notice is shown, nothing navigates, and the
    // title and button show the sign-up wording.
    void unknownAccountTurnsToSignUp()
    {
        ScreenScope scope(m_server.apiBase());
        RecordingNavigator nav;
        LoginScreenState state;
        state.setNavigator(&nav);
        state.setEmail(QStringLiteral("nobody.here@example.com"));
        // Counting mode signals proves that the switch happens exactly once and is not toggled
        // back.
        QSignalSpy modeSpy(&state, &LoginScreenState::signUpModeChanged);
        SnackLog snacks;

        state.submit();
        // Loading falling back to false marks the moment the reply has been handled.
        QTRY_VERIFY(!state.loading());

        QVERIFY(state.signUpMode());
        QCOMPARE(modeSpy.size(), 1);
        QCOMPARE(state.email(), QStringLiteral("nobody.here@example.com"));
        QCOMPARE(snacks.messages(),
                 QStringList{QStringLiteral("No account with that email — fill in your business "
                                            "details to sign up.")});
        QVERIFY(snacks.lastIsError());
        QVERIFY(nav.calls.isEmpty());
        QCOMPARE(state.title(), QStringLiteral("Create your\naccount"));
        QCOMPARE(state.submitLabel(), QStringLiteral("Send code"));
    }

    // Any other failure shows the error body's message as it stands, here the 429 reply's text. It
    // neither switches mode nor clears the address.
    void otherFailureShowsServiceMessageAndKeepsInput()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        peer.on(kOtpRequest,
                ScriptedReply::json(429, R"({"error":{"code":"RATE_LIMITED",)"
                                         R"("message":"Too many codes. Wait a minute."}})"));
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        RecordingNavigator nav;
        LoginScreenState state;
        state.setNavigator(&nav);
        state.setEmail(QStringLiteral("asha@example.com"));
        SnackLog snacks;

        state.submit();
        QTRY_VERIFY(!state.loading());
        QCOMPARE(snacks.messages(), QStringList{QStringLiteral("Too many codes. Wait a minute.")});
        QVERIFY(!state.signUpMode());
        QCOMPARE(state.email(), QStringLiteral("asha@example.com"));
        QVERIFY(nav.calls.isEmpty());
    }

    // Setting the mode that is already active emits nothing. Two switches emit two signals and
    // return to login, and fields typed in either mode survive.
    void modeSwitchKeepsInput()
    {
        LoginScreenState state;
        QSignalSpy modeSpy(&state, &LoginScreenState::signUpModeChanged);
        state.setEmail(QStringLiteral("asha@example.com"));
        state.setSignUpMode(false); // already active: nothing
        QCOMPARE(modeSpy.size(), 0);
        state.switchMode();
        state.setBusinessName(QStringLiteral("Dovira"));
        state.switchMode();
        QCOMPARE(modeSpy.size(), 2);
        QVERIFY(!state.signUpMode());
        QCOMPARE(state.businessName(), QStringLiteral("Dovira"));
        QCOMPARE(state.email(), QStringLiteral("asha@example.com"));
        QCOMPARE(state.switchPrompt(), QStringLiteral("Don't have an account?  "));
        QCOMPARE(state.switchAction(), QStringLiteral("Sign up free"));
    }

    // Reset sends the trimmed field without checking it, so empty, blank and non-address input are
    // all posted.
    void resetSendsTrimmedAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty field") << "" << "";
        QTest::newRow("blank field") << "   " << "";
        QTest::newRow("spaces around") << "  asha@example.com " << "asha@example.com";
        QTest::newRow("not an address") << "asha" << "asha";
    }

    void resetSendsTrimmedAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        peer.on(kForgot, ScriptedReply::json(200, R"({"message":"ok"})"));
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        ForgotPasswordScreenState state;
        state.setEmail(typed);

        state.submit();
        // Loading turns on synchronously. sent becomes true only after the 200 reply is handled,
        // and loading is cleared by then.
        QVERIFY(state.loading());
        QTRY_VERIFY(state.sent());
        QVERIFY(!state.loading());
        QCOMPARE(peer.count(kForgot), 1);
        QCOMPARE(bodyOf(peer.requests(kForgot).first()).value("email").toString(), sent);
        // The email key must be present even when its value is empty. A missing key would also
        // read back as an empty string, so the earlier compare alone cannot tell the two apart.
        QVERIFY(bodyOf(peer.requests(kForgot).first()).contains("email"));
        // The confirmation quotes the field as typed, not trimmed. With spaces around the address,
        // those spaces appear inside the sentence.
        QCOMPARE(state.confirmation(),
                 QStringLiteral("If an account exists for ") + typed
                     + QStringLiteral(", we've sent a link to reset your password."));
    }

    // The real service accepts a reset for any address, and success raises no notice.
    void resetAgainstTheRealService()
    {
        ScreenScope scope(m_server.apiBase());
        ForgotPasswordScreenState state;
        state.setEmail(QStringLiteral("someone@example.com"));
        SnackLog snacks;
        state.submit();
        QTRY_VERIFY(state.sent());
        QVERIFY(snacks.messages().isEmpty());
    }

    // A failed reset leaves sent false and shows the error body's message as an error notice.
    void resetFailureShowsMessage()
    {
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        peer.on(kForgot, ScriptedReply::json(503, R"({"error":{"code":"UNAVAILABLE",)"
                                                  R"("message":"Mail is down, try later."}})"));
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        ForgotPasswordScreenState state;
        state.setEmail(QStringLiteral("asha@example.com"));
        SnackLog snacks;
        state.submit();
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.sent());
        QCOMPARE(snacks.messages(), QStringList{QStringLiteral("Mail is down, try later.")});
        QVERIFY(snacks.lastIsError());
    }

    void goneWhileRequestRuns_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("sign-in") << "login";
        QTest::newRow("reset") << "reset";
    }

    // A screen closed while its request is held neither crashes, navigates nor shows a notice
    // when the answer arrives; a twin screen that stays open shows that the answer did arrive.
    void goneWhileRequestRuns()
    {
        QFETCH(QString, screen);
        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        // Both endpoints hold their reply until releaseHeld, so the screen under test can be
        // deleted while its request is still open.
        ScriptedReply held = ScriptedReply::json(200, "{}");
        held.hold = true;
        peer.on(kOtpRequest, held);
        peer.on(kForgot, held);
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        RecordingNavigator goneNav;
        RecordingNavigator keptNav;
        SnackLog snacks;

        // The kept screens are children of the test object, so Qt frees them with it if a check
        // fails before the deletes at the end. Both are made for every row, though only one of
        // them submits.
        auto *kept = new LoginScreenState(this);
        auto *keptReset = new ForgotPasswordScreenState(this);
        QObject *gone = nullptr;
        if (screen == u"login") {
            // This screen has no parent, so the delete below is what frees it.
            auto *login = new LoginScreenState;
            login->setNavigator(&goneNav);
            login->setEmail(QStringLiteral("asha@example.com"));
            login->submit();
            kept->setNavigator(&keptNav);
            kept->setEmail(QStringLiteral("ravi@example.com"));
            kept->submit();
            gone = login;
        } else {
            auto *reset = new ForgotPasswordScreenState;
            reset->setEmail(QStringLiteral("asha@example.com"));
            reset->submit();
            keptReset->setEmail(QStringLiteral("ravi@example.com"));
            keptReset->submit();
            gone = reset;
        }
        // Both requests must be waiting at the peer before the delete; otherwise the screen could
        // be gone before its request even left.
        QTRY_COMPARE(peer.heldCount(), 2);
        delete gone;
        peer.releaseHeld();
        // The kept twin reacting proves that the replies were delivered, so silence from the
        // deleted screen means it did not react to its own reply.
        if (screen == u"login")
            QTRY_COMPARE(keptNav.calls.size(), 1);
        else
            QTRY_VERIFY(keptReset->sent());
        // A short wait lets any late reaction from the deleted screen show up before the checks.
        QTest::qWait(50);
        QVERIFY(goneNav.calls.isEmpty());
        QVERIFY(snacks.messages().isEmpty());
        delete kept;
        delete keptReset;
    }
};

// QTEST_MAIN builds a full application object for the run. The .moc include compiles the
// meta-object for this class, which is declared in the .cpp.
QTEST_MAIN(TestLoginScreen)
#include "tst_loginscreen.moc"

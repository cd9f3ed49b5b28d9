/*
 * Drives a TalloraApp built against a real service through its window, using mouse clicks and key
 * presses on items located by object name. After each step it checks the router's location and, at
 * the end, the session state. Qt runs the private slots in declaration order, and they depend on
 * each other. The first creates the account and the stored session. The second restarts the app to
 * reuse that session. The third logs out through the controller, then logs back in through the
 * window.
 */
#include "app/router/router.h"
#include "app/talloraapp.h"
#include "core/network/networkproviders.h"
#include "core/storage/securestorage.h"
#include "core/widgets/appsnack.h"
#include "features/auth/data/authproviders.h"
#include "support/quickfind.h"
#include "support/realserver.h"
#include "support/taskprobe.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace tallora;
using tallora::test::findShownItem;
using tallora::test::RealServer;

namespace {

// Wraps logout so that run() can report its completion as a value.
QCoro::Task<bool> logout(std::shared_ptr<AuthController> controller)
{
    co_await controller->logout();
    co_return true;
}

} // namespace

// A new user's whole way in, through the real window and the real service: slides, sign-up,
// the code from the service's outbox, the profile set-up, the dashboard; then a second start
// with the stored session, and a log-in with the same address. Runs in a private key store.
class TestFrontDoor : public QObject
{
    Q_OBJECT

    RealServer m_server;
    // Rebuilt by startApp; the old app is destroyed before the new one is constructed.
    std::unique_ptr<TalloraApp> m_app;
    // One address serves both the sign-up and the later log-in, so the service sees the same
    // account.
    const QString m_email = QStringLiteral("asha@dovira.example");

    QQuickWindow *window() const { return m_app->window(); }
    Router *router() const { return m_app->router(); }

    // Null when no shown item carries that name, which is what waitFor polls on.
    QQuickItem *item(const QString &name) const { return findShownItem(window(), name); }

    bool waitFor(const QString &name, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return item(name) != nullptr; }, timeoutMs);
    }

    // Scrolls the nearest flickable so that the item shows, as a user would before a tap.
    void scrollIntoView(QQuickItem *target)
    {
        // Walks up the parents to the first flickable ancestor and adjusts only that one. Without
        // a flickable ancestor nothing scrolls.
        for (QQuickItem *p = target->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            // The target's top, in the flickable's content coordinates.
            const qreal top = target->mapToItem(p->property("contentItem").value<QQuickItem *>(),
                                                QPointF(0, 0)).y();
            const qreal maxY = qMax(0.0, p->property("contentHeight").toReal() - p->height());
            // Centres the target vertically, clamped to the scrollable range. Example: top 900,
            // height 600, content 1400 gives maxY 800 and 900 - 300 = 600, so contentY becomes
            // 600.
            p->setProperty("contentY", qBound(0.0, top - p->height() / 2, maxY));
            QTest::qWait(50);
            return;
        }
    }

    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        scrollIntoView(target);
        // The click lands at the target's centre in scene coordinates, taken after scrolling.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Types into a text field as a user would: focus it, then key presses.
    void type(const QString &name, const QString &text)
    {
        QQuickItem *field = item(name);
        QVERIFY2(field, qPrintable(name));
        // Fields expose their text input as either "editor" or "input"; the step fails if neither
        // is set.
        QQuickItem *editor = field->property("editor").value<QQuickItem *>();
        if (!editor)
            editor = field->property("input").value<QQuickItem *>();
        QVERIFY2(editor, qPrintable(name + " has no editor"));
        editor->forceActiveFocus();
        QTRY_VERIFY(editor->hasActiveFocus());
        // Each character is sent as one key click of its Latin-1 value, so the texts typed here
        // are plain ASCII.
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }

    // With TALLORA_SCREENSHOT_DIR set (run under Xvfb with QT_QPA_PLATFORM=xcb), keeps a
    // picture of each step for a person to look at.
    void shoot(const QString &name)
    {
        // Without the variable, no picture is taken and no wait is added.
        const QString dir = qEnvironmentVariable("TALLORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(600); // let entry animations finish
        window()->grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    void startApp()
    {
        m_app.reset();
        m_app = std::make_unique<TalloraApp>(QStringList{
            QStringLiteral("tallora"), QStringLiteral("--api-base"), m_server.apiBase()});
        // The app must start and its window be active before any click, since clicks and keys go
        // to that window.
        QVERIFY(m_app->start());
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void cleanupTestCase() { m_app.reset(); }

    void signUpThroughTheWindow()
    {
        startApp();
        // A fresh key store has no session, so the app opens on the onboarding slides.
        QTRY_COMPARE(router()->location(), QStringLiteral("/onboarding"));
        QVERIFY(waitFor(QStringLiteral("getStartedButton")));
        shoot(QStringLiteral("e2e-1-onboarding"));
        click(QStringLiteral("getStartedButton"));
        QTRY_COMPARE(router()->location(), QStringLiteral("/login"));

        QVERIFY(waitFor(QStringLiteral("modeSignup")));
        click(QStringLiteral("modeSignup"));
        QVERIFY(waitFor(QStringLiteral("businessNameField")));
        type(QStringLiteral("businessNameField"), QStringLiteral("Dovira Interiors"));
        type(QStringLiteral("fullNameField"), QStringLiteral("Asha Rao"));
        type(QStringLiteral("emailField"), m_email);
        shoot(QStringLiteral("e2e-2-signup"));
        click(QStringLiteral("sendCodeButton"));
        QTRY_COMPARE(router()->location(), QStringLiteral("/otp-verify"));
        QVERIFY(waitFor(QStringLiteral("digitBox0")));
        shoot(QStringLiteral("e2e-3-code"));

        // The resend control counts down from 60.
        QQuickItem *resend = item(QStringLiteral("resendButton"));
        QVERIFY(resend);
        QVERIFY(!resend->isEnabled());

        // A wrong code first: the service's message, empty boxes, focus back in box 0.
        const QString code = m_server.latestCode(m_email);
        QCOMPARE(code.size(), 6);
        // Picks a code guaranteed to differ from the real one.
        const QString wrong = code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
        QSignalSpy notices(AppSnack::instance(), &AppSnack::shown);
        // Six digits typed into box 0 must submit by themselves and be refused; the location stays
        // on the code screen.
        type(QStringLiteral("digitBox0"), wrong);
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<AppSnack::Kind>(), AppSnack::Error);
        QVERIFY(notices.at(0).at(1).toString().contains(QStringLiteral("not right")));
        QCOMPARE(router()->location(), QStringLiteral("/otp-verify"));

        // Then the right one, typed digit by digit: it submits by itself.
        type(QStringLiteral("digitBox0"), code);
        // Ten seconds covers the verify round trip and the routing to set-up.
        QTRY_COMPARE_WITH_TIMEOUT(router()->location(), QStringLiteral("/setup"), 10000);

        QVERIFY(waitFor(QStringLiteral("phoneField")));
        type(QStringLiteral("phoneField"), QStringLiteral("+91 98765 43210"));
        shoot(QStringLiteral("e2e-4-setup"));
        click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(router()->location(), QStringLiteral("/dashboard"), 10000);
        QVERIFY(waitFor(QStringLiteral("tab_dashboard")));
        shoot(QStringLiteral("e2e-5-dashboard"));

        // The session holds the signed-up business, with the phone saved on the set-up screen.
        const auto controller = m_app->container().read(authControllerProvider);
        QCOMPARE(controller->status(), AuthStatus::Authenticated);
        QCOMPARE(controller->state().business->name(), QStringLiteral("Dovira Interiors"));
        QCOMPARE(controller->state().business->phone(),
                 std::optional<QString>(QStringLiteral("+91 98765 43210")));
    }

    void secondStartGoesStraightToTheDashboard()
    {
        startApp(); // a new process would find the same key store entries
        // The session stored by the previous slot leads straight to the dashboard, with no log-in.
        QTRY_COMPARE(router()->location(), QStringLiteral("/dashboard"));
        QVERIFY(waitFor(QStringLiteral("tab_settings")));
    }

    void logInAgainWithTheSameAddress()
    {
        auto controller = m_app->container().read(authControllerProvider);
        // Logs out through the controller rather than through the window; the router returns to
        // onboarding.
        QVERIFY(tallora::test::run(logout(controller))->value);
        QTRY_COMPARE(router()->location(), QStringLiteral("/onboarding"));

        QVERIFY(waitFor(QStringLiteral("loginLink")));
        click(QStringLiteral("loginLink"));
        QTRY_COMPARE(router()->location(), QStringLiteral("/login"));
        // Counted first, so that the wait below proves a new code was mailed, and latestCode then
        // reads that new code.
        const int mailsBefore = m_server.codeMailCount(m_email);
        QVERIFY(waitFor(QStringLiteral("emailField")));
        type(QStringLiteral("emailField"), m_email);
        click(QStringLiteral("sendCodeButton"));
        QTRY_COMPARE(router()->location(), QStringLiteral("/otp-verify"));
        QTRY_COMPARE(m_server.codeMailCount(m_email), mailsBefore + 1);
        QVERIFY(waitFor(QStringLiteral("digitBox0")));
        // An account that already has a profile goes straight to the dashboard after the code,
        // skipping set-up.
        type(QStringLiteral("digitBox0"), m_server.latestCode(m_email));
        QTRY_COMPARE_WITH_TIMEOUT(router()->location(), QStringLiteral("/dashboard"), 10000);
    }
};

QTEST_MAIN(TestFrontDoor)
#include "tst_frontdoor.moc"

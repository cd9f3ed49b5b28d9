/*
 * Loads the sign-in QML pages into a real window and drives them with synthetic mouse and key
 * events. show builds a small Window source inline that imports the Core and Auth modules, puts
 * the named page with a SnackHost above it, and keeps the window in m_window until cleanup resets
 * it after each test. find walks the visual item tree by objectName, and click and typeText send
 * events to the window, so they pass through hit-testing and focus the way a user's input would.
 * The code page is given an OtpVerificationScreenState on a manual clock, so its resend countdown
 * moves only when the test ticks it.
 */
#include "core/widgets/appsnack.h"
#include "core/widgets/fonts.h"
#include "features/auth/presentation/otpverificationscreenstate.h"

#include "auth/screenfixture.h"
#include "support/scriptedhttpserver.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Links the two QML modules into the test binary so the inline source's Tallora.Core and
// Tallora.Auth imports resolve.
Q_IMPORT_QML_PLUGIN(Tallora_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tallora_AuthPlugin)

using namespace tallora;
using namespace tallora::test;

// The sign-in pages loaded for real, offscreen: their controls exist under the names the
// end-to-end test uses, and clicks and keys reach the state classes.
class TestAuthScreensQml : public QObject
{
    Q_OBJECT

    QQmlEngine *m_engine = nullptr;
    // Owns the window built by show; resetting it destroys the page and every item inside it.
    std::unique_ptr<QQuickWindow> m_window;

    // A 440 x 900 window holding `page` (a type of Tallora.Auth) with the given properties.
    QQuickItem *show(const QByteArray &page, const QVariantMap &properties = {})
    {
        // The alias exposes the page by id, so C++ can fetch the page item from the window;
        // SnackHost sits at z 10 so notices draw over the page.
        const QByteArray source = "import QtQuick\nimport Tallora.Core\nimport Tallora.Auth\n"
                                  "Window { width: 440; height: 900; visible: true; color: \"white\"\n"
                                  "property alias page: page\n"
                                  + page + " { id: page; anchors.fill: parent }\n"
                                  "SnackHost { anchors.fill: parent; z: 10 }\n}\n";
        QQmlComponent component(m_engine);
        // The URL only gives the inline source a base location; the QML itself comes from source.
        component.setData(source, QUrl(QStringLiteral("qrc:/tst/AuthPage.qml")));
        // A null result means the QML failed to compile or create, and the component's errors are
        // logged; the object stays owned here until it is handed to m_window.
        std::unique_ptr<QObject> object(component.createWithInitialProperties({}));
        if (!object) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_window.reset(qobject_cast<QQuickWindow *>(object.release()));
        auto *item = m_window->property("page").value<QQuickItem *>();
        // Properties are set one by one by name after creation, not as initial properties.
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            item->setProperty(it.key().toUtf8(), it.value());
        // Clicks and focus need a window that is actually on screen; a timeout makes show return
        // null.
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return item;
    }

    // Depth-first search that checks the root before its children and visits them in childItems
    // order, so when two items share a name the first one found wins.
    static QQuickItem *findIn(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    QQuickItem *find(const QString &name) const { return findIn(m_window->contentItem(), name); }

    void click(QQuickItem *item)
    {
        // Clicks the item's centre in scene coordinates; for example, a 200 by 48 button at scene
        // position (120, 400) is clicked at (220, 424).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void typeText(const char *text)
    {
        // One key click per character, sent to the window, so each goes to whichever item has
        // active focus at that moment.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window.get(), *c);
    }

    QQuickItem *input(int box) const
    {
        // Each digit box exposes its text input through an input property; a missing box gives
        // null.
        QQuickItem *b = find(QStringLiteral("digitBox%1").arg(box));
        return b ? b->property("input").value<QQuickItem *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The check fails the whole run if prepareLook reports false, before any page is built.
        QVERIFY(prepareLook());
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
    }

    // Runs after every test, so the next show starts without a window left over.
    void cleanup() { m_window.reset(); }

    void loginPage()
    {
        QQuickItem *page = show("LoginScreen");
        QVERIFY(page);
        for (const char *name : {"modeLogin", "modeSignup", "businessNameField", "fullNameField",
                                 "emailField", "sendCodeButton", "switchModeLink"}) {
            QVERIFY2(find(QLatin1String(name)), name);
        }
        // Created right before the click, so it logs only what this click shows: an empty email
        // gives exactly one notice.
        SnackLog snacks;
        click(find(QStringLiteral("sendCodeButton")));
        QCOMPARE(snacks.messages(), QStringList{QStringLiteral("Please enter your email address")});

        // The pill selects sign-up mode and the business fields open.
        QObject *state = page->property("screenState").value<QObject *>();
        QVERIFY(!find(QStringLiteral("signupFields"))->isVisible());
        click(find(QStringLiteral("modeSignup")));
        QVERIFY(state->property("signUpMode").toBool());
        // QTRY retries until a timeout, so the section does not have to reach its full height
        // immediately.
        QTRY_VERIFY(find(QStringLiteral("signupFields"))->height() > 100);
    }

    void codePage()
    {
        // Parented to the test object and deleted at the end of the test; with the manual clock
        // the resend label stays at 60s.
        auto *state = new OtpVerificationScreenState(QStringLiteral("asha@example.com"),
                                                     QStringLiteral("signup"),
                                                     QStringLiteral("Dovira"),
                                                     QStringLiteral("Asha Rao"), this);
        state->useManualClock();
        QQuickItem *page = show("OtpVerificationScreen",
                                {{QStringLiteral("attached"), QVariant::fromValue<QObject *>(state)}});
        QVERIFY(page);
        for (int i = 0; i < 6; ++i)
            QVERIFY(input(i));
        QVERIFY(find(QStringLiteral("verifyButton")));
        QQuickItem *resend = find(QStringLiteral("resendButton"));
        QVERIFY(resend);
        QVERIFY(!resend->isEnabled());
        QCOMPARE(resend->property("text").toString(), QStringLiteral("Resend code in 60s"));

        // The first box takes the focus once drawn; typing moves it, Backspace goes back.
        QTRY_VERIFY(input(0)->hasActiveFocus());
        // A digit is accepted and a letter is ignored, so box 0 holds 5 and focus moves to box 1,
        // which stays empty; Backspace in the empty box then clears box 0 and moves focus back to
        // it.
        QTest::keyClick(m_window.get(), Qt::Key_5);
        QTest::keyClick(m_window.get(), Qt::Key_A);
        QCOMPARE(state->boxes().at(0), QStringLiteral("5"));
        QCOMPARE(input(0)->property("text").toString(), QStringLiteral("5"));
        QVERIFY(input(1)->hasActiveFocus());
        QCOMPARE(input(1)->property("text").toString(), QString());
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QCOMPARE(state->boxes().at(0), QString());
        QCOMPARE(input(0)->property("text").toString(), QString());
        QVERIFY(input(0)->hasActiveFocus());
        delete state;
    }

    // With TALLORA_SCREENSHOT_DIR set (run under Xvfb for shadows), saves the pages as PNGs.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("TALLORA_SCREENSHOT_DIR");
        // Without the variable the test is reported as skipped rather than failed.
        if (dir.isEmpty())
            QSKIP("set TALLORA_SCREENSHOT_DIR to save screenshots");
        QDir().mkpath(dir);
        const auto save = [&](const QString &name) {
            // A fixed wait, not a condition, before each grab.
            QTest::qWait(700); // animations and shadows settle
            QVERIFY(m_window->grabWindow().save(dir + QLatin1Char('/') + name));
        };

        QQuickItem *login = show("LoginScreen");
        QVERIFY(login);
        save(QStringLiteral("login-mode-login.png"));
        click(find(QStringLiteral("modeSignup")));
        save(QStringLiteral("login-mode-signup.png"));
        // The same sign-up page grabbed again at a wider size.
        m_window->resize(1200, 900);
        save(QStringLiteral("login-mode-signup-wide.png"));

        ScriptedHttpServer peer;
        QVERIFY(peer.listen());
        // Every code verification gets the scripted 400 INVALID_CODE reply, so a completed code
        // produces an error on screen.
        peer.on(QStringLiteral("/api/auth/otp/verify"),
                ScriptedReply::json(400, R"({"error":{"code":"INVALID_CODE",)"
                                         R"("message":"That code is not right. Check it and try again."}})"));
        // Sets the base URL and installs a fresh provider container for the screens; both are
        // undone when scope leaves at the end of the function.
        ScreenScope scope(peer.url(QStringLiteral("/api")));
        auto *state = new OtpVerificationScreenState(QStringLiteral("asha.rao@doviraconstructions.in"),
                                                     QStringLiteral("signup"),
                                                     QStringLiteral("Dovira"),
                                                     QStringLiteral("Asha Rao"), this);
        state->useManualClock();
        QVERIFY(show("OtpVerificationScreen",
                     {{QStringLiteral("attached"), QVariant::fromValue<QObject *>(state)}}));
        // Advances the manual clock 18 ticks so the grab shows the countdown partway down.
        for (int i = 0; i < 18; ++i)
            state->tick();
        QTRY_VERIFY(input(0)->hasActiveFocus());
        typeText("482");
        save(QStringLiteral("code-typing.png"));
        // The last three digits complete the six-digit code, and the test waits until the state
        // reports the scripted error.
        typeText("913");
        QTRY_VERIFY(state->error());
        save(QStringLiteral("code-error.png"));
        delete state;

        QQuickItem *reset = show("ForgotPasswordScreen");
        QVERIFY(reset);
        save(QStringLiteral("reset-form.png"));
        // Registered only now, just before the click that sends the reset request.
        peer.on(QStringLiteral("/api/auth/forgot-password"), ScriptedReply::json(200, "{}"));
        // The email is set on the page's state object directly instead of being typed.
        reset->property("screenState").value<QObject *>()->setProperty(
            "email", QStringLiteral("asha@example.com"));
        click(find(QStringLiteral("sendResetButton")));
        QTRY_VERIFY(find(QStringLiteral("resetSent"))->isVisible());
        save(QStringLiteral("reset-sent.png"));
    }
};

// Builds a GUI application, because the tests open real windows.
QTEST_MAIN(TestAuthScreensQml)
#include "tst_authscreensqml.moc"

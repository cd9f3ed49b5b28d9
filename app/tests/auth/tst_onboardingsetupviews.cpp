/*
 * Loads the onboarding and profile-setup QML pages from the bundled modules into a QQuickView. It
 * drives them with real mouse events and checks that each view and its C++ state object stay in
 * step. Items are reached by objectName through find. The page's router property is set to a
 * RecordingNavigator so moves can be checked, and cleanup drops the view and clears the recorded
 * calls between tests. The setup test first signs up against the RealServer through the auth
 * controller, so the page has an account whose business name it can show.
 */
#include "core/network/apiendpoints.h"
#include "core/state/appscope.h"
#include "core/widgets/fonts.h"
#include "features/auth/data/authproviders.h"
#include "features/auth/presentation/onboardingscreenstate.h"
#include "features/auth/presentation/profilesetupscreenstate.h"
#include "auth/screenfixture.h"
#include "support/realserver.h"
#include "support/taskprobe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The QML modules are linked in statically, so each plugin must be imported before its qrc files
// and types can be found.
Q_IMPORT_QML_PLUGIN(Tallora_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tallora_AuthPlugin)

using namespace tallora;
using tallora::test::RecordingNavigator;
using tallora::test::RealServer;

namespace {

using Calls = QList<QPair<QString, QString>>;

// Turns a void task into one that yields true, so tallora::test::run can report through ->value
// that the task completed.
QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace

// The two pages loaded from the module as the router loads them, in a 440 x 900 window.
// With TALLORA_SCREENSHOT_DIR set, each look is also saved as a PNG there.
class TestOnboardingSetupViews : public QObject
{
    Q_OBJECT

    RealServer m_server;
    // Each show replaces the view and cleanup resets it, so at most one window exists at a time.
    std::unique_ptr<QQuickView> m_view;
    RecordingNavigator m_navigator;

    // Returns null when the QML fails to load or the window is never exposed. The router is set
    // after setSource because the root object exists only from then on, and before show so the
    // page has it when it appears.
    QQuickItem *show(const QString &screen)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(440, 900);
        m_view->setSource(QUrl(QStringLiteral("qrc:/Tallora/Auth/%1.qml").arg(screen)));
        if (!m_view->rootObject())
            return nullptr;
        m_view->rootObject()->setProperty("router", QVariant::fromValue<QObject *>(&m_navigator));
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject();
    }

    template<class T = QQuickItem>
    T *find(const char *name) const
    {
        return m_view->rootObject()->findChild<T *>(QString::fromLatin1(name));
    }

    void click(QQuickItem *item)
    {
        // Clicks at the item's centre, mapped to scene coordinates. For a QQuickView these are the
        // window coordinates that mouseClick expects.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void snapshot(const QString &name)
    {
        // Screenshots are optional: with the variable unset nothing is written, and with it set, a
        // failed save fails the test.
        const QString dir = qEnvironmentVariable("TALLORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(m_view->grabWindow().save(dir + u'/' + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        // Both must succeed, or QTest skips every case in the class.
        QVERIFY(prepareLook());
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void cleanup()
    {
        // Drops the view so the next test loads a fresh page, and forgets recorded moves so that
        // each test's moves() starts empty.
        m_view.reset();
        m_navigator.calls.clear();
    }

    void onboardingControlsOpenSignIn()
    {
        QVERIFY(show(QStringLiteral("OnboardingScreen")));
        QVERIFY(find("onboardingPages"));
        QQuickItem *start = find("getStartedButton");
        QQuickItem *login = find("loginLink");
        QVERIFY(start && login);
        QVERIFY(start->isVisible() && login->isVisible());

        click(start);
        QCOMPARE(m_navigator.moves(), (Calls{{"go", "/login"}}));
        // Each click appends one go to /login, so after the second click the list holds two
        // entries.
        click(login);
        QCOMPARE(m_navigator.moves(), (Calls{{"go", "/login"}, {"go", "/login"}}));
    }

    // The view animates to the page the state names; a drag by the user stops the cycle.
    void pagesFollowTheStateUntilDragged()
    {
        QVERIFY(show(QStringLiteral("OnboardingScreen")));
        auto *state = find<OnboardingScreenState>("onboardingState");
        auto *pages = find("onboardingPages");
        QVERIFY(state && pages);
        // The pages fill the 440-wide window, so page i rests at contentX = i * 440.
        const qreal pageWidth = pages->width();
        QCOMPARE(pageWidth, 440.0);
        snapshot(QStringLiteral("onboarding-1"));
        // Ticks 1 to 4 must animate contentX to 440, 880, 1320 and 1760, each within half a pixel
        // and three seconds.
        for (int i = 1; i < 5; ++i) {
            state->tick();
            QVERIFY(QTest::qWaitFor(
                [&] { return qAbs(pages->property("contentX").toReal() - i * pageWidth) < 0.5; }, 3000));
            QTest::qWait(300); // the dots settle
            snapshot(QStringLiteral("onboarding-%1").arg(i + 1));
        }
        state->tick(); // back to the first slide
        QVERIFY(QTest::qWaitFor([&] { return qAbs(pages->property("contentX").toReal()) < 0.5; }, 3000));

        // A swipe to the left by the user: the next page, and no more automatic moves.
        const QPoint from = pages->mapToScene(QPointF(pageWidth * 0.8, pages->height() / 2)).toPoint();
        // Drags 260 px left in 20 px steps, 16 ms apart, starting at 80% of the width. That
        // distance is enough for the flick to settle on the next page.
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, from);
        for (int dx = 20; dx <= 260; dx += 20) {
            QTest::mouseMove(m_view.get(), from - QPoint(dx, 0), 16);
        }
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, from - QPoint(260, 0), 16);
        // By the release, the press and moves have already turned auto-advance off.
        QVERIFY(!state->autoAdvancing());
        QVERIFY(QTest::qWaitFor([&] { return state->currentPage() == 1; }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return !pages->property("moving").toBool(); }, 3000));
        // Once movement stops, the view rests exactly at page 1's offset of 440.
        QCOMPARE(pages->property("contentX").toReal(), pageWidth);
        // A tick after the drag leaves the page where the user put it.
        state->tick();
        QCOMPARE(state->currentPage(), 1);

        // A resized window keeps the same slide in view.
        for (const int width : {1400, 360}) {
            // At page 1 the offset equals one page width, so after each resize contentX must reach
            // the new width: 1400, then 360.
            m_view->resize(width, 900);
            QVERIFY(QTest::qWaitFor([&] { return pages->width() == width; }, 3000));
            QVERIFY(QTest::qWaitFor(
                [&] { return pages->property("contentX").toReal() == width; }, 2000));
            // Waits a little and checks again, so that a later animation cannot have moved the
            // view off the page.
            QTest::qWait(100);
            QCOMPARE(pages->property("contentX").toReal(), qreal(width));
            snapshot(QStringLiteral("onboarding-2-%1px").arg(width));
        }
    }

    void setupFieldsReachTheStateAndSkipLeadsOn()
    {
        // The controller reads the base URL and the container set here. The container stays set
        // while the page is shown and is cleared at the end of the test.
        ApiEndpoints::setBaseUrl(m_server.apiBase());
        ProviderContainer container;
        AppScope::setContainer(&container);
        const auto controller = container.read(authControllerProvider);
        // Waits for the controller's start-up check to settle before asking for a code.
        QVERIFY(QTest::qWaitFor([&] { return controller->status() != AuthStatus::Checking; }, 10000));
        const QString email = QStringLiteral("views@example.com");
        // Signs up for real: it requests a code, then verifies it with the code the server
        // recorded. The page then finds a signed-in account with that business name.
        QVERIFY(tallora::test::run(done(controller->requestOtp(QStringLiteral("Sharma Interiors"), email,
                                                               QStringLiteral("Asha Rao"),
                                                               QStringLiteral("signup"))))
                    ->value);
        QVERIFY(tallora::test::run(done(
                    controller->verifyOtp(m_server.latestCode(email), email, QStringLiteral("signup"))))
                    ->value);

        QVERIFY(show(QStringLiteral("ProfileSetupScreen")));
        auto *state = find<ProfileSetupScreenState>("profileSetupState");
        QVERIFY(state);
        for (const char *name : {"phoneField", "addressField", "cityField", "gstinField", "panField",
                                 "saveButton", "skipButton"})
            QVERIFY2(find(name), name);
        // The subtitle carries the business name from the sign-up above.
        QCOMPARE(find<QObject>("setupSubtitle")->property("text").toString(),
                 QStringLiteral("Details for Sharma Interiors — shown on every document you send."));
        snapshot(QStringLiteral("setup"));
        m_view->resize(1400, 900);
        QTest::qWait(200);
        snapshot(QStringLiteral("setup-1400px"));
        m_view->resize(440, 900);
        QTest::qWait(200);

        // Setting the field item's text must reach the state's city. This shows that the field's
        // edits reach the state.
        find("cityField")->setProperty("text", QStringLiteral("Mumbai"));
        QCOMPARE(state->city(), QStringLiteral("Mumbai"));

        // With an 800 ms finish delay, the success overlay stays up long enough to be seen before
        // the move to /dashboard. The five-second wait below allows for that delay.
        state->setFinishDelay(800);
        QQuickItem *overlay = find("successOverlay");
        QVERIFY(overlay && !overlay->isVisible());
        // The buttons sit below the fold of a 900 high window.
        auto *body = find("setupBody");
        // Scrolls the body to its end, contentHeight minus its own height, so that the skip button
        // lies in the window and under the click point.
        body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
        QTest::qWait(300); // the city's label has floated up
        snapshot(QStringLiteral("setup-bottom"));
        click(find("skipButton"));
        // Skipping marks the state done and shows the overlay at once; navigation follows only
        // after the delay.
        QVERIFY(state->done());
        QVERIFY(overlay->isVisible());
        QTest::qWait(450); // the cover and the check mark have grown in
        snapshot(QStringLiteral("setup-done"));
        QVERIFY(QTest::qWaitFor([&] { return !m_navigator.calls.isEmpty(); }, 5000));
        QCOMPARE(m_navigator.moves(), (Calls{{"go", "/dashboard"}}));

        // The view goes first and the container is cleared after it, so no loaded page is left
        // while the container is null.
        m_view.reset();
        AppScope::setContainer(nullptr);
    }
};

QTEST_MAIN(TestOnboardingSetupViews)
#include "tst_onboardingsetupviews.moc"

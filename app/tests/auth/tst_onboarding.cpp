/*
 * Tests the onboarding state on its own, with no view: the slide data and the page counter that
 * tick and an internal timer advance. It also checks how the first user drag stops that cycle for
 * good, and how the two controls send the app to the sign-in route. Each case builds a fresh
 * OnboardingScreenState. Where a navigator is used, it is a RecordingNavigator whose moves() lists
 * verb and location pairs.
 */
#include "features/auth/presentation/onboardingscreenstate.h"
#include "auth/screenfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallora;
using tallora::test::RecordingNavigator;

class TestOnboarding : public QObject
{
    Q_OBJECT

private slots:
    // The slide count must equal pageCount, each slide's illustration index must equal its
    // position, and each text must hold exactly one line break.
    void slidesInOrder()
    {
        OnboardingScreenState state;
        const QVariantList slides = state.slides();
        QCOMPARE(slides.size(), state.pageCount());
        QCOMPARE(slides.first().toMap().value("title").toString(),
                 QStringLiteral("Create Professional Quotes"));
        QCOMPARE(slides.last().toMap().value("text").toString(),
                 QStringLiteral("Add your logo, business name & GST\nso every document looks 100% yours."));
        for (int i = 0; i < slides.size(); ++i) {
            QCOMPARE(slides[i].toMap().value("illustration").toInt(), i);
            QCOMPARE(slides[i].toMap().value("text").toString().count(u'\n'), 1);
        }
    }

    // Seven ticks over five pages wrap after page 4, giving 1, 2, 3, 4, 0, 1, 2. Every tick emits
    // one change, the wrap to 0 included. The loop runs far inside the 4000 ms default, so the
    // timer adds no moves.
    void ticksCycleThroughTheFivePages()
    {
        OnboardingScreenState state;
        QCOMPARE(state.currentPage(), 0);
        QCOMPARE(state.autoAdvanceInterval(), 4000);
        QSignalSpy changed(&state, &OnboardingScreenState::currentPageChanged);
        QList<int> seen;
        for (int i = 0; i < 7; ++i) {
            state.tick();
            seen.append(state.currentPage());
        }
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 0, 1, 2}));
        QCOMPARE(changed.count(), 7);
    }

    // A 20 ms interval lets the real timer reach page 2 well within the 2 s limit. The first drag
    // must then emit autoAdvancingChanged exactly once.
    void timerAdvancesUntilTheFirstDrag()
    {
        OnboardingScreenState state;
        state.setAutoAdvanceInterval(20);
        QVERIFY(QTest::qWaitFor([&] { return state.currentPage() == 2; }, 2000));

        QSignalSpy stopped(&state, &OnboardingScreenState::autoAdvancingChanged);
        state.userDragStarted();
        QVERIFY(!state.autoAdvancing());
        QCOMPARE(stopped.count(), 1);
        // The user's swipe settles on another page; nothing moves by itself afterwards.
        state.showPage(4);
        QCOMPARE(state.currentPage(), 4);
        QTest::qWait(150);
        // A manual tick after the drag is ignored as well, not just the timer's.
        state.tick();
        QCOMPARE(state.currentPage(), 4);

        // A later drag changes nothing, and the pages still follow the user.
        state.userDragStarted();
        // A second drag emits nothing, because auto-advance is already off.
        QCOMPARE(stopped.count(), 1);
        state.showPage(1);
        QCOMPARE(state.currentPage(), 1);
    }

    void showPageIgnoresPagesOutOfRange_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("negative") << -1;
        // There are five pages, so 5 is one past the last valid index. Like -1, it must leave the
        // page at 0.
        QTest::newRow("past the last") << 5;
    }

    void showPageIgnoresPagesOutOfRange()
    {
        QFETCH(int, page);
        OnboardingScreenState state;
        state.showPage(page);
        QCOMPARE(state.currentPage(), 0);
    }

    void bothControlsOpenSignIn_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Get started") << QStringLiteral("getStarted");
        QTest::newRow("Log in") << QStringLiteral("logIn");
    }

    void bothControlsOpenSignIn()
    {
        QFETCH(QString, control);
        RecordingNavigator navigator;
        OnboardingScreenState state;
        state.setNavigator(&navigator);
        // Calls the control by name through the meta-object. invokeMethod returns false when no
        // invokable of that name exists, and the QVERIFY catches that.
        QVERIFY(QMetaObject::invokeMethod(&state, control.toLatin1().constData()));
        QCOMPARE(navigator.moves(),
                 (QList<QPair<QString, QString>>{{QStringLiteral("go"), QStringLiteral("/login")}}));
    }

    // Without a navigator, both controls must return quietly. The page staying at 0 shows that
    // nothing else changed.
    void controlsWithoutNavigatorDoNothing()
    {
        OnboardingScreenState state;
        state.getStarted();
        state.logIn();
        QCOMPARE(state.currentPage(), 0);
    }

    // The counter and the stop flag live in each object. A new instance starts at page 0 with
    // auto-advance on, even after an earlier one was moved and dragged.
    void newVisitStartsOverAtTheFirstSlide()
    {
        {
            OnboardingScreenState first;
            first.tick();
            first.tick();
            first.userDragStarted();
            QCOMPARE(first.currentPage(), 2);
        }
        OnboardingScreenState second;
        QCOMPARE(second.currentPage(), 0);
        QVERIFY(second.autoAdvancing());
        second.setAutoAdvanceInterval(20);
        QVERIFY(QTest::qWaitFor([&] { return second.currentPage() == 1; }, 2000));
    }
};

// No window is created here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestOnboarding)
#include "tst_onboarding.moc"

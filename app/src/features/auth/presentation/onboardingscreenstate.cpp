/*
 * Runs the first-run slide carousel. A QTimer started in the constructor calls tick at the chosen
 * interval to step currentPage round the five slides. The first drag stops the timer and clears
 * autoAdvancing, and nothing here starts it again. showPage follows the page the view settles on,
 * and both buttons go to /login through the navigator.
 */
#include "features/auth/presentation/onboardingscreenstate.h"

#include "core/state/navigator.h"

#include <QVariantMap>

namespace tallora {

OnboardingScreenState::OnboardingScreenState(QObject *parent)
    : QObject(parent)
{
    // The timer starts together with the object, so pages begin moving from creation, before QML
    // has set anything.
    m_timer.setInterval(kDefaultInterval);
    connect(&m_timer, &QTimer::timeout, this, &OnboardingScreenState::tick);
    m_timer.start();
}

void OnboardingScreenState::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

QVariantList OnboardingScreenState::slides() const
{
    struct Slide
    {
        const char *title;
        const char *text;
    };
    // Sized by kPageCount, so the table and the count must change together; each entry's index
    // becomes its illustration number.
    static const Slide data[kPageCount] = {
        {"Create Professional Quotes",
         "Build itemised quotations with GST,\nbrand them and send in seconds."},
        {"Convert to Invoice in One Tap",
         "Accepted quote? Flip it to an invoice\nwithout re-entering a single line."},
        {"All Your Clients, One Place",
         "Manage contacts, view history and\nsend documents straight from the app."},
        {"Track Revenue & Payments",
         "See what's paid, pending or overdue\nright from your dashboard."},
        {"Your Brand, Your Identity",
         "Add your logo, business name & GST\nso every document looks 100% yours."},
    };
    QVariantList list;
    for (int i = 0; i < kPageCount; ++i) {
        list.append(QVariantMap{{QStringLiteral("title"), QString::fromUtf8(data[i].title)},
                                {QStringLiteral("text"), QString::fromUtf8(data[i].text)},
                                {QStringLiteral("illustration"), i}});
    }
    return list;
}

void OnboardingScreenState::setAutoAdvanceInterval(int ms)
{
    // Zero, negative and unchanged intervals are ignored, so the signal fires only on a real
    // change. After a drag has stopped the timer the value is still stored, and setInterval does
    // not start a stopped QTimer.
    if (ms <= 0 || ms == m_timer.interval())
        return;
    m_timer.setInterval(ms); // restarts a running timer with the new period
    emit autoAdvanceIntervalChanged();
}

void OnboardingScreenState::tick()
{
    // tick is also invokable from QML; the flag stops a late call after a drag from moving the
    // page.
    if (!m_autoAdvancing)
        return;
    // Wraps round: from page 4 the next tick shows page 0.
    m_currentPage = (m_currentPage + 1) % kPageCount;
    emit currentPageChanged();
}

void OnboardingScreenState::userDragStarted()
{
    // Only the first drag acts; later drags return here without a second signal.
    if (!m_autoAdvancing)
        return;
    m_timer.stop();
    m_autoAdvancing = false;
    emit autoAdvancingChanged();
}

void OnboardingScreenState::showPage(int page)
{
    // Out-of-range pages are dropped, and a report of the page already shown emits nothing.
    if (page < 0 || page >= kPageCount || page == m_currentPage)
        return;
    m_currentPage = page;
    emit currentPageChanged();
}

void OnboardingScreenState::getStarted()
{
    goToLogin();
}

void OnboardingScreenState::logIn()
{
    goToLogin();
}

void OnboardingScreenState::goToLogin()
{
    // Without a navigator that implements Navigator, both buttons do nothing.
    if (auto *nav = dynamic_cast<Navigator *>(m_navigator.data()))
        nav->go(QStringLiteral("/login"));
}

} // namespace tallora

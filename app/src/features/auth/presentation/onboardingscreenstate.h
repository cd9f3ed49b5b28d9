#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tallora {

class Navigator;

// The first-run slides: which page shows, the auto-advance that stops for good at the
// user's first drag, and the two ways to the sign-in screen.
class OnboardingScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The router (a Navigator) the screen navigates with.
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    /// The page shown, 0 to pageCount - 1; the view animates to it when it changes.
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    /// Number of slides.
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    /// The slides in order, each a map of "title", "text" and "illustration" (0 to 4).
    Q_PROPERTY(QVariantList slides READ slides CONSTANT)
    /// Whether the pages still move by themselves.
    Q_PROPERTY(bool autoAdvancing READ autoAdvancing NOTIFY autoAdvancingChanged)
    /// Milliseconds between automatic page changes.
    Q_PROPERTY(int autoAdvanceInterval READ autoAdvanceInterval WRITE setAutoAdvanceInterval NOTIFY autoAdvanceIntervalChanged)

public:
    static constexpr int kPageCount = 5;
    static constexpr int kDefaultInterval = 4000;

    explicit OnboardingScreenState(QObject *parent = nullptr);

    QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return kPageCount; }
    QVariantList slides() const;
    bool autoAdvancing() const { return m_autoAdvancing; }
    int autoAdvanceInterval() const { return m_timer.interval(); }
    void setAutoAdvanceInterval(int ms);

    // One step of the auto-advance: the next page, after the last the first again.
    Q_INVOKABLE void tick();
    // The user began dragging the pages: the auto-advance ends for this visit.
    Q_INVOKABLE void userDragStarted();
    // The view settled on a page (after a drag or an animation).
    Q_INVOKABLE void showPage(int page);
    // "Get started — it's free" and "Log in" both open the sign-in screen.
    Q_INVOKABLE void getStarted();
    Q_INVOKABLE void logIn();

signals:
    void navigatorChanged();
    void currentPageChanged();
    void autoAdvancingChanged();
    void autoAdvanceIntervalChanged();

private:
    void goToLogin();

    QPointer<QObject> m_navigator;
    QTimer m_timer;
    int m_currentPage = 0;
    bool m_autoAdvancing = true;
};

} // namespace tallora

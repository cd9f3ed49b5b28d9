#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tallora {

class Navigator;

// The code screen: six one-digit boxes with paste spreading and focus moves, automatic
// submission, the error state after a wrong code, and the resend cooldown. The sign-in screen
// builds it and attaches it to the navigation; the page draws it.
class OtpVerificationScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sign-in screen and attached to the navigation")
    /// Address the code was sent to.
    Q_PROPERTY(QString email READ email CONSTANT)
    /// "login" or "signup".
    Q_PROPERTY(QString purpose READ purpose CONSTANT)
    /// Business name of a sign-up; empty for a login.
    Q_PROPERTY(QString businessName READ businessName CONSTANT)
    /// Owner's name of a sign-up; empty for a login.
    Q_PROPERTY(QString ownerName READ ownerName CONSTANT)
    /// The six boxes' texts, left to right.
    Q_PROPERTY(QStringList boxes READ boxes NOTIFY boxesChanged)
    /// Index of the box that should hold the focus, -1 for none.
    Q_PROPERTY(int focusIndex READ focusIndex WRITE setFocusIndex NOTIFY focusIndexChanged)
    /// The boxes' texts joined.
    Q_PROPERTY(QString code READ code NOTIFY boxesChanged)
    /// A verification is running.
    Q_PROPERTY(bool verifying READ verifying NOTIFY verifyingChanged)
    /// A resend is running.
    Q_PROPERTY(bool resending READ resending NOTIFY resendingChanged)
    /// The last verification failed; the boxes show the error border.
    Q_PROPERTY(bool error READ error NOTIFY errorChanged)
    /// Seconds until a resend is allowed; 0 allows it.
    Q_PROPERTY(int cooldown READ cooldown NOTIFY cooldownChanged)
    /// Whether the resend control responds.
    Q_PROPERTY(bool canResend READ canResend NOTIFY resendStateChanged)
    /// Caption of the resend control.
    Q_PROPERTY(QString resendText READ resendText NOTIFY resendStateChanged)
    /// Caption of the main button.
    Q_PROPERTY(QString submitLabel READ submitLabel CONSTANT)
    /// The line under the title, naming the address.
    Q_PROPERTY(QString sentTo READ sentTo CONSTANT)
    /// Where the screen navigates: an object that implements Navigator (the page's router).
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)

public:
    static constexpr int kBoxCount = 6;
    static constexpr int kCooldownSeconds = 60;

    explicit OtpVerificationScreenState(QString email = {},
                                        QString purpose = QStringLiteral("login"),
                                        std::optional<QString> businessName = std::nullopt,
                                        std::optional<QString> ownerName = std::nullopt,
                                        QObject *parent = nullptr);
    ~OtpVerificationScreenState() override;

    QString email() const { return m_email; }
    QString purpose() const { return m_purpose; }
    QString businessName() const { return m_businessName.value_or(QString()); }
    QString ownerName() const { return m_ownerName.value_or(QString()); }
    QStringList boxes() const { return m_boxes; }
    int focusIndex() const { return m_focusIndex; }
    // The view reports where the focus went (a click into a box); no focus request follows.
    void setFocusIndex(int index);
    QString code() const { return m_boxes.join(QString()); }
    bool verifying() const { return m_verifying; }
    bool resending() const { return m_resending; }
    bool error() const { return m_error; }
    int cooldown() const { return m_cooldown; }
    bool canResend() const { return m_cooldown == 0 && !m_resending; }
    QString resendText() const;
    QString submitLabel() const;
    QString sentTo() const;

    QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);

    // The cooldown's periodic timer is running.
    bool cooldownRunning() const { return m_cooldownRunning; }
    // Stops the real one-second timer for good; the cooldown then moves only by tick().
    void useManualClock();

    // The page has drawn its first frame: the first box takes the focus.
    Q_INVOKABLE void shown();
    // The text of box `index` was edited to `text` (typed, pasted or deleted).
    Q_INVOKABLE void boxEdited(int index, const QString &text);
    // Backspace was pressed in box `index`, before the box handles the key itself.
    Q_INVOKABLE void boxBackspace(int index);
    // The main button, and the automatic submission of a complete code.
    Q_INVOKABLE void verify();
    // Asks for a new code once the cooldown is over.
    Q_INVOKABLE void resend();
    // One second of the cooldown.
    Q_INVOKABLE void tick();

signals:
    void boxesChanged();
    void focusIndexChanged();
    // The view moves the keyboard focus to box `index`, or off the boxes for -1.
    void focusRequested(int index);
    void verifyingChanged();
    void resendingChanged();
    void errorChanged();
    void cooldownChanged();
    void resendStateChanged();
    // Play the shake of the row of boxes from its start.
    void shakeRequested();
    void navigatorChanged();

private:
    QCoro::Task<> doVerify(QString code);
    QCoro::Task<> doResend();
    void startCooldown();
    void stopCooldown();
    void setCooldown(int seconds);
    void requestFocus(int index);
    void setBoxes(const QStringList &boxes);
    void setError(bool error);
    void setVerifying(bool verifying);
    void setResending(bool resending);
    Navigator *nav() const;

    QString m_email;
    QString m_purpose;
    std::optional<QString> m_businessName;
    std::optional<QString> m_ownerName;
    QStringList m_boxes;
    int m_focusIndex = -1;
    bool m_verifying = false;
    bool m_resending = false;
    bool m_error = false;
    int m_cooldown = kCooldownSeconds;
    bool m_cooldownRunning = false;
    bool m_manualClock = false;
    QTimer m_timer;
    QPointer<QObject> m_navigator;
};

} // namespace tallora

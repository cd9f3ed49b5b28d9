/*
 * Drives the one-time-code entry screen. boxEdited and boxBackspace keep m_boxes at kBoxCount
 * entries of at most one digit each, and ask the view to move the focus. A complete code submits
 * itself through verify. verify and resend each set a busy flag first, then start a coroutine that
 * calls the auth controller and reports through AppSnack. On every exit the coroutine clears that
 * flag if the screen still exists. The resend cooldown starts at construction and after each
 * successful resend, and counts down by the one-second QTimer or, after useManualClock, only by
 * explicit tick() calls.
 */
#include "features/auth/presentation/otpverificationscreenstate.h"

#include "core/network/appexception.h"
#include "core/state/appscope.h"
#include "core/state/navigator.h"
#include "core/state/providercontainer.h"
#include "core/widgets/appsnack.h"
#include "features/auth/data/authproviders.h"

namespace tallora {

namespace {

// The box's input filter: decimal digits only, at most one code's worth.
QString digitsOf(const QString &text)
{
    // No length cap is applied here; boxEdited cuts the result to kBoxCount characters.
    QString digits;
    for (const QChar c : text) {
        // Only ASCII 0 to 9 pass, so letters, spaces, dashes and non-ASCII digits of a pasted code
        // are dropped.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace

// The boxes start as kBoxCount empty strings, and every later replacement of m_boxes keeps that
// count, so code() has exactly six digits only when every box is filled.
OtpVerificationScreenState::OtpVerificationScreenState(QString email,
                                                       QString purpose,
                                                       std::optional<QString> businessName,
                                                       std::optional<QString> ownerName,
                                                       QObject *parent)
    : QObject(parent)
    , m_email(std::move(email))
    , m_purpose(std::move(purpose))
    , m_businessName(std::move(businessName))
    , m_ownerName(std::move(ownerName))
    , m_boxes(kBoxCount, QString())
{
    // Each timeout calls tick, which takes one second off the cooldown.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &OtpVerificationScreenState::tick);
    // The resend control stays locked for kCooldownSeconds from construction; a later
    // useManualClock stops this timer but keeps the running cooldown.
    startCooldown();
}

OtpVerificationScreenState::~OtpVerificationScreenState()
{
    m_timer.stop();
}

// Countdown first, then the busy caption: with m_cooldown at 42 the text is "Resend code in 42s"
// whatever m_resending holds.
QString OtpVerificationScreenState::resendText() const
{
    if (m_cooldown > 0)
        return QStringLiteral("Resend code in %1s").arg(m_cooldown);
    return m_resending ? QStringLiteral("Sending...") : QStringLiteral("Resend code");
}

QString OtpVerificationScreenState::submitLabel() const
{
    // Any purpose other than "signup" gets the login caption.
    return m_purpose == u"signup" ? QStringLiteral("Create account") : QStringLiteral("Log in");
}

QString OtpVerificationScreenState::sentTo() const
{
    return QStringLiteral("We sent a 6-digit code to\n") + m_email;
}

void OtpVerificationScreenState::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

Navigator *OtpVerificationScreenState::nav() const
{
    // Yields null when nothing is attached, when the attached object was destroyed (the QPointer
    // cleared) or when it does not implement Navigator.
    return dynamic_cast<Navigator *>(m_navigator.data());
}

void OtpVerificationScreenState::setFocusIndex(int index)
{
    // Valid values run from -1 (no box) to kBoxCount - 1; anything else is ignored without a
    // notification.
    if (index < -1 || index >= kBoxCount || m_focusIndex == index)
        return;
    m_focusIndex = index;
    emit focusIndexChanged();
}

void OtpVerificationScreenState::requestFocus(int index)
{
    setFocusIndex(index);
    // Emitted even when the index is unchanged: the view may have lost the focus meanwhile.
    emit focusRequested(index);
}

void OtpVerificationScreenState::setBoxes(const QStringList &boxes)
{
    // Equal contents emit nothing, which also spares the code property, as it shares boxesChanged.
    if (m_boxes == boxes)
        return;
    m_boxes = boxes;
    emit boxesChanged();
}

void OtpVerificationScreenState::setError(bool error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void OtpVerificationScreenState::setVerifying(bool verifying)
{
    if (m_verifying == verifying)
        return;
    m_verifying = verifying;
    emit verifyingChanged();
}

void OtpVerificationScreenState::setResending(bool resending)
{
    if (m_resending == resending)
        return;
    m_resending = resending;
    emit resendingChanged();
    // canResend and resendText depend on both the busy flag and the cooldown, so either setter
    // notifies them.
    emit resendStateChanged();
}

void OtpVerificationScreenState::setCooldown(int seconds)
{
    if (m_cooldown == seconds)
        return;
    m_cooldown = seconds;
    emit cooldownChanged();
    emit resendStateChanged();
}

void OtpVerificationScreenState::shown()
{
    requestFocus(0);
}

void OtpVerificationScreenState::boxEdited(int index, const QString &text)
{
    if (index < 0 || index >= kBoxCount)
        return;
    // A paste of "12 34-56" becomes "123456"; a seven-digit paste keeps only its first six digits.
    const QString t = digitsOf(text).left(kBoxCount);
    // Everything the filter dropped: for the box, nothing changed.
    if (t == m_boxes[index])
        return;

    // Any real edit takes the error border off, including a deletion.
    setError(false);
    QStringList boxes = m_boxes;
    // Zero characters is a deletion, which keeps the focus in place; one digit advances the focus,
    // and leaves the boxes (-1) from the last box.
    if (t.size() < 2) {
        boxes[index] = t;
        setBoxes(boxes);
        if (t.size() == 1)
            requestFocus(index < kBoxCount - 1 ? index + 1 : -1);
    } else {
        // A paste, or a digit typed into a full box: spread the digits rightwards.
        for (qsizetype k = 0; k < t.size() && index + k < kBoxCount; ++k)
            boxes[index + k] = t.at(k);
        setBoxes(boxes);
        const qsizetype next = index + t.size();
        requestFocus(next < kBoxCount ? int(next) : -1);
    }
    // A complete code submits itself at once; the flag check keeps an edit during a running
    // verification from starting a second one.
    if (code().size() == kBoxCount && !m_verifying)
        verify();
}

void OtpVerificationScreenState::boxBackspace(int index)
{
    // Only an already empty box moves back: box 0 has no predecessor, and a filled box deletes its
    // own digit, which arrives through boxEdited.
    if (index < 1 || index >= kBoxCount || !m_boxes[index].isEmpty())
        return;
    QStringList boxes = m_boxes;
    boxes[index - 1].clear();
    setBoxes(boxes);
    requestFocus(index - 1);
}

void OtpVerificationScreenState::verify()
{
    if (m_verifying)
        return;
    if (code().size() != kBoxCount) {
        AppSnack::instance()->error(QStringLiteral("Enter the 6-digit code"));
        return;
    }
    // The flag is set before the coroutine starts, so a second call during the request returns at
    // the first check.
    setVerifying(true);
    doVerify(code());
}

QCoro::Task<> OtpVerificationScreenState::doVerify(QString code)
{
    // Lets the coroutine detect that the screen was destroyed while it waited on the request.
    QPointer<OtpVerificationScreenState> self(this);
    // Its destructor runs however the coroutine frame ends, on a co_return or an escaping
    // exception, and resets the busy flag only if the screen is alive. It holds self by reference,
    // so it is declared after self and destroyed before it.
    struct ClearVerifying
    {
        QPointer<OtpVerificationScreenState> &screen;
        ~ClearVerifying()
        {
            if (screen)
                screen->setVerifying(false);
        }
    } clearVerifying{self};

    // The copy chooses the destination after the await.
    const QString purpose = m_purpose;
    const auto controller = AppScope::container()->read(authControllerProvider);
    try {
        co_await controller->verifyOtp(code, m_email, purpose);
    } catch (const AppException &e) {
        if (!self)
            co_return;
        AppSnack::instance()->error(e.message());
        setError(true);
        emit shakeRequested();
        // A wrong code empties every box and puts the focus back on the first, so the user retypes
        // the whole code.
        setBoxes(QStringList(kBoxCount, QString()));
        requestFocus(0);
        co_return;
    }
    if (!self)
        co_return;
    // Sign-up continues to profile setup, a login goes to the dashboard; without an attached
    // Navigator nothing happens after a success.
    if (Navigator *n = nav())
        n->go(purpose == u"signup" ? QStringLiteral("/setup") : QStringLiteral("/dashboard"));
}

void OtpVerificationScreenState::resend()
{
    // The same condition as canResend, so the control and this guard agree.
    if (m_cooldown != 0 || m_resending)
        return;
    setResending(true);
    doResend();
}

QCoro::Task<> OtpVerificationScreenState::doResend()
{
    QPointer<OtpVerificationScreenState> self(this);
    struct ClearResending
    {
        QPointer<OtpVerificationScreenState> &screen;
        ~ClearResending()
        {
            if (screen)
                screen->setResending(false);
        }
    } clearResending{self};

    // Copied before the await for the success message.
    const QString email = m_email;
    const auto controller = AppScope::container()->read(authControllerProvider);
    try {
        co_await controller->requestOtp(m_businessName, email, m_ownerName, m_purpose);
    } catch (const AppException &e) {
        // A failed request leaves the cooldown at 0, so once the guard clears the busy flag the
        // user can ask again at once.
        AppSnack::instance()->error(e.message());
        co_return;
    }
    if (!self)
        co_return;
    AppSnack::instance()->success(QStringLiteral("A new code was sent to ") + email);
    // A new cooldown starts only after a successful send.
    startCooldown();
}

void OtpVerificationScreenState::startCooldown()
{
    // Stopping first restarts the timer's phase, so the first decrement comes a full second after
    // the restart.
    m_timer.stop();
    setCooldown(kCooldownSeconds);
    // Set with a manual clock too, since tick() ignores every call while this is false.
    m_cooldownRunning = true;
    if (!m_manualClock)
        m_timer.start();
}

void OtpVerificationScreenState::stopCooldown()
{
    m_timer.stop();
    // The remaining count is left as it is; tick sets it to 0 right after.
    m_cooldownRunning = false;
}

void OtpVerificationScreenState::useManualClock()
{
    m_manualClock = true;
    m_timer.stop();
}

void OtpVerificationScreenState::tick()
{
    if (!m_cooldownRunning)
        return;
    // From 60 the first 59 ticks count down to 1, and the 60th stops the countdown and sets 0.
    // Later ticks are ignored, so the value never goes below 0.
    if (m_cooldown > 1) {
        setCooldown(m_cooldown - 1);
    } else {
        stopCooldown();
        setCooldown(0);
    }
}

} // namespace tallora

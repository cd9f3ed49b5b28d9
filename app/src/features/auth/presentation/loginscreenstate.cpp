/*
 * Backs the sign-in screen. The setters hold the typed fields and the mode, the caption getters
 * pick their text by mode, and submit checks the fields before starting a code request. doSubmit
 * calls the auth controller and, on success, pushes the code-entry screen with the same e-mail,
 * purpose and sign-up details. loading is set before the request and cleared by a guard on every
 * exit; while it is set, submit ignores presses.
 */
#include "features/auth/presentation/loginscreenstate.h"

#include "core/network/appexception.h"
#include "core/state/appscope.h"
#include "core/state/navigator.h"
#include "core/state/providercontainer.h"
#include "core/widgets/appsnack.h"
#include "features/auth/data/authproviders.h"
#include "features/auth/presentation/otpverificationscreenstate.h"

#include <QRegularExpression>

namespace tallora {

namespace {
// The purpose values passed to requestOtp and then on to OtpVerificationScreenState.
const QString kPurposeLogin = QStringLiteral("login");
const QString kPurposeSignup = QStringLiteral("signup");
} // namespace

LoginScreenState::LoginScreenState(QObject *parent)
    : QObject(parent)
{}

void LoginScreenState::setSignUpMode(bool signUp)
{
    if (m_signUpMode == signUp)
        return;
    m_signUpMode = signUp;
    emit signUpModeChanged();
}

void LoginScreenState::setBusinessName(const QString &name)
{
    if (m_businessName == name)
        return;
    m_businessName = name;
    emit businessNameChanged();
}

void LoginScreenState::setFullName(const QString &name)
{
    if (m_fullName == name)
        return;
    m_fullName = name;
    emit fullNameChanged();
}

void LoginScreenState::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
}

QString LoginScreenState::title() const
{
    return m_signUpMode ? QStringLiteral("Create your\naccount") : QStringLiteral("Welcome\nback");
}

QString LoginScreenState::subtitle() const
{
    return m_signUpMode ? QStringLiteral("Set up your business in under a minute.")
                        : QStringLiteral("Log in to manage your quotes and invoices.");
}

QString LoginScreenState::submitLabel() const
{
    return m_signUpMode ? QStringLiteral("Send code") : QStringLiteral("Send login code");
}

QString LoginScreenState::switchPrompt() const
{
    return m_signUpMode ? QStringLiteral("Already have an account?  ")
                        : QStringLiteral("Don't have an account?  ");
}

QString LoginScreenState::switchAction() const
{
    return m_signUpMode ? QStringLiteral("Log in") : QStringLiteral("Sign up free");
}

void LoginScreenState::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

Navigator *LoginScreenState::nav() const
{
    // Null when no navigator is set, when it has been destroyed (the QPointer clears), or when the
    // object does not implement Navigator; doSubmit then skips the push.
    return dynamic_cast<Navigator *>(m_navigator.data());
}

bool LoginScreenState::isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return pattern.match(email).hasMatch();
}

void LoginScreenState::switchMode()
{
    setSignUpMode(!m_signUpMode);
}

void LoginScreenState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void LoginScreenState::submit()
{
    if (m_loading)
        return;
    // Trimmed copies are used for the checks and the request; the stored fields keep exactly what
    // was typed.
    const QString email = m_email.trimmed();
    const QString businessName = m_businessName.trimmed();
    const QString fullName = m_fullName.trimmed();

    // The order of the checks decides which notice is shown: an empty e-mail wins over missing
    // sign-up fields, which win over a malformed e-mail. So a sign-up with every field blank
    // reports only the e-mail.
    if (email.isEmpty()) {
        AppSnack::instance()->error(QStringLiteral("Please enter your email address"));
        return;
    }
    if (m_signUpMode && (businessName.isEmpty() || fullName.isEmpty())) {
        AppSnack::instance()->error(QStringLiteral("Please fill in all required fields"));
        return;
    }
    if (!isValidEmail(email)) {
        AppSnack::instance()->error(QStringLiteral("Please enter a valid email address"));
        return;
    }
    setLoading(true);
    // Log-in sends nullopt for both names, so sign-up fields left typed after switchMode are not
    // sent.
    if (m_signUpMode)
        doSubmit(email, kPurposeSignup, businessName, fullName);
    else
        doSubmit(email, kPurposeLogin, std::nullopt, std::nullopt);
}

QCoro::Task<> LoginScreenState::doSubmit(QString email,
                                         QString purpose,
                                         std::optional<QString> businessName,
                                         std::optional<QString> ownerName)
{
    QPointer<LoginScreenState> self(this);
    // Clears loading however the request ends, unless the screen has gone meanwhile.
    struct ClearLoading
    {
        QPointer<LoginScreenState> &screen;
        ~ClearLoading()
        {
            if (screen)
                screen->setLoading(false);
        }
    } clearLoading{self};

    const auto controller = AppScope::container()->read(authControllerProvider);
    try {
        co_await controller->requestOtp(businessName, email, ownerName, purpose);
    } catch (const AppException &e) {
        if (!self)
            co_return;
        // An unknown address switches the screen to sign-up mode (no change if already there) and
        // keeps everything typed, so the user only adds the business details and presses again.
        if (e.code() == QStringLiteral("ACCOUNT_NOT_FOUND")) {
            setSignUpMode(true);
            AppSnack::instance()->error(QStringLiteral(
                "No account with that email — fill in your business details to sign up."));
        } else {
            AppSnack::instance()->error(e.message());
        }
        co_return;
    }
    if (!self)
        co_return;
    // The code screen's state is created without a parent and handed to push.
    if (Navigator *n = nav()) {
        n->push(QStringLiteral("/otp-verify"),
                new OtpVerificationScreenState(email, purpose, businessName, ownerName));
    }
}

} // namespace tallora

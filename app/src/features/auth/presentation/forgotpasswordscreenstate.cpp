/*
 * Drives the password-reset screen. submit marks the screen busy and starts a coroutine that calls
 * the auth repository. On success the coroutine sets sent; on failure it shows the error as a
 * notice. loading also guards against a second request while one is running, and a guard object
 * clears it however the coroutine ends.
 */
#include "features/auth/presentation/forgotpasswordscreenstate.h"

#include "core/network/appexception.h"
#include "core/state/appscope.h"
#include "core/state/providercontainer.h"
#include "core/widgets/appsnack.h"
#include "features/auth/data/authproviders.h"

#include <QPointer>

namespace tallora {

ForgotPasswordScreenState::ForgotPasswordScreenState(QObject *parent)
    : QObject(parent)
{}

void ForgotPasswordScreenState::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
}

QString ForgotPasswordScreenState::confirmation() const
{
    return QStringLiteral("If an account exists for %1, we've sent a link to reset your password.")
        .arg(m_email);
}

void ForgotPasswordScreenState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ForgotPasswordScreenState::submit()
{
    if (m_loading)
        return;
    setLoading(true);
    // The returned task is not awaited; the coroutine reports back only through the properties and
    // the notice.
    doSubmit(m_email.trimmed());
}

QCoro::Task<> ForgotPasswordScreenState::doSubmit(QString email)
{
    // The screen may be destroyed while the request is out; the QPointer then turns null, and the
    // code after the await checks it before touching members.
    QPointer<ForgotPasswordScreenState> self(this);
    // Its destructor runs on every exit from the coroutine, whether success, a caught error or an
    // early return, and skips setLoading when the screen is gone.
    struct ClearLoading
    {
        QPointer<ForgotPasswordScreenState> &screen;
        ~ClearLoading()
        {
            if (screen)
                screen->setLoading(false);
        }
    } clearLoading{self};

    const auto repository = AppScope::container()->read(authRepositoryProvider);
    try {
        co_await repository->forgotPassword(email);
    } catch (const AppException &e) {
        // The notice does not touch the screen, so it is shown even if the screen was destroyed
        // meanwhile; exceptions other than AppException pass out of the coroutine.
        AppSnack::instance()->error(e.message());
        co_return;
    }
    if (!self)
        co_return;
    m_sent = true;
    emit sentChanged();
}

} // namespace tallora

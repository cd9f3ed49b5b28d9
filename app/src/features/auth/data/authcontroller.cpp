/*
 * Holds the session state and moves it between checking, signed in and signed out, using the
 * repository for each step. Each coroutine copies the repository pointer into a local and, where
 * it sets state after a suspension, keeps a QPointer to itself, so a controller destroyed
 * mid-request is not touched. Every change goes through setState, which stores the state and emits
 * stateChanged.
 */
#include "features/auth/data/authcontroller.h"

#include "features/auth/data/authrepository.h"

#include <QPointer>

namespace tallora {

AuthController::AuthController(std::shared_ptr<AuthRepository> repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{}

void AuthController::start()
{
    restore(); // not awaited: the splash shows while it runs
}

QCoro::Task<> AuthController::restore()
{
    // The controller can be destroyed while the coroutine waits; the QPointer turns null then, and
    // the local copy of the repository stays alive.
    QPointer<AuthController> self(this);
    auto repository = m_repository;
    bool stored = false;
    try {
        // A storage error counts as no stored session.
        stored = co_await repository->hasSession();
    } catch (...) {
        stored = false;
    }
    if (!self)
        co_return;
    // Without a stored token the service is not contacted at all.
    if (!stored) {
        setState(AuthState::unauthenticated());
        co_return;
    }
    std::optional<std::pair<Business, User>> who;
    try {
        who = co_await repository->me();
    } catch (...) {
        // No connection or a rejected session: signed out for now. The tokens stay, so
        // the next start tries again (a rejected refresh has already removed them).
    }
    if (!self)
        co_return;
    // The pair is business then user, while authenticated takes user first.
    if (who)
        setState(AuthState::authenticated(who->second, who->first));
    else
        setState(AuthState::unauthenticated());
}

QCoro::Task<> AuthController::requestOtp(std::optional<QString> businessName,
                                         QString email,
                                         std::optional<QString> ownerName,
                                         QString purpose)
{
    auto repository = m_repository;
    // Leaves the state unchanged; any failure reaches the caller.
    co_await repository->requestOtp(std::move(businessName),
                                    std::move(email),
                                    std::move(ownerName),
                                    std::move(purpose));
}

QCoro::Task<> AuthController::verifyOtp(QString code, QString email, QString purpose)
{
    QPointer<AuthController> self(this);
    auto repository = m_repository;
    co_await repository->verifyOtp(std::move(code), std::move(email), std::move(purpose));
    // If verification or this fetch throws, the error reaches the caller and the state is left as
    // it was.
    const auto [business, user] = co_await repository->me();
    if (self)
        setState(AuthState::authenticated(user, business));
}

void AuthController::updateBusiness(Business business)
{
    setState(m_state.copyWith(std::move(business)));
}

QCoro::Task<> AuthController::logout()
{
    QPointer<AuthController> self(this);
    auto repository = m_repository;
    co_await repository->logout();
    if (self)
        setState(AuthState::unauthenticated());
}

void AuthController::sessionExpired()
{
    // Skips the emission when already signed out, so repeated expiry reports do not retrigger
    // listeners.
    if (m_state.status != AuthStatus::Unauthenticated)
        setState(AuthState::unauthenticated());
}

void AuthController::setState(AuthState state)
{
    // Emits on every call, even when the new state equals the old one.
    m_state = std::move(state);
    emit stateChanged();
}

} // namespace tallora

#pragma once

#include "features/auth/domain/authstate.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace tallora {

class AuthRepository;

// The session: restores it at start, completes a sign-in, replaces the business after an
// edit and signs out. Every new state is announced by stateChanged().
class AuthController : public QObject
{
    Q_OBJECT

public:
    explicit AuthController(std::shared_ptr<AuthRepository> repository, QObject *parent = nullptr);

    const AuthState &state() const { return m_state; }
    AuthStatus status() const { return m_state.status; }

    // Starts the restore without waiting for it; the state is checking until it ends.
    void start();
    QCoro::Task<> restore();
    QCoro::Task<> requestOtp(std::optional<QString> businessName,
                             QString email,
                             std::optional<QString> ownerName,
                             QString purpose);
    QCoro::Task<> verifyOtp(QString code, QString email, QString purpose);
    void updateBusiness(Business business);
    QCoro::Task<> logout();
    // The service no longer accepts the session (its refresh failed): the tokens are already
    // gone, so show the signed-out screens instead of screens whose every request fails.
    void sessionExpired();

signals:
    void stateChanged();

private:
    void setState(AuthState state);

    std::shared_ptr<AuthRepository> m_repository;
    AuthState m_state = AuthState::checking();
};

} // namespace tallora

/*
 * Describes who is signed in as a plain value: a status plus a user and business that only the
 * authenticated() factory fills. checking() is simply the default-built state. operator== compares
 * status, user and business together.
 */
#pragma once

#include "features/auth/domain/business.h"
#include "features/auth/domain/user.h"

#include <QObject>
#include <optional>

namespace tallora {

namespace AuthStatusNs {
Q_NAMESPACE
enum class AuthStatus { Checking, Authenticated, Unauthenticated };
Q_ENUM_NS(AuthStatus)
} // namespace AuthStatusNs
using AuthStatusNs::AuthStatus;

// Who is signed in: a user and business only while authenticated.
struct AuthState
{
    AuthStatus status = AuthStatus::Checking;
    std::optional<User> user;
    std::optional<Business> business;

    static AuthState checking() { return {}; }
    static AuthState unauthenticated() { return {AuthStatus::Unauthenticated, {}, {}}; }
    static AuthState authenticated(User u, Business b)
    {
        return {AuthStatus::Authenticated, std::move(u), std::move(b)};
    }
    // Replaces only the business and keeps status and user as they are, so it sets a business even
    // on a state that is not Authenticated.
    AuthState copyWith(Business b) const { return {status, user, std::move(b)}; }
    bool operator==(const AuthState &) const = default;
};

} // namespace tallora

/*
 * Decides from the session status and a location's path whether a navigation must go elsewhere.
 * Signed-out users are sent to onboarding from the splash and from every non-public path.
 * Signed-in users are sent from the splash, login and onboarding to the dashboard.
 */
#include "app/router/guard.h"

namespace tallora {

bool isPublicPath(const QString &path)
{
    // Only "/forgot-password" matches by prefix, so "/forgot-password/sent" is public while
    // "/login/x" is not.
    return path == u"/" || path == u"/login" || path == u"/onboarding" || path == u"/otp-verify"
           || path == u"/setup" || path.startsWith(u"/forgot-password");
}

std::optional<QString> guardRedirect(AuthStatus status, const QString &path)
{
    switch (status) {
    // Any path stays, so no page redirects while the status is still unknown.
    case AuthStatus::Checking:
        // The splash stays until the session has been restored.
        return std::nullopt;
    case AuthStatus::Unauthenticated:
        // "/" is public yet still redirected, so a signed-out user never stays on the splash.
        if (path == u"/" || !isPublicPath(path))
            return QStringLiteral("/onboarding");
        return std::nullopt;
    case AuthStatus::Authenticated:
        if (path == u"/" || path == u"/login" || path == u"/onboarding")
            return QStringLiteral("/dashboard");
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tallora

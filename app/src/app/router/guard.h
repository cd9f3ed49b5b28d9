#pragma once

#include "features/auth/domain/authstate.h"

#include <QString>
#include <optional>

namespace tallora {

// The sign-in guard: where a navigation to `path` must go instead, or nullopt to stay.
std::optional<QString> guardRedirect(AuthStatus status, const QString &path);

// Locations a signed-out user may see.
bool isPublicPath(const QString &path);

} // namespace tallora

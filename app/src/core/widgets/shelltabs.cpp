/*
 * Maps shell locations to tab indices that follow the order of tabLocations.
 */
#include "core/widgets/shelltabs.h"

namespace tallora {

QStringList ShellTabs::tabLocations()
{
    return {QStringLiteral("/dashboard"), QStringLiteral("/documents"), QStringLiteral("/clients"),
            QStringLiteral("/services"), QStringLiteral("/settings")};
}

// Matching is by prefix, so "/clients/42" gives 2, while "/dashboard", "" and unknown paths fall
// through to 0.
int ShellTabs::tabIndexFor(const QString &location)
{
    if (location.startsWith(QLatin1String("/documents")))
        return 1;
    if (location.startsWith(QLatin1String("/clients")))
        return 2;
    if (location.startsWith(QLatin1String("/services")))
        return 3;
    if (location.startsWith(QLatin1String("/settings")))
        return 4;
    return 0;
}

} // namespace tallora

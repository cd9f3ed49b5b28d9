#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace tallora {

// One in-app location of the route table.
struct Route
{
    QString pattern;  // e.g. "/quotations/:id"
    QString name;     // stable name, e.g. "quotationDetail"
    QString screen;   // QML file that draws the screen
    QString title;    // shown by the plain page until the screen is built
    int tabIndex = -1; // >= 0 for the five tab routes inside the shell
};

// A location matched against the table.
struct RouteMatch
{
    const Route *route = nullptr; // null: no route matches (the not-found page)
    QString location;
    QVariantMap params;
    bool isTab() const { return route && route->tabIndex >= 0; }
};

namespace RouteTable {

// Top-level routes in declaration order, then the five tab routes in tab order.
const std::vector<Route> &topLevel();
const std::vector<Route> &tabs();

// The path of a location, without query or fragment.
QString pathOf(const QString &location);

RouteMatch match(const QString &location);

// Replaces the QML screen of a route (a feature registers its screen when it has one).
void setScreen(const QString &routeName, const QString &screenUrl);

} // namespace RouteTable

} // namespace tallora

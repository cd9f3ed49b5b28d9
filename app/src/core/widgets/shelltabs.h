#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tallora {

// The five tabs of the main shell and which one a location selects. Lives in Tallora.Core
// so the shell views and their tests need nothing from the app module.
class ShellTabs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Tab locations in bar order: "/dashboard", "/documents", "/clients", "/services", "/settings".
    Q_PROPERTY(QStringList locations READ locations CONSTANT)
public:
    using QObject::QObject;

    // The selected tab follows from the location alone, by prefix; anything else is Home.
    static int tabIndexFor(const QString &location);
    static QStringList tabLocations();

    Q_INVOKABLE int indexFor(const QString &location) const { return tabIndexFor(location); }
    QStringList locations() const { return tabLocations(); }
};

} // namespace tallora

#include "app/talloraapp.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tallora_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tallora_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Tallora_AppPlugin)

namespace tallora {

void importQmlModules() {}

TalloraApp::TalloraApp(const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
{}

bool TalloraApp::start()
{
    QGuiApplication::setApplicationName(QStringLiteral("Tallora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tallora"));
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    m_engine.load(QUrl(QStringLiteral("qrc:/Tallora/App/Main.qml")));
    return !m_engine.rootObjects().isEmpty();
}

} // namespace tallora

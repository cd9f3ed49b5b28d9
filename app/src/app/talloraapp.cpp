#include "app/talloraapp.h"

#include "app/router/routerprovider.h"
#include "core/network/apiendpoints.h"
#include "core/network/appexception.h"
#include "core/state/appscope.h"
#include "core/widgets/fonts.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tallora_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tallora_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Tallora_AppPlugin)

namespace tallora {

namespace {
QString describeError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Something went wrong");
    }
}
} // namespace

TalloraApp::TalloraApp(const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
{
    m_container.setErrorDescriber(describeError);
    AppScope::setContainer(&m_container);
}

TalloraApp::~TalloraApp()
{
    if (AppScope::container() == &m_container)
        AppScope::setContainer(nullptr);
    // The window goes before the state it shows.
    const auto roots = m_engine.rootObjects();
    for (QObject *root : roots)
        delete root;
}

void TalloraApp::prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}

bool TalloraApp::start()
{
    QGuiApplication::setApplicationName(QStringLiteral("Tallora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tallora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tallora"));
    ApiEndpoints::setBaseUrl(ApiEndpoints::baseUrlFromArguments(m_arguments));
    prepareLook(); // a missing font is reported and the program goes on with a fallback

    m_router = m_container.read(routerProvider);
    QQmlEngine::setObjectOwnership(m_router.get(), QQmlEngine::CppOwnership);

    prepareEngine(m_engine);
    m_engine.setInitialProperties({{QStringLiteral("router"), QVariant::fromValue(m_router.get())}});
    m_engine.load(QUrl(QStringLiteral("qrc:/Tallora/App/Main.qml")));
    return !m_engine.rootObjects().isEmpty();
}

} // namespace tallora

#include "app/talloraapp.h"

#include "app/router/routerprovider.h"
#include "core/network/apiendpoints.h"
#include "core/network/appexception.h"
#include "core/state/appscope.h"
#include "core/widgets/fonts.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <utility>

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

QQuickWindow *TalloraApp::window() const
{
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

Router *TalloraApp::router() const
{
    return m_router.get();
}

// Prints the wall-clock time of the first shown frame, for the start-up benchmark.
void TalloraApp::reportFirstFrame()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    // frameSwapped may come from the render thread: several can be queued before the first
    // one is handled, so only the first prints.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto printed = std::make_shared<bool>(false);
    *connection = connect(w, &QQuickWindow::frameSwapped, this, [connection, printed] {
        QObject::disconnect(*connection);
        if (std::exchange(*printed, true))
            return;
        std::printf("first-frame-epoch-ms=%lld\n", QDateTime::currentMSecsSinceEpoch());
        std::fflush(stdout);
    });
}

bool TalloraApp::start()
{
    QGuiApplication::setApplicationName(QStringLiteral("Tallora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tallora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tallora"));
    ApiEndpoints::setBaseUrl(ApiEndpoints::baseUrlFromArguments(m_arguments));
    // Fonts and the controls' style are per process (a test may start several apps).
    static const bool lookPrepared = prepareLook(); // a missing font only falls back
    Q_UNUSED(lookPrepared);

    m_router = m_container.read(routerProvider);
    QQmlEngine::setObjectOwnership(m_router.get(), QQmlEngine::CppOwnership);

    m_engine.addImportPath(QStringLiteral("qrc:/")); // the statically linked modules live there
    m_engine.setInitialProperties({{QStringLiteral("router"), QVariant::fromValue(m_router.get())}});
    m_engine.load(QUrl(QStringLiteral("qrc:/Tallora/App/Main.qml")));
    if (m_engine.rootObjects().isEmpty())
        return false;
    if (m_arguments.contains(QStringLiteral("--report-startup")))
        reportFirstFrame();
    return true;
}

} // namespace tallora

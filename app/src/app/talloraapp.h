#pragma once

#include "core/state/providercontainer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QStringList>

#include <memory>

namespace tallora {

class Router;
}
class QQuickWindow;
namespace tallora {

// The root of the running program: the provider container, the router and the window.
class TalloraApp : public QObject
{
    Q_OBJECT
public:
    explicit TalloraApp(const QStringList &arguments, QObject *parent = nullptr);
    ~TalloraApp() override;

    // Shows the window; false when it could not be created.
    bool start();

    ProviderContainer &container() { return m_container; }
    QQuickWindow *window() const;
    Router *router() const;
    QQmlApplicationEngine &engine() { return m_engine; }

private:
    void reportFirstFrame();

    QStringList m_arguments;
    ProviderContainer m_container;
    std::shared_ptr<Router> m_router;
    QQmlApplicationEngine m_engine;
};

} // namespace tallora

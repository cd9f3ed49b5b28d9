#pragma once

#include "core/state/providercontainer.h"

#include <QObject>

namespace tallora {

// The state of one watched async value, for AsyncView to bind to. Bind it to the handle the
// screen's state class holds; bind again after pointing that handle at another provider.
class AsyncStatus : public QObject
{
    Q_OBJECT
    /// True while a fetch runs, a first load and a refresh alike.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// True while a refresh runs and the previous data or error stays shown.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    /// True when the view shows the progress indicator instead of content.
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    /// True when the value (or the value being refreshed) is an error.
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    /// The text shown for the error; empty without one.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// True when the value (or the value being refreshed) holds data.
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)

public:
    explicit AsyncStatus(QObject *parent = nullptr);

    template<class T>
    void bind(const WatchHandle<AsyncValue<T>> &handle)
    {
        const std::weak_ptr<detail::TypedNode<AsyncValue<T>>> weak = handle.node();
        bindNode(handle.node(), [weak] {
            const auto node = weak.lock();
            return node ? node->value().flags() : AsyncFlags{};
        });
    }
    void unbind();

    bool loading() const { return m_flags.loading; }
    bool refreshing() const { return m_flags.refreshing; }
    bool showSpinner() const { return m_flags.showSpinner(); }
    bool hasError() const { return m_flags.hasError; }
    QString errorMessage() const { return m_flags.errorMessage; }
    bool hasData() const { return m_flags.hasData; }

    // Refetches the bound value as a refresh: what AsyncView's "Retry" runs.
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void bindNode(std::shared_ptr<detail::NodeBase> node, std::function<AsyncFlags()> read);
    void update();

    std::weak_ptr<detail::NodeBase> m_node;
    std::function<AsyncFlags()> m_read;
    QMetaObject::Connection m_connection;
    AsyncFlags m_flags;
};

} // namespace tallora

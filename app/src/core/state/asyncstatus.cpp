/*
 * Mirrors a provider node's async flags: bindNode listens to the node's notifier, update emits
 * changed only when the flags differ, and retry asks the container to invalidate the node.
 */
#include "core/state/asyncstatus.h"

namespace tallora {

AsyncStatus::AsyncStatus(QObject *parent)
    : QObject(parent)
{}

void AsyncStatus::bindNode(std::shared_ptr<detail::NodeBase> node, std::function<AsyncFlags()> read)
{
    QObject::disconnect(m_connection);
    m_connection
        = connect(node->notifier(), &ProviderNotifier::changed, this, &AsyncStatus::update);
    m_node = node;
    m_read = std::move(read);
    update();
}

void AsyncStatus::unbind()
{
    QObject::disconnect(m_connection);
    m_node.reset();
    m_read = {};
    update();
}

void AsyncStatus::retry()
{
    // The node is held weakly; once it or its container is gone, retry does nothing.
    if (const auto node = m_node.lock(); node && node->container())
        node->container()->invalidateNode(node.get());
}

void AsyncStatus::update()
{
    const AsyncFlags flags = m_read ? m_read() : AsyncFlags{};
    if (flags == m_flags)
        return;
    m_flags = flags;
    emit changed();
}

} // namespace tallora

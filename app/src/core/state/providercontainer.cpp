/*
 * Implements the node lifecycle behind the provider container: building and rebuilding values,
 * linking each node to what it watches and what watches it, passing changes along, and tearing
 * nodes down. A rebuild runs the disposers, drops the old dependencies, bumps a generation counter
 * and gives the builder a fresh Ref; each Ref checks that counter, so a Ref from an older build
 * throws or does nothing. Watchers and dependents keep a node held. When the last one goes, the
 * container disposes an auto-dispose node and then checks the nodes that node depended on in the
 * same way.
 */
#include "core/state/providercontainer.h"

#include <QTimer>

#include <algorithm>

namespace tallora {

namespace detail {

NodeBase::NodeBase(ProviderContainer *container, ProviderKey key, Lifetime lifetime)
    : m_container(container)
    , m_key(std::move(key))
    , m_lifetime(lifetime)
    , m_notifier(std::make_unique<ProviderNotifier>())
{}

NodeBase::~NodeBase() = default;

// Called when a WatchHandle or Subscription lets go; after teardown m_container is null, so a late
// release disposes nothing.
void NodeBase::removeWatcher()
{
    --m_watchers;
    if (m_container)
        m_container->maybeDispose(this);
}

void NodeBase::addDependency(NodeBase *dependency)
{
    // Watching the same provider twice in one build records the link only once.
    const auto known = std::find_if(m_dependencies.begin(),
                                    m_dependencies.end(),
                                    [dependency](const auto &d) { return d.get() == dependency; });
    if (known != m_dependencies.end())
        return;
    m_dependencies.push_back(dependency->shared_from_this());
    dependency->m_dependents.push_back(this);
}

void NodeBase::rebuild(BuildReason reason)
{
    if (!m_container)
        return;
    // Holds this node alive even if a disposer or the build erases it from the container
    // meanwhile.
    const auto self = shared_from_this();
    runDisposers();
    // Former dependencies are kept alive until the build has run, so one the new build watches
    // again is reused rather than disposed and built anew.
    const auto former = dropDependencies();
    m_scope = std::make_unique<QObject>();
    const quint64 generation = ++m_generation;
    // The new Ref carries the new generation; any Ref from an earlier build now fails its
    // generation check.
    m_ref.reset(new Ref(weak_from_this(), generation, m_container));
    build(*m_ref, reason);

    // What the new build no longer watches may go now.
    for (const auto &dependency : former) {
        const bool kept = std::any_of(m_dependencies.begin(),
                                      m_dependencies.end(),
                                      [&](const auto &d) { return d == dependency; });
        if (!kept && dependency->m_container)
            dependency->m_container->maybeDispose(dependency.get());
    }
    // The generation is captured before the build (say 3). If building triggered a nested rebuild
    // (now 4), that rebuild already notified, so this one stays silent. A first build never
    // notifies.
    if (reason != BuildReason::First && m_generation == generation)
        notifyChanged();
}

void NodeBase::notifyChanged()
{
    if (!m_container)
        return;
    const auto self = shared_from_this();
    // Copied to weak pointers because rebuilding a dependent rewrites m_dependents while this loop
    // runs.
    std::vector<std::weak_ptr<NodeBase>> dependents;
    for (NodeBase *d : m_dependents)
        dependents.push_back(d->weak_from_this());
    for (const auto &weak : dependents) {
        const auto dependent = weak.lock();
        // An earlier rebuild in this loop may have dropped it or its dependency on us.
        if (!dependent || dependent->isDisposed()
            || std::find(m_dependents.begin(), m_dependents.end(), dependent.get())
                   == m_dependents.end())
            continue;
        dependent->rebuild(BuildReason::Dependency);
    }
    // Checked again because a dependent's rebuild may have torn this node down.
    if (m_container)
        emit m_notifier->changed();
}

std::vector<std::shared_ptr<NodeBase>> NodeBase::teardown()
{
    runDisposers();
    m_scope.reset();
    m_ref.reset();
    ++m_generation; // a fetch still running lands nowhere
    m_container = nullptr;
    return dropDependencies();
}

QString NodeBase::describeError(std::exception_ptr error) const
{
    return m_container ? m_container->describeError(std::move(error)) : QString();
}

void NodeBase::runDisposers()
{
    // Swapped out first, so a disposer registered while these run is kept for the next rebuild or
    // teardown.
    const auto disposers = std::exchange(m_disposers, {});
    for (const auto &fn : disposers)
        fn();
}

std::vector<std::shared_ptr<NodeBase>> NodeBase::dropDependencies()
{
    auto former = std::exchange(m_dependencies, {});
    for (const auto &dependency : former)
        std::erase(dependency->m_dependents, this);
    return former;
}

} // namespace detail

Ref::Ref(std::weak_ptr<detail::NodeBase> node, quint64 generation, ProviderContainer *container)
    : m_node(std::move(node))
    , m_generation(generation)
    , m_container(container)
{}

detail::NodeBase *Ref::activeNode() const
{
    const auto node = m_node.lock();
    if (!node || node->isDisposed() || node->generation() != m_generation)
        throw std::logic_error("provider value was rebuilt or disposed");
    return node.get(); // owned by the container while active
}

bool Ref::isActive() const
{
    const auto node = m_node.lock();
    return node && !node->isDisposed() && node->generation() == m_generation;
}

ProviderContainer &Ref::container() const
{
    // Called only for its check: it throws when this Ref is no longer active.
    activeNode();
    return *m_container;
}

void Ref::onDispose(std::function<void()> fn)
{
    if (isActive())
        m_node.lock()->addDisposer(std::move(fn));
    else
        fn();
}

Subscription::Subscription(std::shared_ptr<detail::NodeBase> node,
                           QMetaObject::Connection connection)
    : m_node(std::move(node))
    , m_connection(std::move(connection))
{}

Subscription::Subscription(Subscription &&o) noexcept
    : m_node(std::move(o.m_node))
    , m_connection(std::exchange(o.m_connection, {}))
{}

Subscription &Subscription::operator=(Subscription &&o) noexcept
{
    if (this != &o) {
        // Releases this subscription's own watcher before taking over the other's.
        cancel();
        m_node = std::move(o.m_node);
        m_connection = std::exchange(o.m_connection, {});
    }
    return *this;
}

void Subscription::cancel()
{
    QObject::disconnect(m_connection);
    if (const auto node = std::move(m_node))
        node->removeWatcher();
}

ProviderContainer::ProviderContainer(QObject *parent)
    : QObject(parent)
{}

ProviderContainer::~ProviderContainer()
{
    // Each node is torn down once, from a copy taken after m_nodes is emptied.
    const auto nodes = std::exchange(m_nodes, {});
    for (const auto &[key, node] : nodes)
        node->teardown();
}

void ProviderContainer::setErrorDescriber(ErrorDescriber describer)
{
    m_describeError = std::move(describer);
}

QString ProviderContainer::describeError(std::exception_ptr error) const
{
    if (m_describeError)
        return m_describeError(std::move(error));
    return QStringLiteral("Something went wrong");
}

void ProviderContainer::invalidateNode(detail::NodeBase *node)
{
    if (node->container() != this)
        return;
    // Dispose here ignores the lifetime, so an unheld kept-alive value is dropped as well, and the
    // next watch builds it afresh.
    if (node->isHeld())
        node->rebuild(detail::BuildReason::Refresh);
    else
        dispose(node);
}

void ProviderContainer::maybeDispose(detail::NodeBase *node)
{
    // Kept-alive nodes are never disposed by this path.
    if (node->container() == this && node->lifetime() == Lifetime::AutoDispose && !node->isHeld())
        dispose(node);
}

std::shared_ptr<detail::NodeBase> ProviderContainer::find(const detail::ProviderKey &key) const
{
    const auto it = m_nodes.find(key);
    return it == m_nodes.end() ? nullptr : it->second;
}

void ProviderContainer::adopt(const std::shared_ptr<detail::NodeBase> &node)
{
    m_nodes.emplace(node->key(), node);
    // If the first build throws, the node leaves the map so the next watch tries again; the
    // exception still reaches the caller.
    try {
        node->rebuild(detail::BuildReason::First);
    } catch (...) {
        dispose(node.get());
        throw;
    }
}

void ProviderContainer::dispose(detail::NodeBase *node)
{
    const auto self = node->shared_from_this();
    m_nodes.erase(node->key());
    // Disposal cascades: each dependency the node released goes too if nothing else holds it.
    for (const auto &dependency : node->teardown())
        maybeDispose(dependency.get());
}

void ProviderContainer::scheduleDisposeCheck(const std::shared_ptr<detail::NodeBase> &node)
{
    // A zero-delay timer runs on the next event-loop turn. The weak pointer skips a node that is
    // already gone, and a node watched by then stays.
    QTimer::singleShot(0, this, [this, weak = std::weak_ptr(node)] {
        if (const auto n = weak.lock())
            maybeDispose(n.get());
    });
}

void ProviderContainer::invalidateOwner(const void *owner)
{
    // Collected first, because invalidateNode can erase entries from m_nodes.
    std::vector<std::shared_ptr<detail::NodeBase>> members;
    for (const auto &[key, node] : m_nodes) {
        if (key.owner == owner)
            members.push_back(node);
    }
    for (const auto &node : members)
        invalidateNode(node.get());
}

} // namespace tallora

#pragma once

// The container's internals: one node per live provider instance. Include
// "core/state/providercontainer.h" instead of this file.

#include "core/state/asyncvalue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tallora {

class ProviderContainer;
class Ref;

// Whether a provider's value goes when nothing watches it any more.
enum class Lifetime { AutoDispose, KeepAlive };

// Emits changed() whenever the value of one provider instance changes.
class ProviderNotifier : public QObject
{
    Q_OBJECT
signals:
    void changed();
};

namespace detail {

// Identity of a provider instance: the declared provider (or family) and the family argument.
struct ProviderKey
{
    const void *owner = nullptr;
    QString arg;
    bool operator<(const ProviderKey &o) const
    {
        return owner != o.owner ? std::less<const void *>()(owner, o.owner) : arg < o.arg;
    }
};

enum class BuildReason {
    First,
    Dependency, // something it watches changed: a fresh load, not a refresh
    Refresh,    // it was invalidated while watched: keep showing the previous result
};

class NodeBase : public std::enable_shared_from_this<NodeBase>
{
public:
    NodeBase(ProviderContainer *container, ProviderKey key, Lifetime lifetime);
    virtual ~NodeBase();
    NodeBase(const NodeBase &) = delete;
    NodeBase &operator=(const NodeBase &) = delete;

    const ProviderKey &key() const { return m_key; }
    Lifetime lifetime() const { return m_lifetime; }
    ProviderContainer *container() const { return m_container; }
    bool isDisposed() const { return m_container == nullptr; }
    quint64 generation() const { return m_generation; }
    ProviderNotifier *notifier() const { return m_notifier.get(); }
    QObject *scope() const { return m_scope.get(); }
    bool isHeld() const { return m_watchers > 0 || !m_dependents.empty(); }

    void addWatcher() { ++m_watchers; }
    void removeWatcher();
    void addDependency(NodeBase *dependency);
    void addDisposer(std::function<void()> fn) { m_disposers.push_back(std::move(fn)); }

    void rebuild(BuildReason reason);
    // Emits changed() and rebuilds every dependent.
    void notifyChanged();
    // Called once by the container when the node leaves it; returns the former dependencies.
    std::vector<std::shared_ptr<NodeBase>> teardown();

    QString describeError(std::exception_ptr error) const;

protected:
    // Sets the new value (a fetched value: loading, then starts the fetch). rebuild()
    // announces it afterwards.
    virtual void build(Ref &ref, BuildReason reason) = 0;
    std::shared_ptr<Ref> refHolder() const { return m_ref; }

private:
    void runDisposers();
    std::vector<std::shared_ptr<NodeBase>> dropDependencies();

    ProviderContainer *m_container;
    ProviderKey m_key;
    Lifetime m_lifetime;
    quint64 m_generation = 0;
    int m_watchers = 0;
    std::vector<NodeBase *> m_dependents;
    std::vector<std::shared_ptr<NodeBase>> m_dependencies;
    std::vector<std::function<void()>> m_disposers;
    std::unique_ptr<ProviderNotifier> m_notifier;
    std::unique_ptr<QObject> m_scope;
    // One Ref per build; a running fetch holds on to its own.
    std::shared_ptr<Ref> m_ref;
};

template<class V>
class TypedNode : public NodeBase
{
public:
    using NodeBase::NodeBase;
    const V &value() const { return m_value; }

protected:
    V m_value{};
};

// Provider<T>: the builder's result is the value.
template<class V>
class ValueNode final : public TypedNode<V>
{
public:
    using Builder = std::function<V(Ref &)>;
    ValueNode(ProviderContainer *c, ProviderKey k, Lifetime l, Builder b)
        : TypedNode<V>(c, std::move(k), l)
        , m_builder(std::move(b))
    {}

protected:
    void build(Ref &ref, BuildReason) override { this->m_value = m_builder(ref); }

private:
    Builder m_builder;
};

// StateProvider<T>: an initial value, then whatever is set.
template<class T>
class StateNode final : public TypedNode<T>
{
public:
    using Builder = std::function<T(Ref &)>;
    StateNode(ProviderContainer *c, ProviderKey k, Lifetime l, Builder b)
        : TypedNode<T>(c, std::move(k), l)
        , m_builder(std::move(b))
    {}

    void set(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (value == this->m_value)
                return;
        }
        this->m_value = std::move(value);
        this->notifyChanged();
    }

protected:
    void build(Ref &ref, BuildReason) override { this->m_value = m_builder(ref); }

private:
    Builder m_builder;
};

// FutureProvider<T>: each build starts a fetch; only the newest fetch may land.
template<class T>
class FutureNode final : public TypedNode<AsyncValue<T>>
{
public:
    using Builder = std::function<QCoro::Task<T>(Ref &)>;
    FutureNode(ProviderContainer *c, ProviderKey k, Lifetime l, Builder b)
        : TypedNode<AsyncValue<T>>(c, std::move(k), l)
        , m_builder(std::make_shared<const Builder>(std::move(b)))
    {}

protected:
    void build(Ref &, BuildReason reason) override
    {
        this->m_value = reason == BuildReason::Refresh ? this->m_value.asRefreshing()
                                                       : AsyncValue<T>::loading();
        const auto self = std::static_pointer_cast<FutureNode>(this->shared_from_this());
        // Dropping the task is fine: QCoro lets a started coroutine run to its end.
        fetch(self, this->generation(), m_builder, this->refHolder());
    }

private:
    // Holds the builder and the Ref for as long as the fetch runs, so that a coroutine
    // builder resuming after its node went still finds both alive.
    static QCoro::Task<> fetch(std::weak_ptr<FutureNode> weak,
                               quint64 generation,
                               std::shared_ptr<const Builder> builder,
                               std::shared_ptr<Ref> ref)
    {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await (*builder)(*ref));
        } catch (...) {
            error = std::current_exception();
        }
        const auto node = weak.lock();
        if (!node || node->isDisposed() || node->generation() != generation)
            co_return; // disposed or superseded by a newer fetch
        node->m_value = result ? AsyncValue<T>::data(std::move(*result))
                               : AsyncValue<T>::error(error, node->describeError(error));
        node->notifyChanged();
    }

    std::shared_ptr<const Builder> m_builder;
};

} // namespace detail
} // namespace tallora

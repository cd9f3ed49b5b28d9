#pragma once

// The provider container: the one holder of shared state (repositories, lists, details,
// search texts, preferences, the session). Everything runs on the UI event loop.
//
// Declaring providers (a header of the feature's data or presentation folder):
//
//   inline const Provider<ClientsRepository> clientsRepositoryProvider{
//       [](Ref &ref) { return std::make_shared<ClientsRepository>(ref.watch(apiClientProvider)); },
//       Lifetime::KeepAlive};
//
//   inline const StateProvider<QString> clientSearchProvider{QString()};
//
//   inline const FutureProvider<QList<Client>> clientsListProvider{
//       [](Ref &ref) -> QCoro::Task<QList<Client>> {
//           const QString search = ref.watch(clientSearchProvider);       // a change refetches
//           const auto repo = ref.watch(clientsRepositoryProvider);       // shared_ptr: lives on
//           co_return (co_await repo->list(search)).data;
//       }};
//
//   inline const FutureProviderFamily<ClientDetail, QString> clientDetailProvider{
//       [](Ref &ref, const QString &id) -> QCoro::Task<ClientDetail> { ... }};
//
//   // A derived value that follows an async input, passing loading and errors through:
//   inline const Provider<AsyncValue<QList<Quotation>>> filteredQuotationsProvider{
//       [](Ref &ref) {
//           const QString q = ref.watch(docSearchProvider).toLower().trimmed();
//           return ref.watch(quotationsListProvider).map([q](const QList<Quotation> &l) {...});
//       }};
//
// Using them from a screen's state class:
//
//   m_clients = container.watch(clientsListProvider);            // AsyncHandle<QList<Client>>
//   m_clientsStatus.bind(m_clients);                              // AsyncStatus for the view
//   m_clients.onChange(this, [this] { emit clientsChanged(); });
//   container.set(clientSearchProvider, text);                   // refetch, spinner shown
//   container.invalidate(clientsListProvider);                   // refresh, old rows stay
//   container.invalidate(clientDetailProvider(id));              // that id only
//
// Rules worth knowing:
// - Values are built lazily, on the first watch or read.
// - An auto-dispose value goes when its last WatchHandle, Subscription and dependent go: its
//   onDispose callbacks run and a fetch still running is dropped. A value only read (never
//   watched) goes at the next turn of the event loop. Kept-alive values stay for the run.
// - Coroutine builders must capture nothing; family builders get the argument by reference
//   to a copy that lives as long as the fetch. After a co_await, `ref` is still safe to call,
//   but once the value was rebuilt or disposed its watch/read throw and the result is dropped.
//   Watch everything before the first co_await.
// - Builders of Provider and StateProvider must not throw.
// - ref.onDispose callbacks run on every rebuild too, not only at the end.
// - A controller object: ref.notifyOn(controller.get(), &AuthController::stateChanged) makes
//   its signal count as a change; the router follows it with container.listen(...).
// - Fetch errors reach views as text through setErrorDescriber(), set once at start-up.

#include "core/state/asyncvalue.h"
#include "core/state/providernode.h"

#include <QObject>

#include <concepts>
#include <map>

namespace tallora {

namespace detail {
template<class T>
struct SyncValue
{
    using type = std::shared_ptr<T>;
};
// A provider of an AsyncValue (a derived async value) yields the AsyncValue itself.
template<class T>
struct SyncValue<AsyncValue<T>>
{
    using type = AsyncValue<T>;
};

template<class Arg>
QString familyKey(const Arg &arg)
{
    if constexpr (std::is_convertible_v<const Arg &, QString>)
        return QString(arg);
    else if constexpr (std::is_arithmetic_v<Arg>)
        return QString::number(arg);
    else
        static_assert(sizeof(Arg) == 0, "family arguments must be texts or numbers");
}
} // namespace detail

namespace detail {
// What every provider declaration holds: its identity, lifetime and builder.
template<class NodeT, class BuilderT>
class ProviderDeclaration
{
public:
    using Node = NodeT;
    using Builder = BuilderT;

    ProviderDeclaration(Builder builder, Lifetime lifetime)
        : m_key{this, {}}
        , m_lifetime(lifetime)
        , m_builder(std::move(builder))
    {}
    ProviderDeclaration(ProviderKey key, Builder builder, Lifetime lifetime)
        : m_key(std::move(key))
        , m_lifetime(lifetime)
        , m_builder(std::move(builder))
    {}

    const ProviderKey &key() const { return m_key; }
    std::shared_ptr<Node> createNode(ProviderContainer *c) const
    {
        return std::make_shared<Node>(c, m_key, m_lifetime, m_builder);
    }

private:
    ProviderKey m_key;
    Lifetime m_lifetime;
    Builder m_builder;
};
} // namespace detail

// A value built synchronously: a repository, a controller, or a value derived from others.
template<class T>
class Provider
    : public detail::ProviderDeclaration<
          detail::ValueNode<typename detail::SyncValue<T>::type>,
          std::function<typename detail::SyncValue<T>::type(Ref &)>>
{
    using Base = detail::ProviderDeclaration<detail::ValueNode<typename detail::SyncValue<T>::type>,
                                             std::function<typename detail::SyncValue<T>::type(Ref &)>>;

public:
    using Value = typename detail::SyncValue<T>::type; // shared_ptr<T>, or AsyncValue<U> itself
    using typename Base::Builder;

    Provider(Builder builder, Lifetime lifetime = Lifetime::AutoDispose)
        : Base(std::move(builder), lifetime)
    {}
    Provider(detail::ProviderKey key, Builder builder, Lifetime lifetime)
        : Base(std::move(key), std::move(builder), lifetime)
    {}
};

// A value fetched by a coroutine; watchers see an AsyncValue<T>.
template<class T>
class FutureProvider
    : public detail::ProviderDeclaration<detail::FutureNode<T>, std::function<QCoro::Task<T>(Ref &)>>
{
    using Base = detail::ProviderDeclaration<detail::FutureNode<T>, std::function<QCoro::Task<T>(Ref &)>>;

public:
    using Value = AsyncValue<T>;
    using typename Base::Builder;

    FutureProvider(Builder builder, Lifetime lifetime = Lifetime::AutoDispose)
        : Base(std::move(builder), lifetime)
    {}
    FutureProvider(detail::ProviderKey key, Builder builder, Lifetime lifetime)
        : Base(std::move(key), std::move(builder), lifetime)
    {}
};

// A writable value (a search text, a preference); set() notifies only on a real change.
template<class T>
class StateProvider
    : public detail::ProviderDeclaration<detail::StateNode<T>, std::function<T(Ref &)>>
{
    using Base = detail::ProviderDeclaration<detail::StateNode<T>, std::function<T(Ref &)>>;

public:
    using Value = T;
    using typename Base::Builder;

    StateProvider(T initial, Lifetime lifetime = Lifetime::AutoDispose)
        : StateProvider(Builder([initial](Ref &) { return initial; }), lifetime)
    {}
    // The initial value may depend on other providers; it is reset when they change.
    StateProvider(Builder builder, Lifetime lifetime = Lifetime::AutoDispose)
        : Base(std::move(builder), lifetime)
    {}
};

// Families: family(arg) is the provider for that argument, each its own instance.
namespace detail {
// A family hands out one provider of kind P per argument, each its own instance.
template<class P, class Arg, class Result>
class FamilyDeclaration
{
public:
    using Builder = std::function<Result(Ref &, const Arg &)>;

    FamilyDeclaration(Builder builder, Lifetime lifetime = Lifetime::AutoDispose)
        : m_id(this)
        , m_lifetime(lifetime)
        , m_builder(std::move(builder))
    {}

    P operator()(const Arg &arg) const
    {
        // The closure holds the argument; a running fetch keeps the closure alive.
        return P({m_id, familyKey(arg)},
                 [b = m_builder, arg](Ref &ref) { return b(ref, arg); },
                 m_lifetime);
    }
    const void *id() const { return m_id; }

private:
    const void *m_id;
    Lifetime m_lifetime;
    Builder m_builder;
};
} // namespace detail

template<class T, class Arg>
class ProviderFamily
    : public detail::FamilyDeclaration<Provider<T>, Arg, typename Provider<T>::Value>
{
    using detail::FamilyDeclaration<Provider<T>, Arg, typename Provider<T>::Value>::FamilyDeclaration;
};

template<class T, class Arg>
class FutureProviderFamily
    : public detail::FamilyDeclaration<FutureProvider<T>, Arg, QCoro::Task<T>>
{
    using detail::FamilyDeclaration<FutureProvider<T>, Arg, QCoro::Task<T>>::FamilyDeclaration;
};

template<class P>
concept ProviderLike = requires(const P &p, ProviderContainer *c)
{
    typename P::Value;
    typename P::Node;
    {
        p.key()
        } -> std::convertible_to<detail::ProviderKey>;
    p.createNode(c);
};

template<class F>
concept FamilyLike = requires(const F &f)
{
    {
        f.id()
        } -> std::convertible_to<const void *>;
};

// Given to builders: reads other providers and records what the value depends on.
class Ref
{
public:
    // The value of p; a change of it rebuilds this value (for a fetched value: a fresh load).
    template<ProviderLike P>
    typename P::Value watch(const P &p);
    // The value of p without depending on it.
    template<ProviderLike P>
    typename P::Value read(const P &p);
    // Runs when this value is rebuilt or disposed; at once when that already happened.
    void onDispose(std::function<void()> fn);
    // Counts every emission of sender's signal as a change of this value (e.g. a controller's
    // stateChanged), so that watchers and dependents follow it.
    template<class Sender, class Signal>
    void notifyOn(const Sender *sender, Signal signal);
    ProviderContainer &container() const;
    // False once the value was rebuilt or disposed: a late fetch should stop.
    bool isActive() const;

private:
    friend class detail::NodeBase;
    Ref(std::weak_ptr<detail::NodeBase> node, quint64 generation, ProviderContainer *container);
    detail::NodeBase *activeNode() const; // throws when no longer active

    std::weak_ptr<detail::NodeBase> m_node;
    quint64 m_generation;
    ProviderContainer *m_container;
};

// Keeps one provider instance alive and gives its current value. Move-only (RAII).
template<class V>
class WatchHandle
{
public:
    WatchHandle() = default;
    WatchHandle(WatchHandle &&o) noexcept
        : m_node(std::move(o.m_node))
    {}
    WatchHandle &operator=(WatchHandle &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_node = std::move(o.m_node);
        }
        return *this;
    }
    WatchHandle(const WatchHandle &) = delete;
    WatchHandle &operator=(const WatchHandle &) = delete;
    ~WatchHandle() { reset(); }

    bool isValid() const { return m_node != nullptr; }
    const V &value() const { return m_node->value(); }
    const V &asyncValue() const requires detail::isAsyncValue<V> { return m_node->value(); }
    ProviderNotifier *notifier() const { return m_node->notifier(); }
    // Calls f on each change while context lives.
    template<class F>
    QMetaObject::Connection onChange(const QObject *context, F &&f) const
    {
        return QObject::connect(
            notifier(), &ProviderNotifier::changed, context, std::forward<F>(f));
    }
    // Invalidates the watched instance (a refresh).
    void invalidate() const;
    void reset()
    {
        if (auto node = std::move(m_node))
            node->removeWatcher();
    }

    // For AsyncStatus and the container.
    const std::shared_ptr<detail::TypedNode<V>> &node() const { return m_node; }

private:
    friend class ProviderContainer;
    explicit WatchHandle(std::shared_ptr<detail::TypedNode<V>> node)
        : m_node(std::move(node))
    {
        m_node->addWatcher();
    }

    std::shared_ptr<detail::TypedNode<V>> m_node;
};

template<class T>
using AsyncHandle = WatchHandle<AsyncValue<T>>;

// A listener of container.listen(): counts as a watcher while it lives. Move-only (RAII).
class Subscription
{
public:
    Subscription() = default;
    Subscription(Subscription &&o) noexcept;
    Subscription &operator=(Subscription &&o) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    bool isActive() const { return m_node != nullptr; }
    void cancel();

private:
    friend class ProviderContainer;
    Subscription(std::shared_ptr<detail::NodeBase> node, QMetaObject::Connection connection);

    std::shared_ptr<detail::NodeBase> m_node;
    QMetaObject::Connection m_connection;
};

class ProviderContainer : public QObject
{
    Q_OBJECT
public:
    using ErrorDescriber = std::function<QString(std::exception_ptr)>;

    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    template<ProviderLike P>
    WatchHandle<typename P::Value> watch(const P &p)
    {
        return WatchHandle<typename P::Value>(nodeFor(p));
    }

    // A one-off read; an auto-dispose value nothing watches goes at the next event-loop turn.
    template<ProviderLike P>
    typename P::Value read(const P &p)
    {
        const auto node = nodeFor(p);
        if (!node->isHeld())
            scheduleDisposeCheck(node);
        return node->value();
    }

    // Calls callback with the new value on each change while the subscription lives.
    template<ProviderLike P>
    Subscription listen(const P &p,
                        std::function<void(const typename P::Value &)> callback,
                        bool fireImmediately = false)
    {
        const auto node = nodeFor(p);
        node->addWatcher();
        const std::weak_ptr<detail::TypedNode<typename P::Value>> weak = node;
        auto connection = QObject::connect(
            node->notifier(), &ProviderNotifier::changed, node->notifier(), [weak, callback] {
                if (const auto n = weak.lock())
                    callback(n->value());
            });
        Subscription subscription(node, connection);
        if (fireImmediately)
            callback(node->value());
        return subscription;
    }

    // Like read(), a value set while nothing watches it goes at the next event-loop turn.
    template<class T>
    void set(const StateProvider<T> &p, T value)
    {
        const auto node = nodeFor(p);
        node->set(std::move(value));
        if (!node->isHeld())
            scheduleDisposeCheck(node);
    }
    template<class T, class F>
    void update(const StateProvider<T> &p, F &&fn)
    {
        const auto node = nodeFor(p);
        node->set(std::forward<F>(fn)(node->value()));
        if (!node->isHeld())
            scheduleDisposeCheck(node);
    }

    // Watched: refetch at once as a refresh (previous data or error stays visible); a
    // writable value goes back to its initial value. Not watched: dropped, so that the next
    // watch builds afresh. Absent: nothing.
    template<ProviderLike P>
    void invalidate(const P &p)
    {
        if (const auto node = find(p.key()))
            invalidateNode(node.get());
    }
    // Every live instance of the family.
    template<FamilyLike F>
    void invalidateFamily(const F &family)
    {
        invalidateOwner(family.id());
    }

    // Whether an instance of p is alive now.
    template<ProviderLike P>
    bool contains(const P &p) const
    {
        return find(p.key()) != nullptr;
    }

    // Turns a fetch error into the text a view shows.
    void setErrorDescriber(ErrorDescriber describer);
    QString describeError(std::exception_ptr error) const;

    // Used by the nodes and handles; not for screens.
    void invalidateNode(detail::NodeBase *node);
    void maybeDispose(detail::NodeBase *node);

private:
    friend class Ref;

    template<ProviderLike P>
    std::shared_ptr<typename P::Node> nodeFor(const P &p)
    {
        if (auto existing = find(p.key()))
            return std::static_pointer_cast<typename P::Node>(existing);
        auto node = p.createNode(this);
        adopt(node);
        return node;
    }

    std::shared_ptr<detail::NodeBase> find(const detail::ProviderKey &key) const;
    void adopt(const std::shared_ptr<detail::NodeBase> &node); // inserts and builds
    void dispose(detail::NodeBase *node);
    void scheduleDisposeCheck(const std::shared_ptr<detail::NodeBase> &node);
    void invalidateOwner(const void *owner);

    std::map<detail::ProviderKey, std::shared_ptr<detail::NodeBase>> m_nodes;
    ErrorDescriber m_describeError;
};

template<ProviderLike P>
typename P::Value Ref::watch(const P &p)
{
    detail::NodeBase *self = activeNode();
    const auto node = container().nodeFor(p);
    self->addDependency(node.get());
    return node->value();
}

template<ProviderLike P>
typename P::Value Ref::read(const P &p)
{
    activeNode();
    return container().read(p);
}

template<class Sender, class Signal>
void Ref::notifyOn(const Sender *sender, Signal signal)
{
    detail::NodeBase *self = activeNode();
    const std::weak_ptr<detail::NodeBase> weak = self->shared_from_this();
    QObject::connect(sender, signal, self->scope(), [weak] {
        if (const auto node = weak.lock())
            node->notifyChanged();
    });
}

template<class V>
void WatchHandle<V>::invalidate() const
{
    if (m_node && m_node->container())
        m_node->container()->invalidateNode(m_node.get());
}

} // namespace tallora

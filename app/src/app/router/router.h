#pragma once

#include "app/router/routetable.h"
#include "core/state/navigator.h"
#include "features/auth/domain/authstate.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace tallora {

// The stack of shown pages and the navigation verbs. Every navigation passes the sign-in
// guard; refresh() re-runs it on the shown location whenever the session state changes.
// QML draws the stack as a list model (one row per page, the last row on top).
// An object attached to a navigation belongs to the router and goes with its page.
class Router : public QAbstractListModel, public Navigator
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router is created by the application")
    /// Location of the page on top of the stack.
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    /// Number of pages on the stack.
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)
    /// Whether pop() has a page to return to.
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    /// Whether the page on top is a tab inside the shell (so the tab bar shows).
    Q_PROPERTY(bool showsShell READ showsShell NOTIFY locationChanged)

public:
    enum Roles {
        LocationRole = Qt::UserRole + 1,
        RouteNameRole,
        ScreenRole,
        TitleRole,
        ParamsRole,
        AttachedRole,
        IsShellRole,
        TabIndexRole,
        KeyRole,
    };
    Q_ENUM(Roles)

    // Redirects followed in a row before the navigation is refused.
    static constexpr int kRedirectLimit = 5;

    explicit Router(std::function<AuthStatus()> status, QObject *parent = nullptr);
    ~Router() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString location() const;
    int depth() const;
    bool canPop() const;
    bool showsShell() const;

    // Replaces the whole stack by the location.
    Q_INVOKABLE void go(const QString &location, QObject *attached = nullptr) override;
    // Stacks the location above the current page.
    Q_INVOKABLE void push(const QString &location, QObject *attached = nullptr) override;
    // Swaps the top page for the location.
    Q_INVOKABLE void replace(const QString &location, QObject *attached = nullptr) override;
    // Returns to the page below; the last page is never popped.
    Q_INVOKABLE void pop() override;
    // Re-runs the guard on the shown location (the session state changed).
    Q_INVOKABLE void refresh();

    // The locations on the stack, bottom first (for tests and diagnostics).
    QStringList stackLocations() const;

signals:
    void locationChanged();

private:
    struct Entry
    {
        RouteMatch match;
        QPointer<QObject> attached;
        quint64 key = 0;
    };
    enum class Mode { Go, Push, Replace };

    void navigate(const QString &location, QObject *attached, Mode mode);
    std::optional<QString> resolve(const QString &location) const;
    Entry makeEntry(const QString &location, QObject *attached);
    void setEntries(std::vector<Entry> entries);
    void release(const Entry &entry);

    std::function<AuthStatus()> m_status;
    std::vector<Entry> m_entries;
    quint64 m_nextKey = 1;
};

} // namespace tallora

/*
 * Keeps the page stack as a vector of entries and shows it to QML as a list model. Each entry
 * holds a route match, an attached object and a key. Every verb runs through navigate().
 * navigate() resolves the location through the sign-in guard, builds an entry, and then either
 * appends a row (push) or rebuilds the stack with setEntries(). setEntries() diffs the new stack
 * against the old one so that kept rows keep their QML page. refresh() re-resolves the top
 * location when the session status changes.
 */
#include "app/router/router.h"

#include "app/router/guard.h"

#include <QDebug>

namespace tallora {

// The status callback is called on every resolve(). The initial splash entry makes the stack
// non-empty, and pop() and setEntries() keep it so, which location() and showsShell() rely on when
// they read back().
Router::Router(std::function<AuthStatus()> status, QObject *parent)
    : QAbstractListModel(parent)
    , m_status(std::move(status))
{
    // No initial location is configured: the program starts on the splash.
    m_entries.push_back(makeEntry(QStringLiteral("/"), nullptr));
}

Router::~Router() = default;

int Router::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant Router::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry &e = m_entries[size_t(index.row())];
    const Route *r = e.match.route;
    switch (role) {
    case LocationRole:
        return e.match.location;
    case RouteNameRole:
        return r ? r->name : QStringLiteral("notFound");
    case ScreenRole:
        if (!r)
            return QStringLiteral("qrc:/Tallora/App/NotFoundPage.qml");
        // An otpVerify entry without an attached object draws the not-found page. This happens
        // after a redirect, which drops the object, or after a navigation that passed none.
        if (r->name == u"otpVerify" && !e.attached)
            return QStringLiteral("qrc:/Tallora/App/NotFoundPage.qml");
        return r->screen;
    case TitleRole:
        return r ? r->title : QString();
    case ParamsRole:
        return e.match.params;
    case AttachedRole:
        // The QPointer yields null once the attached object has been deleted.
        return QVariant::fromValue(e.attached.data());
    case IsShellRole:
        return e.match.isTab();
    case TabIndexRole:
        return r ? r->tabIndex : -1;
    case KeyRole:
        // The key is fresh for each entry, except that setEntries() carries it over between tab
        // entries; QML can use it to tell a kept page from a new one.
        return e.key;
    }
    return {};
}

QHash<int, QByteArray> Router::roleNames() const
{
    return {{LocationRole, "location"},
            {RouteNameRole, "routeName"},
            {ScreenRole, "screen"},
            {TitleRole, "title"},
            {ParamsRole, "params"},
            {AttachedRole, "attached"},
            {IsShellRole, "isShell"},
            {TabIndexRole, "tabIndex"},
            {KeyRole, "key"}};
}

QString Router::location() const
{
    return m_entries.back().match.location;
}

int Router::depth() const
{
    return int(m_entries.size());
}

bool Router::canPop() const
{
    return m_entries.size() > 1;
}

bool Router::showsShell() const
{
    return m_entries.back().match.isTab();
}

void Router::go(const QString &location, QObject *attached)
{
    navigate(location, attached, Mode::Go);
}

void Router::push(const QString &location, QObject *attached)
{
    navigate(location, attached, Mode::Push);
}

void Router::replace(const QString &location, QObject *attached)
{
    navigate(location, attached, Mode::Replace);
}

void Router::pop()
{
    // A stack of one entry is left as it is, and no signal is emitted.
    if (m_entries.size() <= 1)
        return;
    const int last = int(m_entries.size()) - 1;
    beginRemoveRows({}, last, last);
    // The entry is copied out so its attached object is released only after views have seen the
    // row removed.
    const Entry gone = m_entries.back();
    m_entries.pop_back();
    endRemoveRows();
    release(gone);
    emit locationChanged();
}

void Router::refresh()
{
    // Example: a signed-in user on "/dashboard" signs out, so resolve() gives "/onboarding", which
    // differs, and go() replaces the whole stack. While the status is Checking the location
    // resolves to itself and nothing happens.
    const QString current = location();
    const auto target = resolve(current);
    if (target && *target != current)
        navigate(*target, nullptr, Mode::Go);
}

QStringList Router::stackLocations() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.match.location;
    return out;
}

std::optional<QString> Router::resolve(const QString &location) const
{
    QString current = location;
    // The guard runs up to kRedirectLimit + 1 times. For a signed-out user "/dashboard" becomes
    // "/onboarding", the guard then returns nullopt, and "/onboarding" is returned. The guard only
    // sees the path, so a query does not affect the decision.
    for (int i = 0; i <= kRedirectLimit; ++i) {
        const auto next = guardRedirect(m_status(), RouteTable::pathOf(current));
        if (!next || *next == current)
            return current;
        current = *next;
    }
    // With nullopt, navigate() does nothing and refresh() keeps the current page.
    qWarning("Router: too many redirects for %s", qPrintable(location));
    return std::nullopt;
}

void Router::release(const Entry &entry)
{
    if (entry.attached)
        entry.attached->deleteLater();
}

Router::Entry Router::makeEntry(const QString &location, QObject *attached)
{
    // Reparenting hands the object to the router; release() deletes it when its entry leaves the
    // stack.
    if (attached)
        attached->setParent(this);
    return Entry{RouteTable::match(location), attached, m_nextKey++};
}

void Router::navigate(const QString &location, QObject *attached, Mode mode)
{
    // A navigation the guard refuses outright leaves the stack untouched.
    const auto target = resolve(location);
    if (!target)
        return;
    // A redirected navigation lands somewhere else entirely: it replaces the stack.
    if (*target != location) {
        mode = Mode::Go;
        // The object never reaches an entry, so it is deleted here.
        if (attached)
            attached->deleteLater();
        attached = nullptr;
    }
    Entry entry = makeEntry(*target, attached);

    if (mode == Mode::Push) {
        const int row = int(m_entries.size());
        beginInsertRows({}, row, row);
        m_entries.push_back(std::move(entry));
        endInsertRows();
        emit locationChanged();
        return;
    }
    if (mode == Mode::Replace) {
        // Replace copies the stack with only the top swapped, so setEntries() keeps every lower
        // row by its equal key, and keeps the top row too when both old and new tops are tabs.
        std::vector<Entry> entries = m_entries;
        entries.back() = std::move(entry);
        setEntries(std::move(entries));
        return;
    }
    setEntries({std::move(entry)});
}

void Router::setEntries(std::vector<Entry> entries)
{
    // Keep the shell alive while moving between its tabs: a tab entry that replaces a tab
    // entry at the same depth keeps its row (and so its QML page), only its location changes.
    const size_t common = std::min(entries.size(), m_entries.size());
    // Walks the common prefix and stops at the first row that is neither tab-to-tab nor the same
    // key. Example: [dashboard] go("/clients") keeps row 0 (both tabs), takes the old key and only
    // changes its location. [dashboard, "/invoices/5"] go("/settings") keeps row 0 and removes row
    // 1.
    size_t keep = 0;
    while (keep < common) {
        const Entry &oldE = m_entries[keep];
        Entry &newE = entries[keep];
        const bool sameShell = oldE.match.isTab() && newE.match.isTab();
        const bool samePage = oldE.key == newE.key;
        if (!sameShell && !samePage)
            break;
        if (sameShell)
            newE.key = oldE.key;
        ++keep;
    }
    // Rows past the kept prefix are removed before anything is inserted, so row indices stay valid
    // for the signals.
    if (m_entries.size() > keep) {
        beginRemoveRows({}, int(keep), int(m_entries.size()) - 1);
        const std::vector<Entry> gone(m_entries.begin() + qsizetype(keep), m_entries.end());
        m_entries.erase(m_entries.begin() + qsizetype(keep), m_entries.end());
        endRemoveRows();
        for (const Entry &e : gone)
            release(e);
    }
    for (size_t i = 0; i < keep; ++i) {
        // Kept rows with an unchanged location are not touched and get no dataChanged.
        if (m_entries[i].match.location != entries[i].match.location) {
            m_entries[i] = entries[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (entries.size() > keep) {
        beginInsertRows({}, int(keep), int(entries.size()) - 1);
        for (size_t i = keep; i < entries.size(); ++i)
            m_entries.push_back(std::move(entries[i]));
        endInsertRows();
    }
    // Emitted even when the stack ended up unchanged.
    emit locationChanged();
}

} // namespace tallora

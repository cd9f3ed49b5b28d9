#pragma once

#include "core/network/apiendpoints.h"
#include "core/state/appscope.h"
#include "core/state/navigator.h"
#include "core/state/providercontainer.h"
#include "core/widgets/appsnack.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSignalSpy>
#include <QString>

#include <memory>
#include <vector>

namespace tallora::test {

// A Navigator that records every call; attached objects become its own, as with the router.
class RecordingNavigator : public QObject, public Navigator
{
    Q_OBJECT
public:
    struct Call
    {
        QString verb;
        QString location;
        QPointer<QObject> attached;
    };

    void go(const QString &location, QObject *attached = nullptr) override
    {
        record(QStringLiteral("go"), location, attached);
    }
    void push(const QString &location, QObject *attached = nullptr) override
    {
        record(QStringLiteral("push"), location, attached);
    }
    void replace(const QString &location, QObject *attached = nullptr) override
    {
        record(QStringLiteral("replace"), location, attached);
    }
    void pop() override { record(QStringLiteral("pop"), {}, nullptr); }

    QList<Call> calls;

    // The calls as (verb, location) pairs, for comparing with an expected list.
    QList<QPair<QString, QString>> moves() const
    {
        QList<QPair<QString, QString>> out;
        for (const Call &c : calls)
            out.append({c.verb, c.location});
        return out;
    }

private:
    void record(const QString &verb, const QString &location, QObject *attached)
    {
        if (attached)
            attached->setParent(this);
        calls.append({verb, location, attached});
    }
};

// A fresh provider container for the screens of one test, talking to `apiBase`.
struct ScreenScope
{
    explicit ScreenScope(const QString &apiBase)
    {
        ApiEndpoints::setBaseUrl(apiBase);
        AppScope::setContainer(container.get());
    }
    ~ScreenScope() { AppScope::setContainer(nullptr); }

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

// Every notice shown while it lives, as (kind, message).
struct SnackLog
{
    SnackLog()
        : spy(AppSnack::instance(), &AppSnack::shown)
    {}

    QStringList messages() const
    {
        QStringList out;
        for (const QList<QVariant> &args : spy)
            out.append(args.at(1).toString());
        return out;
    }
    QString last() const { return spy.isEmpty() ? QString() : spy.last().at(1).toString(); }
    bool lastIsError() const
    {
        return !spy.isEmpty() && spy.last().at(0).value<AppSnack::Kind>() == AppSnack::Error;
    }

    QSignalSpy spy;
};

} // namespace tallora::test

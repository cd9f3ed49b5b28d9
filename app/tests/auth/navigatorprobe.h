#pragma once

#include "core/state/navigator.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace tallora::test {

// A Navigator that records each call as (verb, location) instead of moving anywhere.
class NavigatorProbe : public QObject, public Navigator
{
    Q_OBJECT
public:
    using QObject::QObject;

    void go(const QString &location, QObject *attached = nullptr) override
    {
        record("go", location, attached);
    }
    void push(const QString &location, QObject *attached = nullptr) override
    {
        record("push", location, attached);
    }
    void replace(const QString &location, QObject *attached = nullptr) override
    {
        record("replace", location, attached);
    }
    void pop() override { calls.append({QStringLiteral("pop"), QString()}); }

    QList<QPair<QString, QString>> calls;

private:
    void record(const char *verb, const QString &location, QObject *attached)
    {
        delete attached; // the navigator owns what is attached
        calls.append({QString::fromLatin1(verb), location});
    }
};

} // namespace tallora::test

#pragma once

#include <QObject>
#include <QString>

namespace tallora {

// Moving between in-app locations, as screens ask for it. The application's router
// implements it; tests give a screen a recording stand-in.
class Navigator
{
public:
    virtual ~Navigator() = default;
    // Replaces the shown stack by the location.
    virtual void go(const QString &location, QObject *attached = nullptr) = 0;
    // Stacks the location; an attached object becomes the navigator's to delete.
    virtual void push(const QString &location, QObject *attached = nullptr) = 0;
    // Swaps the top page for the location.
    virtual void replace(const QString &location, QObject *attached = nullptr) = 0;
    // Returns to the page below.
    virtual void pop() = 0;
};

} // namespace tallora

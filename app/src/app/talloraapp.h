#pragma once

#include <QObject>
#include <QQmlApplicationEngine>
#include <QStringList>

namespace tallora {

// The root of the running program: owns the QML engine and shows the window.
class TalloraApp : public QObject
{
    Q_OBJECT
public:
    explicit TalloraApp(const QStringList &arguments, QObject *parent = nullptr);
    bool start();

private:
    QStringList m_arguments;
    QQmlApplicationEngine m_engine;
};

// Pulls the statically linked QML modules into the program.
void importQmlModules();

} // namespace tallora

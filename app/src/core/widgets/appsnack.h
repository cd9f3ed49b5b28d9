#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tallora {

// Success and error notices. State classes call AppSnack::instance(); the window's
// SnackHost listens to shown() and draws the notice.
class AppSnack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Kind { Success, Error };
    Q_ENUM(Kind)

    static AppSnack *instance();
    static AppSnack *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE void success(const QString &message);
    Q_INVOKABLE void error(const QString &message);

signals:
    void shown(tallora::AppSnack::Kind kind, const QString &message);

private:
    AppSnack() = default;
    void show(Kind kind, const QString &message);
};

} // namespace tallora

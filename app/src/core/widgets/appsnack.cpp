#include "core/widgets/appsnack.h"

#include <QJSEngine>

namespace tallora {

AppSnack *AppSnack::instance()
{
    // Lives for the whole run; the QML engine must never delete it.
    static AppSnack *snack = new AppSnack;
    return snack;
}

AppSnack *AppSnack::create(QQmlEngine *, QJSEngine *)
{
    AppSnack *snack = instance();
    QJSEngine::setObjectOwnership(snack, QJSEngine::CppOwnership);
    return snack;
}

void AppSnack::success(const QString &message)
{
    show(Success, message);
}

void AppSnack::error(const QString &message)
{
    show(Error, message);
}

void AppSnack::show(Kind kind, const QString &message)
{
    emit shown(kind, message);
}

} // namespace tallora

#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tallora {

// Label and colours of a quotation or invoice status. Label, text colour and background
// are three separate lookups, each with its own fallback.
class StatusChipStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static QString labelFor(const QString &status);
    static QColor textColorFor(const QString &status);
    static QColor backgroundFor(const QString &status);

    Q_INVOKABLE QString label(const QString &status) const { return labelFor(status); }
    Q_INVOKABLE QColor textColor(const QString &status) const { return textColorFor(status); }
    Q_INVOKABLE QColor background(const QString &status) const { return backgroundFor(status); }
};

} // namespace tallora

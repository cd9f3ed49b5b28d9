#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tallora {

// Draws a bundled SVG, optionally tinted to one colour. Painted with QPainter so it
// shows on every scene graph backend, the software one included.
class AppIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Name of a vendored Material icon, e.g. "home_filled"; ignored when source is set.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    /// Any SVG in the resources (qrc:/...); takes precedence over name.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    /// Tint for every opaque pixel; transparent keeps the SVG's own colours.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// Whether the SVG was found and parsed.
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
public:
    explicit AppIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isValid() const { return m_renderer.isValid(); }

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void sourceChanged();
    void colorChanged();
    void validChanged();

private:
    void reload();

    QString m_name;
    QUrl m_source;
    QColor m_color = Qt::transparent;
    QSvgRenderer m_renderer;
};

} // namespace tallora

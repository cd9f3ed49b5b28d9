#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tallora {

// A rounded rectangle filled with a diagonal gradient from its top-left to its
// bottom-right corner. Rectangle's gradient is only horizontal or vertical.
class GradientRect : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Corner radius.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    /// Colour at the top-left corner.
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY appearanceChanged)
    /// Optional colour half way; invalid means a two-stop gradient.
    Q_PROPERTY(QColor midColor READ midColor WRITE setMidColor NOTIFY appearanceChanged)
    /// Colour at the bottom-right corner.
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY appearanceChanged)
public:
    explicit GradientRect(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor startColor() const { return m_start; }
    void setStartColor(const QColor &color);
    QColor midColor() const { return m_mid; }
    void setMidColor(const QColor &color);
    QColor endColor() const { return m_end; }
    void setEndColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void appearanceChanged();

private:
    void changed();

    qreal m_radius = 0;
    QColor m_start;
    QColor m_mid;
    QColor m_end;
};

} // namespace tallora

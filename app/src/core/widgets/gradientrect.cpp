/*
 * Paints a rectangle, rounded when a radius is set, with a linear gradient along its diagonal.
 * Each setter ignores an unchanged value and otherwise goes through changed, which emits the one
 * signal shared by all four properties and schedules a repaint.
 */
#include "core/widgets/gradientrect.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tallora {

GradientRect::GradientRect(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientRect::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    changed();
}

void GradientRect::setStartColor(const QColor &color)
{
    if (m_start == color)
        return;
    m_start = color;
    changed();
}

void GradientRect::setMidColor(const QColor &color)
{
    if (m_mid == color)
        return;
    m_mid = color;
    changed();
}

void GradientRect::setEndColor(const QColor &color)
{
    if (m_end == color)
        return;
    m_end = color;
    changed();
}

void GradientRect::changed()
{
    emit appearanceChanged();
    update();
}

void GradientRect::paint(QPainter *painter)
{
    const QRectF rect(0, 0, width(), height());
    if (rect.isEmpty())
        return;
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, m_start);
    // A default QColor is invalid, so the midpoint stop appears only once midColor is set.
    if (m_mid.isValid())
        gradient.setColorAt(0.5, m_mid);
    gradient.setColorAt(1, m_end);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    // The radius is capped at half the shorter side: with a 100 by 40 item and radius 30, r is 20,
    // giving fully round ends.
    const qreal r = qMin(m_radius, qMin(rect.width(), rect.height()) / 2);
    // Zero or negative radius draws square corners.
    if (r > 0)
        painter->drawRoundedRect(rect, r, r);
    else
        painter->drawRect(rect);
}

} // namespace tallora

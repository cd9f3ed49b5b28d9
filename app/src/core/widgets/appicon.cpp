/*
 * Loads an SVG into one renderer whenever the name or the source changes and paints it scaled into
 * the item, either in its own colours or flattened to one tint colour. setName and setSource both
 * lead to reload, which picks a path, reloads the renderer and reports a change of validity.
 * setColor only repaints, since the document itself is unchanged. paint draws nothing until the
 * renderer holds a valid document.
 */
#include "core/widgets/appicon.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>

namespace tallora {

AppIcon::AppIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Gives the item a 24 by 24 size when QML sets no width or height.
    setImplicitSize(24, 24);
    setAntialiasing(true);
}

void AppIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    reload();
}

void AppIcon::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    reload();
}

void AppIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void AppIcon::reload()
{
    QString path;
    if (m_source.isValid() && !m_source.isEmpty()) {
        // A qrc URL becomes a resource path, so "qrc:/assets/x.svg" turns into ":/assets/x.svg";
        // any other URL goes through toLocalFile.
        path = m_source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path()
                                                         : m_source.toLocalFile();
    } else if (!m_name.isEmpty()) {
        path = QStringLiteral(":/assets/icons/material/%1.svg").arg(m_name);
    }
    // Validity is read before loading so that validChanged is emitted only when it actually flips.
    const bool wasValid = m_renderer.isValid();
    if (path.isEmpty() || !QFile::exists(path) || !m_renderer.load(path))
        m_renderer.load(QByteArray());
    m_renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    if (wasValid != m_renderer.isValid())
        emit validChanged();
    update();
}

void AppIcon::paint(QPainter *painter)
{
    if (!m_renderer.isValid() || width() <= 0 || height() <= 0)
        return;
    const QRectF target(0, 0, width(), height());
    if (m_color.alpha() == 0) {
        m_renderer.render(painter, target);
        return;
    }
    // Tint through an intermediate image so overlapping shapes keep one flat colour.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The image is sized in device pixels: a 24 by 24 item at ratio 2 gives a 48 by 48 image, and
    // setting the ratio keeps drawing in item coordinates.
    QImage image((target.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&p, target);
        // SourceIn keeps the tint only where the SVG painted, and with its alpha, so antialiased
        // edges stay soft.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(target, m_color);
    }
    painter->drawImage(target, image);
}

} // namespace tallora

/*
 * Renders bundled SVG symbols from the resource tree as one-colour pixmaps: the SVG's shape is
 * drawn, then filled with a single colour through SourceIn. cachedPixmap wraps pixmap in a
 * QPixmapCache lookup keyed on name, size, colour and pixel ratio.
 */
#include "ui/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace tokala::Symbols {
namespace {

QString resourcePath(QStringView name)
{
    return QStringLiteral(":/symbols/") + name.toString() + QStringLiteral(".svg");
}

} // namespace

bool exists(QStringView name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(QStringView name, int size, const QColor &color, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resourcePath(name));
    // A missing or unreadable resource, or a size of zero or less, gives a null pixmap.
    if (!renderer.isValid() || size <= 0)
        return {};
    // Example: size 16 at ratio 1.5 renders 24×24 device pixels.
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so only the pixels the symbol covers take the colour.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // Keep the shape, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps each pixel's coverage from the shape and takes the colour, so a half-covered
    // edge pixel becomes the colour at half opacity.
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // Set so that Qt draws the pixmap at size logical pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QPixmap cachedPixmap(QStringView name, int size, const QColor &color, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("tokala.symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    result = pixmap(name, size, color, devicePixelRatio);
    // Null results are not cached, so a missing symbol is rendered again on each call.
    if (!result.isNull())
        QPixmapCache::insert(key, result);
    return result;
}

} // namespace tokala::Symbols

// Renders the program's SVG icon as a square PNG, one per size of the hicolor icon theme:
//   tokala-render-icon <icon.svg> <size in pixels> <output.png>
// Plain raster painting needs no windowing system, so a QCoreApplication is enough.

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <optional>

namespace {

constexpr int largestSize = 4096;

void fail(const QString &message)
{
    std::fprintf(stderr, "tokala-render-icon: %s\n", qPrintable(message));
}

// toInt fails on anything but a whole number, so "64px" or "" is refused; 0 and sizes above
// largestSize are refused too.
[[nodiscard]] std::optional<int> parseSize(const QString &text)
{
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size < 1 || size > largestSize)
        return std::nullopt;
    return size;
}

[[nodiscard]] QImage render(QSvgRenderer &renderer, int size)
{
    // The icon is painted into a premultiplied image that starts fully transparent, then converted
    // to plain ARGB32 for saving, so its edges keep their alpha.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The SVG is scaled to fill the whole square, whatever its own size.
    renderer.render(&painter, QRectF(0, 0, size, size));
    // end finishes painting before the image is converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Expects the program name plus three arguments. Usage errors exit with 2; an unreadable SVG
    // or an unwritable PNG exits with 1.
    if (arguments.size() != 4) {
        fail(QStringLiteral("usage: tokala-render-icon <icon.svg> <size> <output.png>"));
        return 2;
    }
    const std::optional<int> size = parseSize(arguments.at(2));
    if (!size) {
        fail(QStringLiteral("the size must be a whole number of pixels from 1 to %1, got '%2'")
                 .arg(largestSize)
                 .arg(arguments.at(2)));
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        fail(QStringLiteral("cannot read the SVG image %1").arg(arguments.at(1)));
        return 1;
    }
    if (!render(renderer, *size).save(arguments.at(3), "PNG")) {
        fail(QStringLiteral("cannot write %1").arg(arguments.at(3)));
        return 1;
    }
    return 0;
}

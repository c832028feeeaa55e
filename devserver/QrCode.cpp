/*
 * Turns text into a QR-code PNG. libqrencode builds the module matrix, draw() paints it onto a
 * greyscale image framed by a white quiet zone, and QImage encodes the PNG into memory. pngDataUrl
 * wraps those bytes as a base64 data URL and passes an empty result on as an empty string.
 */
#include "QrCode.h"

#include <QBuffer>
#include <QImage>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace tokala::devserver::qrcode {

namespace {

constexpr int quietZone = 4;

struct QrDeleter final {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

QImage draw(const QRcode &code, int moduleSize)
{
    // Example: a 21-module code with moduleSize 6 gives (21 + 8) × 6 = 174 pixels a side.
    const int side = (code.width + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            // libqrencode marks a dark module with the lowest bit of its byte; the other bits are
            // ignored here.
            if ((code.data[y * code.width + x] & 1) == 0)
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                uchar *line = image.scanLine((y + quietZone) * moduleSize + dy);
                std::fill_n(line + (x + quietZone) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    return image;
}

} // namespace

QByteArray png(const QString &text, int moduleSize)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, QrDeleter> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!draw(*code, moduleSize).save(&buffer, "PNG"))
        return {};
    return bytes;
}

QString pngDataUrl(const QString &text, int moduleSize)
{
    const QByteArray bytes = png(text, moduleSize);
    if (bytes.isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace tokala::devserver::qrcode

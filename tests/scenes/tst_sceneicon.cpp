// The icons of scenes and categories: which texts are drawn as text, which as an inline image
// and which as the placeholder, and what the pixmaps hold (size, ratio, pixels), under the
// offscreen platform.
#include "scenes/SceneIcon.h"
#include "ui/Style.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmapCache>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using tokala::SceneIcon::Kind;

namespace tokala::SceneIcon {

// QTest looks up this overload to print Kind values when a QCOMPARE fails. It frees the returned
// buffer with delete[], so each branch hands back a qstrdup copy rather than a literal.
char *toString(Kind kind)
{
    switch (kind) {
    case Kind::glyph:
        return qstrdup("glyph");
    case Kind::image:
        return qstrdup("image");
    case Kind::none:
        return qstrdup("none");
    }
    // Reached only for a value outside the three enumerators, for example an integer cast to Kind.
    return qstrdup("?");
}

} // namespace tokala::SceneIcon

namespace {

// Logical side of every icon pixmap. At ratio 2 it becomes 72 physical pixels, which the
// placeholder and centring checks below count on.
constexpr int rowSize = 36;
// A small, valid SVG: an SVG decoder would read it as a 16 × 16 image.
const QByteArray svg
    = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                        "<rect width=\"16\" height=\"16\" fill=\"red\"/></svg>");

// Builds "data:image/<type>;base64,<payload>". The type is only a label, independent of the bytes,
// so rows can pair a label with content of another format.
QString dataUrl(QLatin1StringView type, const QByteArray &bytes)
{
    return u"data:image/"_s + type + u";base64,"_s + QString::fromLatin1(bytes.toBase64());
}

// Writes the image into an in-memory buffer in the named format and returns the file bytes that
// result.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Format_ARGB32 with an opaque colour gives alpha 255 everywhere, so a red fill passes isRed after
// any format conversion.
QImage filled(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// For example, pngIcon({8, 8}, Qt::red) is a data URL holding an 8 × 8 fully red PNG.
QString pngIcon(QSize size, const QColor &color)
{
    return dataUrl("png"_L1, encoded(filled(size, color), "png"));
}

// Bitwise CRC-32 as PNG chunks carry it: start from all ones, fold in each byte one bit at a time
// with the reflected polynomial, then invert. A wrong CRC could make a decoder reject the header
// for the wrong reason.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffff;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xedb88320 : 0);
    }
    return ~crc;
}

// PNG stores chunk lengths, image sizes and CRCs as 4-byte big-endian integers.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts only the data, while the CRC covers type plus data. For IEND with no data this
// gives a length of four zero bytes, then "IEND", then the CRC of those four letters.
QByteArray pngChunk(QByteArrayView type, const QByteArray &data)
{
    const QByteArray typed = type.toByteArray() + data;
    return bigEndian(static_cast<quint32>(data.size())) + typed + bigEndian(crc32(typed));
}

// A PNG whose header announces `width` × `height` RGBA pixels, followed by pixel data that is not
// a zlib stream: the header reads, the pixels do not.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // Width and height take 4 bytes each, followed by five more header bytes, for 13 bytes of
    // header data in all.
    const QByteArray header
        = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // Signature first, then IHDR, IDAT and IEND in the order a PNG reader expects. Only IDAT holds
    // bytes that cannot be inflated.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", QByteArray("not zlib")) + pngChunk("IEND", {});
}

// A data URL padded with trailing spaces to exactly `length` characters.
QString paddedTo(QString icon, qsizetype length)
{
    // The padding count is the target length minus the current size. The at-limit and over-limit
    // rows therefore differ by exactly one character, and the measure is the whole text including
    // the spaces.
    return icon + QString(length - icon.size(), u' ');
}

// Converting to a single format lets QImage equality compare pixels whatever backing format each
// pixmap used.
QImage pixels(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Counts every pixel with any nonzero alpha, including antialiased edges of a glyph.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

// The loose thresholds absorb small shifts from scaling and premultiplication but still reject any
// other colour.
bool isRed(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 240 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

} // namespace

class TestSceneIcon final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindOf_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<Kind>("kind");

        QTest::newRow("emoji") << u"💧"_s << Kind::glyph;
        QTest::newRow("emoji with variation selector") << u"❤️"_s << Kind::glyph;
        QTest::newRow("ZWJ sequence") << u"👨‍👩‍👧"_s << Kind::glyph;
        // Whitespace around a single emoji does not change its kind.
        QTest::newRow("surrounding whitespace") << u" \t 🏠 \n"_s << Kind::glyph;
        QTest::newRow("Chinese text") << u"喝水"_s << Kind::glyph;
        // Contrasts with the URL rows below: a colon inside ordinary text keeps it a glyph.
        QTest::newRow("text with a colon") << u"Note: drink"_s << Kind::glyph;
        QTest::newRow("empty") << QString() << Kind::none;
        // Whitespace, control and zero-width characters only, so nothing visible is left.
        QTest::newRow("whitespace and controls")
            << u" \t\u0001\u001b\u200b\ufeff\n\u3000 "_s << Kind::none;
        QTest::newRow("only joiners and selectors") << u"\u200d\ufe0f"_s << Kind::none;
        // A high surrogate with no low surrogate after it is not a complete character.
        QTest::newRow("lone surrogate") << QString(QChar(0xd83d)) << Kind::none;
        QTest::newRow("http URL") << u"http://example.com/icon.png"_s << Kind::none;
        QTest::newRow("https URL") << u"  HTTPS://example.com/i.png "_s << Kind::none;
        QTest::newRow("file URL") << u"file:///etc/passwd"_s << Kind::none;
        QTest::newRow("mailto URL") << u"mailto:a@example.com"_s << Kind::none;
        QTest::newRow("1 MB string") << QString(1024 * 1024, u'x') << Kind::none;
        // After trimming this would be one emoji. It is still none, so the length limit applies to
        // the text before trimming.
        QTest::newRow("1 MB of spaces around an emoji")
            << QString(512 * 1024, u' ') + u"💧"_s + QString(512 * 1024, u' ') << Kind::none;

        // Reused below for the upper-case row and the two length-limit rows.
        const QString red = pngIcon({8, 8}, Qt::red);
        QTest::newRow("small PNG") << red << Kind::image;
        QTest::newRow("upper case data URL")
            << u"DATA:IMAGE/PNG;BASE64,"_s + red.sliced(red.indexOf(u',') + 1) << Kind::image;
        QTest::newRow("small JPEG")
            << dataUrl("jpeg"_L1, encoded(filled({8, 8}, Qt::blue), "jpeg")) << Kind::image;
        QTest::newRow("small BMP")
            << dataUrl("bmp"_L1, encoded(filled({8, 8}, Qt::blue), "bmp")) << Kind::image;
        // A width exactly at maxImageSide is accepted and one more is refused. A height of 1 keeps
        // the encoded image small.
        QTest::newRow("PNG at the side limit")
            << pngIcon({tokala::SceneIcon::maxImageSide, 1}, Qt::red) << Kind::image;
        QTest::newRow("PNG past the side limit")
            << pngIcon({tokala::SceneIcon::maxImageSide + 1, 1}, Qt::red) << Kind::none;
        // Only the header claims this size, so the refusal must come from reading the header and
        // not from decoding pixels.
        QTest::newRow("PNG header claiming 100000x100000")
            << dataUrl("png"_L1, pngHeaderOnly(100000, 100000)) << Kind::none;
        // The header is all kindOf reads; the missing pixels show when drawing.
        QTest::newRow("PNG header without pixels")
            << dataUrl("png"_L1, pngHeaderOnly(16, 16)) << Kind::image;
        // The declared type and the actual bytes must agree, or the text is none.
        QTest::newRow("PNG labelled as JPEG")
            << dataUrl("jpeg"_L1, encoded(filled({8, 8}, Qt::red), "png")) << Kind::none;
        QTest::newRow("SVG data URL") << dataUrl("svg+xml"_L1, svg) << Kind::none;
        // No WebP decoder may be installed: the bytes must not then go to whichever decoder
        // recognises them.
        QTest::newRow("SVG labelled as WebP") << dataUrl("webp"_L1, svg) << Kind::none;
        QTest::newRow("SVG labelled as PNG") << dataUrl("png"_L1, svg) << Kind::none;
        QTest::newRow("TIFF data URL") << u"data:image/tiff;base64,SUkqAA=="_s << Kind::none;
        // The characters after the valid prefix are not base64.
        QTest::newRow("JPEG with broken base64")
            << u"data:image/jpeg;base64,/9j/4AA*!"_s << Kind::none;
        QTest::newRow("JPEG with broken payload")
            << dataUrl("jpeg"_L1, QByteArray("\xff\xd8 this is not a jpeg")) << Kind::none;
        // A prefix with an empty payload.
        QTest::newRow("data URL without payload") << u"data:image/png;base64,"_s << Kind::none;
        // The percent-encoded, non-base64 form is refused.
        QTest::newRow("data URL not base64") << u"data:image/png,%89PNG"_s << Kind::none;
        QTest::newRow("data URL at the length limit")
            << paddedTo(red, tokala::SceneIcon::maxIconText) << Kind::image;
        QTest::newRow("data URL over the length limit")
            << paddedTo(red, tokala::SceneIcon::maxIconText + 1) << Kind::none;
    }

    void kindOf()
    {
        QFETCH(QString, icon);
        QFETCH(Kind, kind);
        // Each data row is classified once and compared with its expected Kind.
        QCOMPARE(tokala::SceneIcon::kindOf(icon), kind);
    }

    // The crafted headers are well formed, so the rows above test the size check, not a
    // broken header.
    void craftedHeadersAreReadable()
    {
        // QImageReader::size reads the IHDR only, so 100000 × 100000 is reported without any pixel
        // allocation.
        for (const QSize size : {QSize(100000, 100000), QSize(16, 16)}) {
            QByteArray bytes = pngHeaderOnly(size.width(), size.height());
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer, "png");
            QVERIFY(reader.canRead());
            QCOMPARE(reader.size(), size);
        }
    }

    // The SVG above is one an SVG decoder takes, so the rows refusing it test the type check.
    void svgIsReadableBySvgDecoder()
    {
        // The reader is built before the plugin check; size is queried only when an SVG plugin is
        // present.
        QByteArray bytes = svg;
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "svg");
        if (!QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("no SVG image plugin");
        QCOMPARE(reader.size(), QSize(16, 16));
    }

    // Every input, including refused and failing ones, must produce a non-null pixmap of the same
    // size at both ratios.
    void pixmapSizeAndRatio_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<qreal>("ratio");
        // "endless cluster" is one grapheme cluster: a letter followed by 5000 combining accents.
        const QList<std::pair<const char *, QString>> icons {
            {"glyph", u"💧"_s},
            {"image", pngIcon({8, 8}, Qt::red)},
            {"wide image", pngIcon({40, 10}, Qt::red)},
            {"none", QString()},
            {"endless cluster", u"A"_s + QString(5000, QChar(0x301))},
            {"1 MB string", QString(1024 * 1024, u'x')},
            {"huge header", dataUrl("png"_L1, pngHeaderOnly(100000, 100000))},
        };
        // Row names come out like "glyph @2x".
        for (const qreal ratio : {1.0, 2.0}) {
            for (const auto &[name, icon] : icons)
                QTest::addRow("%s @%gx", name, ratio) << icon << ratio;
        }
    }

    void pixmapSizeAndRatio()
    {
        QFETCH(QString, icon);
        QFETCH(qreal, ratio);
        // The direct and the cached path must agree on size and ratio.
        for (const QPixmap &pixmap : {tokala::SceneIcon::pixmap(icon, rowSize, ratio),
                 tokala::SceneIcon::cachedPixmap(icon, rowSize, ratio)}) {
            QVERIFY(!pixmap.isNull());
            // For example 36 × 2 = 72, so a @2x pixmap is 72 × 72 physical pixels.
            QCOMPARE(pixmap.size(), QSize(rowSize, rowSize) * ratio);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
        }
    }

    void imageIsScaledAndCentred_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("@1x") << 1.0;
        QTest::newRow("@2x") << 2.0;
    }

    void imageIsScaledAndCentred()
    {
        QFETCH(qreal, ratio);
        // side is 36 at @1x and 72 at @2x, in physical pixels.
        const int side = qRound(rowSize * ratio);
        const QImage square
            = pixels(tokala::SceneIcon::pixmap(pngIcon({8, 8}, Qt::red), rowSize, ratio));
        QVERIFY(isRed(square.pixel(side / 2, side / 2)));
        // A pixel near the corner is red, so an 8 × 8 image is scaled up to fill the whole square.
        QVERIFY(isRed(square.pixel(1, 1)));

        // 40 × 10 fills the width and a quarter of the height, in the middle.
        const QImage wide
            = pixels(tokala::SceneIcon::pixmap(pngIcon({40, 10}, Qt::red), rowSize, ratio));
        // At @2x, 40 × 10 scales to 72 × 18, covering rows 27 to 45. Rows side/8 = 9 and side −
        // side/8 = 63 lie outside that band, so they must be transparent. At @1x the band is 9
        // rows around row 18, and rows 4 and 32 lie outside it.
        QVERIFY(isRed(wide.pixel(side / 2, side / 2)));
        QVERIFY(isRed(wide.pixel(1, side / 2)));
        QVERIFY(isRed(wide.pixel(side - 2, side / 2)));
        QCOMPARE(qAlpha(wide.pixel(side / 2, side / 8)), 0);
        QCOMPARE(qAlpha(wide.pixel(side / 2, side - side / 8)), 0);
    }

    void fallbacksArePlaceholder_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<qreal>("ratio");
        // Covers inputs that kindOf refuses and inputs it accepts but that fail to draw, such as
        // the header without pixels. Both must give the placeholder.
        const QList<std::pair<const char *, QString>> icons {
            {"empty", QString()},
            {"whitespace", u" \t\n"_s},
            {"http URL", u"http://example.com/icon.png"_s},
            {"1 MB string", QString(1024 * 1024, u'x')},
            {"huge header", dataUrl("png"_L1, pngHeaderOnly(100000, 100000))},
            {"header without pixels", dataUrl("png"_L1, pngHeaderOnly(16, 16))},
            {"broken JPEG", dataUrl("jpeg"_L1, QByteArray("\xff\xd8 this is not a jpeg"))},
            {"SVG", dataUrl("svg+xml"_L1, svg)},
            {"over the length limit",
                paddedTo(pngIcon({8, 8}, Qt::red), tokala::SceneIcon::maxIconText + 1)},
        };
        for (const qreal ratio : {1.0, 2.0}) {
            for (const auto &[name, icon] : icons)
                QTest::addRow("%s @%gx", name, ratio) << icon << ratio;
        }
    }

    void fallbacksArePlaceholder()
    {
        QFETCH(QString, icon);
        QFETCH(qreal, ratio);
        const QImage expected = pixels(tokala::SceneIcon::placeholder(rowSize, ratio));
        // Compared pixel for pixel with the placeholder at the same size and ratio.
        QCOMPARE(pixels(tokala::SceneIcon::pixmap(icon, rowSize, ratio)), expected);
    }

    void placeholderIsAQuietSquare()
    {
        // Drawn at ratio 2, so every coordinate below is in the 72-pixel physical grid.
        const QImage image = pixels(tokala::SceneIcon::placeholder(rowSize, 2.0));
        QCOMPARE(image.size(), QSize(72, 72));
        // Rounded: the corners stay transparent.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(71, 71)), 0);
        // A darker outline at the edges.
        const QRgb edge = image.pixel(0, 36);
        QCOMPARE(qAlpha(edge), 255);
        QVERIFY(qGray(edge) < tokala::Style::controlBackground.lightness());
        // Inside, only the light grey: no text, no mark.
        // The straight part of the square, clear of the rounded corners.
        for (int y = 4; y < 68; ++y) {
            // The band y 4..67, x 18..53 avoids the rounded corners. Checking each point and its
            // transpose covers a horizontal and a vertical strip through the middle.
            for (int x = 18; x < 54; ++x) {
                for (const QPoint point : {QPoint(x, y), QPoint(y, x)}) {
                    if (image.pixel(point) != tokala::Style::controlBackground.rgba())
                        QFAIL(qPrintable(
                            u"pixel %1,%2 is not the background"_s.arg(point.x()).arg(point.y())));
                }
            }
        }
    }

    void glyphIsDrawn_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::newRow("emoji") << u"💧"_s;
        QTest::newRow("letter") << u"A"_s;
        QTest::newRow("Chinese") << u"家"_s;
    }

    void glyphIsDrawn()
    {
        QFETCH(QString, icon);
        // Uses the default ratio, so image coordinates equal logical ones.
        const QImage image = pixels(tokala::SceneIcon::pixmap(icon, rowSize));
        // More than 20 visible pixels shows that something was drawn, not an empty square.
        QVERIFY(opaquePixels(image) > 20);
        QVERIFY(image != pixels(tokala::SceneIcon::placeholder(rowSize)));
        // The rest of the square stays transparent.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    // At most the first two visible clusters are drawn, and whitespace or controls are skipped. A
    // space in second position ends the run, so "A BC" draws only "A".
    void glyphDrawsLeadingClusters_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("whitespace around") << u"  💧\n"_s << u"💧"_s;
        QTest::newRow("controls inside") << u"A\u0001\u200bB"_s << u"AB"_s;
        QTest::newRow("long text") << u"ABCDEFG"_s << u"AB"_s;
        QTest::newRow("space as second cluster") << u"A BC"_s << u"A"_s;
        QTest::newRow("several emoji") << u"💧🏠❤️"_s << u"💧🏠"_s;
        QTest::newRow("ZWJ sequences")
            << u"👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧"_s
            << u"👨‍👩‍👧👨‍👩‍👧"_s;
    }

    void glyphDrawsLeadingClusters()
    {
        QFETCH(QString, icon);
        QFETCH(QString, drawn);
        const QImage expected = pixels(tokala::SceneIcon::pixmap(drawn, rowSize));
        // Without this check, a pair of placeholders would compare equal and hide a failure.
        QVERIFY(expected != pixels(tokala::SceneIcon::placeholder(rowSize)));
        QCOMPARE(pixels(tokala::SceneIcon::pixmap(icon, rowSize)), expected);
    }

    void cachedPixmapIsReused()
    {
        // Clearing the cache first makes the first call create a new entry.
        QPixmapCache::clear();
        const QString icon = pngIcon({8, 8}, Qt::red);
        const QPixmap first = tokala::SceneIcon::cachedPixmap(icon, rowSize, 2.0);
        // Equal cacheKey values mean the second call returned the stored pixmap itself.
        QCOMPARE(tokala::SceneIcon::cachedPixmap(icon, rowSize, 2.0).cacheKey(), first.cacheKey());
        QCOMPARE(pixels(first), pixels(tokala::SceneIcon::pixmap(icon, rowSize, 2.0)));
        // Size, ratio and text each make their own entry.
        QVERIFY(tokala::SceneIcon::cachedPixmap(icon, 44, 2.0).cacheKey() != first.cacheKey());
        QVERIFY(tokala::SceneIcon::cachedPixmap(icon, rowSize, 1.0).cacheKey() != first.cacheKey());
        // A different text at the same size and ratio gets its own entry, which is then reused.
        const QPixmap glyph = tokala::SceneIcon::cachedPixmap(u"💧"_s, rowSize, 2.0);
        QVERIFY(glyph.cacheKey() != first.cacheKey());
        QCOMPARE(
            tokala::SceneIcon::cachedPixmap(u"💧"_s, rowSize, 2.0).cacheKey(), glyph.cacheKey());
    }
};

QTEST_MAIN(TestSceneIcon)
#include "tst_sceneicon.moc"

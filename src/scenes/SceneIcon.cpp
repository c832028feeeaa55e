#include "scenes/SceneIcon.h"

#include "ui/Style.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <optional>

namespace tokala::SceneIcon {
namespace {

// A decoder may allocate this much (MiB) at most: a maxImageSide square in 32 bits is 1 MiB, so a
// header that understates the pixels cannot make it take more.
constexpr int decoderAllocationLimit = 4;
// The grapheme clusters are looked for only in the first code units of a glyph icon, so one
// endless cluster (a letter with thousands of combining marks) is cut rather than laid out.
constexpr qsizetype glyphTextScan = 64;
// The glyph's ink fills this share of the square; the rest is air around it.
constexpr qreal glyphFill = 0.84;
// Fonts are measured at this pixel size, then scaled.
constexpr int measureSize = 100;

// The inline image formats taken: the type in the "data:" text and the decoder's format name.
struct ImageFormat {
    QLatin1StringView mimeType;
    QLatin1StringView readerFormat;
};
constexpr std::array imageFormats {
    ImageFormat {QLatin1StringView("image/png"), QLatin1StringView("png")},
    ImageFormat {QLatin1StringView("image/jpeg"), QLatin1StringView("jpeg")},
    ImageFormat {QLatin1StringView("image/gif"), QLatin1StringView("gif")},
    ImageFormat {QLatin1StringView("image/bmp"), QLatin1StringView("bmp")},
    ImageFormat {QLatin1StringView("image/webp"), QLatin1StringView("webp")},
};

// The encoded bytes of an inline image and the format its "data:" text names.
struct InlineImage {
    QByteArray bytes;
    QByteArray format;
};

// What the icon text holds, worked out once for kindOf() and pixmap().
struct Parsed {
    Kind kind = Kind::none;
    QString glyph;
    InlineImage image;
};

// Characters that draw nothing by themselves but belong to emoji sequences: the zero width
// joiner, the variation selectors and the tag characters of subdivision flags.
bool isSequencePart(char32_t c)
{
    return c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0020 && c <= 0xe007f)
        || (c >= 0xe0100 && c <= 0xe01ef);
}

// Control, format and unpaired surrogate code units go, except the parts of emoji sequences.
bool isDropped(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
        return true;
    case QChar::Other_Format:
        return !isSequencePart(c);
    default:
        return false;
    }
}

// Calls `visit` with each code point of `text`; an unpaired surrogate comes as itself.
template <typename Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        visit(c);
    }
}

// The icon text without control and format characters, trimmed.
QString cleaned(const QString &icon)
{
    QString result;
    result.reserve(icon.size());
    forEachCodePoint(icon, [&result](char32_t c) {
        if (!isDropped(c))
            result.append(QChar::fromUcs4(c));
    });
    return result.trimmed();
}

bool hasVisibleCharacter(const QString &text)
{
    bool visible = false;
    forEachCodePoint(text, [&visible](char32_t c) {
        visible = visible || (!QChar::isSpace(c) && !isSequencePart(c));
    });
    return visible;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// "scheme:rest" with an ASCII scheme and a rest that is "//…" or has no spaces: a link of some
// kind (http, https, file, mailto, …). "注意: 喝水" or "Note: drink" stay text.
bool looksLikeUrl(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    qsizetype colon = 1;
    while (colon < text.size()
        && (isAsciiLetter(text[colon]) || text[colon].isDigit() || text[colon] == u'+'
            || text[colon] == u'-' || text[colon] == u'.'))
        ++colon;
    if (colon >= text.size() - 1 || text[colon] != u':')
        return false;
    const QStringView rest = text.sliced(colon + 1);
    if (rest.startsWith(u"//"))
        return true;
    return std::none_of(rest.begin(), rest.end(), [](QChar c) { return c.isSpace(); });
}

// "data:image/<type>;base64,<payload>" with one of the taken types and a payload that decodes.
std::optional<InlineImage> parseDataUrl(QStringView text)
{
    const QLatin1StringView scheme("data:");
    const QLatin1StringView encoding(";base64,");
    if (!text.startsWith(scheme, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView rest = text.sliced(scheme.size());
    for (const ImageFormat &format : imageFormats) {
        if (!rest.startsWith(format.mimeType, Qt::CaseInsensitive)
            || !rest.sliced(format.mimeType.size()).startsWith(encoding, Qt::CaseInsensitive))
            continue;
        const QStringView payload = rest.sliced(format.mimeType.size() + encoding.size());
        const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            return std::nullopt;
        return InlineImage {decoded.decoded, QByteArray(format.readerFormat.data())};
    }
    return std::nullopt;
}

bool withinImageBounds(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= maxImageSide
        && size.height() <= maxImageSide;
}

// A decoder for exactly the named format (never one guessed from the bytes, which could be an
// SVG), with the allocation limit set.
class BoundedReader final
{
public:
    explicit BoundedReader(const InlineImage &image)
    {
        m_buffer.setData(image.bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setAutoDetectImageFormat(false);
        m_reader.setFormat(image.format);
        m_reader.setDevice(&m_buffer);
        m_reader.setAllocationLimit(decoderAllocationLimit);
    }

    // Whether the header is readable and announces a size within the bounds.
    [[nodiscard]] bool headerFits()
    {
        return m_reader.canRead() && withinImageBounds(m_reader.size());
    }

    // The pixels, or a null image when the header is out of bounds or decoding fails.
    [[nodiscard]] QImage read()
    {
        if (!headerFits())
            return {};
        QImage image = m_reader.read();
        return withinImageBounds(image.size()) ? image : QImage();
    }

private:
    QBuffer m_buffer;
    QImageReader m_reader;

    Q_DISABLE_COPY_MOVE(BoundedReader)
};

Parsed parse(const QString &icon)
{
    // The length first: a huge text is refused before any of it is looked at.
    if (icon.size() > maxIconText)
        return {};
    QString text = cleaned(icon);
    if (!hasVisibleCharacter(text))
        return {};
    if (text.startsWith(QLatin1StringView("data:"), Qt::CaseInsensitive)) {
        std::optional<InlineImage> image = parseDataUrl(text);
        if (!image || !BoundedReader(*image).headerFits())
            return {};
        return {Kind::image, {}, std::move(*image)};
    }
    if (looksLikeUrl(text))
        return {};
    return {Kind::glyph, std::move(text), {}};
}

// The first maxGlyphClusters grapheme clusters of `text`, without surrounding spaces.
QString leadingClusters(const QString &text)
{
    QStringView scan = QStringView(text).first(qMin(text.size(), glyphTextScan));
    if (scan.size() < text.size() && scan.back().isHighSurrogate())
        scan.chop(1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, scan.data(), scan.size());
    qsizetype end = 0;
    for (int clusters = 0; clusters < maxGlyphClusters; ++clusters) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return scan.first(end).toString().trimmed();
}

QImage transparentCanvas(int pixels)
{
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    return canvas;
}

QPixmap toPixmap(const QImage &canvas, qreal devicePixelRatio)
{
    QPixmap result = QPixmap::fromImage(canvas);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

// The ink of `text` in `font` relative to its baseline origin; the line box when the font
// reports no ink.
QRectF inkRect(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(text);
    return ink.isEmpty() ? metrics.boundingRect(text) : ink;
}

// Draws `text` scaled to fill the square and centred on its ink; false when it has no extent.
bool drawGlyph(QImage &canvas, const QString &text)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(measureSize);
    const QRectF measured = inkRect(font, text);
    if (measured.isEmpty())
        return false;
    const qreal target = canvas.width() * glyphFill;
    const qreal scale = qMin(target / measured.width(), target / measured.height());
    font.setPixelSize(qMax(1, qFloor(measureSize * scale)));
    const QRectF ink = inkRect(font, text);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Style::primaryText);
    painter.drawText(QPointF(canvas.width() / 2.0, canvas.height() / 2.0) - ink.center(), text);
    return true;
}

void drawImage(QImage &canvas, const QImage &image)
{
    const QImage scaled
        = image.scaled(canvas.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage(
        QPoint((canvas.width() - scaled.width()) / 2, (canvas.height() - scaled.height()) / 2),
        scaled);
}

int pixelsFor(int size, qreal devicePixelRatio)
{
    return qRound(size * devicePixelRatio);
}

qreal validRatio(qreal devicePixelRatio)
{
    return devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

} // namespace

Kind kindOf(const QString &icon)
{
    return parse(icon).kind;
}

QPixmap placeholder(int size, qreal devicePixelRatio)
{
    devicePixelRatio = validRatio(devicePixelRatio);
    const int pixels = pixelsFor(size, devicePixelRatio);
    if (size <= 0 || pixels <= 0)
        return {};
    QImage canvas = transparentCanvas(pixels);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // A hairline of one device pixel, inside the square.
    const qreal inset = 0.5 * qMax(1.0, devicePixelRatio);
    const QRectF square = QRectF(canvas.rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = pixels * 0.22;
    painter.setPen(QPen(Style::controlBackground.darker(112), 2 * inset));
    painter.setBrush(Style::controlBackground);
    painter.drawRoundedRect(square, radius, radius);
    painter.end();
    return toPixmap(canvas, devicePixelRatio);
}

QPixmap pixmap(const QString &icon, int size, qreal devicePixelRatio)
{
    devicePixelRatio = validRatio(devicePixelRatio);
    const int pixels = pixelsFor(size, devicePixelRatio);
    if (size <= 0 || pixels <= 0)
        return {};
    const Parsed parsed = parse(icon);
    QImage canvas = transparentCanvas(pixels);
    switch (parsed.kind) {
    case Kind::glyph:
        if (drawGlyph(canvas, leadingClusters(parsed.glyph)))
            return toPixmap(canvas, devicePixelRatio);
        break;
    case Kind::image:
        if (const QImage image = BoundedReader(parsed.image).read(); !image.isNull()) {
            drawImage(canvas, image);
            return toPixmap(canvas, devicePixelRatio);
        }
        break;
    case Kind::none:
        break;
    }
    return placeholder(size, devicePixelRatio);
}

QPixmap cachedPixmap(const QString &icon, int size, qreal devicePixelRatio)
{
    // A text past the limit is the placeholder whatever it says: it is not even hashed.
    const QByteArray digest = icon.size() > maxIconText
        ? QByteArray("-")
        : QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(icon.constData()),
                                       icon.size() * qsizetype(sizeof(QChar))),
            QCryptographicHash::Sha256)
              .toHex();
    const QString key = QStringLiteral("tokala.sceneicon:%1:%2:%3")
                            .arg(QLatin1StringView(digest))
                            .arg(size)
                            .arg(devicePixelRatio);
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    result = pixmap(icon, size, devicePixelRatio);
    if (!result.isNull())
        QPixmapCache::insert(key, result);
    return result;
}

} // namespace tokala::SceneIcon

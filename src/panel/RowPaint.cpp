/*
 * Stateless drawing helpers shared by the row painters. RowFonts::current builds the font set from
 * Style's text sizes, deriving the semibold callout from the callout font. line elides to one line
 * and reports the width it drew, which callers use to place what follows it. cardSlice draws the
 * part of a rounded card that falls in one row, so consecutive row slices join into a single card.
 * highlight and focusRing draw inset rounded shapes of the same radius, and each shape helper
 * brackets its painter changes in save and restore.
 */
#include "panel/RowPaint.h"

#include "panel/PanelWidgets.h"
#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QFontMetrics>
#include <QPainter>

namespace tokala {
namespace {

constexpr qreal cardRadius = 12;
constexpr qreal highlightRadius = 8;

// The font is taken by value, so the caller's font keeps its weight.
QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

} // namespace

RowFonts RowFonts::current()
{
    const QFont callout = Style::font(Style::TextSize::callout);
    const QFont caption = Style::font(Style::TextSize::caption);
    return {
        .body = Style::font(Style::TextSize::body),
        .callout = callout,
        .calloutSemibold = weighted(callout, QFont::DemiBold),
        .caption = caption,
        .caption2 = Style::font(Style::TextSize::caption2),
        .headline = Style::font(Style::TextSize::headline),
    };
}

namespace RowPaint {

void symbol(const RowCanvas &canvas, const QString &name, int size, const QColor &colour,
    const QPoint &topLeft)
{
    canvas.painter.drawPixmap(
        topLeft, Symbols::cachedPixmap(name, size, colour, canvas.devicePixelRatio));
}

int line(const RowCanvas &canvas, const QRect &rect, const QString &text, const QFont &font,
    const QColor &colour, Qt::Alignment alignment)
{
    // Nothing to draw returns 0, so a caller placing something after the text starts right at the
    // rect's left edge.
    if (text.isEmpty() || rect.width() <= 0)
        return 0;
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    canvas.painter.setFont(font);
    canvas.painter.setPen(colour);
    canvas.painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    // The width of the elided text, not of the full text, so what follows sits right after the
    // "…".
    return metrics.horizontalAdvance(shown);
}

int width(const QFont &font, const QString &text, int limit)
{
    // A limit at or below zero is returned as is, which callers treat as no room.
    return qMin(QFontMetrics(font).horizontalAdvance(text), limit);
}

void cardSlice(QPainter &painter, const QRect &rect, bool opens, bool closes)
{
    // The card's outline runs past the slice where the card goes on, so only the corners of
    // the card's own ends are rounded.
    const qreal overhang = cardRadius + 2;
    // Inset half a pixel so the 1 px pen falls on whole pixels inside `rect`.
    QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // For a middle slice, neither opening nor closing, the rounded shape reaches 14 px above and
    // below the slice, so only its straight sides land inside the clip.
    if (!opens)
        card.setTop(card.top() - overhang);
    if (!closes)
        card.setBottom(card.bottom() + overhang);
    painter.save();
    // The clip keeps the overhanging outline out of the neighbouring rows.
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::hairline, 1));
    painter.setBrush(Brand::card);
    painter.drawRoundedRect(card, cardRadius, cardRadius);
    painter.restore();
}

void hairline(QPainter &painter, const QRect &rect)
{
    // A 1 px fill rather than a pen line, so no antialiasing blurs it.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), Brand::hairline);
}

void highlight(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelWidgets::faded(Brand::primary, 0.06));
    // Inset 2 px at the sides and 1 px at top and bottom, so neighbouring highlights do not touch.
    painter.drawRoundedRect(QRectF(rect).adjusted(2, 1, -2, -1), highlightRadius, highlightRadius);
    painter.restore();
}

void focusRing(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PanelWidgets::faded(Brand::primary, 0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(
        QRectF(rect).adjusted(2.75, 1.75, -2.75, -1.75), highlightRadius, highlightRadius);
    painter.restore();
}

} // namespace RowPaint
} // namespace tokala

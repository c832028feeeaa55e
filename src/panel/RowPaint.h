#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace tokala {

class PanelListModel;
struct PanelRow;

// The fonts the rows of a panel list write with.
struct RowFonts final {
    QFont body;
    QFont callout;
    QFont calloutSemibold;
    QFont caption;
    QFont caption2;
    QFont headline;

    // The application font at the panel's sizes.
    [[nodiscard]] static RowFonts current();
};

// Everything one row is painted with: where (the row's area on its card, without the card's
// padding), what (its model row), and how it is shown at the moment.
struct RowCanvas final {
    QPainter &painter;
    QRect area;
    const PanelListModel &model;
    const PanelRow &row;
    const RowFonts &fonts;
    qreal devicePixelRatio = 1.0;
    bool hovering = false; // under the pointer, or its detail is open
};

// Drawing helpers shared by the row painters.
namespace RowPaint {

// A symbol of `size` × `size` with its top-left corner at `topLeft`.
void symbol(const RowCanvas &canvas, const QString &name, int size, const QColor &colour,
    const QPoint &topLeft);

// One line of `text` in `rect`, cut with "…" where it does not fit; returns the width it took.
int line(const RowCanvas &canvas, const QRect &rect, const QString &text, const QFont &font,
    const QColor &colour, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The width `text` takes in `font`, up to `limit`.
[[nodiscard]] int width(const QFont &font, const QString &text, int limit);

// The slice of a card that lies in `rect`: white with a hairline border, its corners rounded
// where the card opens and closes.
void cardSlice(QPainter &painter, const QRect &rect, bool opens, bool closes);

// The separator line across the top of `rect`.
void hairline(QPainter &painter, const QRect &rect);

// The soft highlight of a row under the pointer or with its detail open.
void highlight(QPainter &painter, const QRect &rect);

// The outline of the row that has the keyboard.
void focusRing(QPainter &painter, const QRect &rect);

} // namespace RowPaint
} // namespace tokala

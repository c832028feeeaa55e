/*
 * Lays out and paints the rows of a PanelListModel. A row's height is its kind's fixed height plus
 * card padding and gap, and areaOf cuts the same amounts out of the row's rect, so sizeHint, paint
 * and the circle's hit test agree on where content sits. paint draws the card slice, hairline,
 * highlight and focus ring, then hands a RowCanvas to paintContent, which picks the painter for
 * the row's kind. Rows whose model is not a PanelListModel are neither painted nor given any
 * height.
 */
#include "panel/PanelDelegate.h"

#include "panel/DoneRow.h"
#include "panel/HolidayCard.h"
#include "panel/LogRow.h"
#include "panel/PanelListModel.h"
#include "panel/RowView.h"
#include "panel/SectionCard.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tokala {
namespace {

constexpr int dayHeaderHeight = 24;
constexpr int emptyLineHeight = 72;
constexpr int emptyStateHeight = 130;

int baseHeight(RowKind kind)
{
    switch (kind) {
    case RowKind::dayHeader:
        return dayHeaderHeight;
    case RowKind::section:
        return SectionCard::headerHeight;
    case RowKind::reminder:
        return RowView::height;
    case RowKind::done:
        return DoneRow::height;
    case RowKind::log:
        return LogRow::height;
    case RowKind::holiday:
        return HolidayCard::lineHeight;
    case RowKind::emptyLine:
        return emptyLineHeight;
    case RowKind::emptyState:
        return emptyStateHeight;
    }
    // Reached only for a value outside RowKind; such a row takes the empty line's height.
    return emptyLineHeight;
}

// A section header holds the top padding of its card itself.
bool paddedAbove(const PanelRow &row)
{
    // For example, a reminder row that opens a card gets 4 extra pixels on top, but a section
    // header that opens one gets none.
    return row.opensCard && row.kind != RowKind::section;
}

const PanelListModel *panelModel(const QModelIndex &index)
{
    return qobject_cast<const PanelListModel *>(index.model());
}

} // namespace

// The fonts are taken once, when the delegate is built, and reused for every row it paints.
PanelDelegate::PanelDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_fonts(RowFonts::current())
{ }

PanelDelegate::~PanelDelegate() = default;

int PanelDelegate::heightOf(const PanelRow &row)
{
    // A reminder row that both opens and closes its card is RowView::height + 4 + 4 + 8; the last
    // 8 is the empty gap before the next card.
    return baseHeight(row.kind) + (paddedAbove(row) ? cardPadding : 0)
        + (row.closesCard ? cardPadding + cardGap : 0);
}

QRect PanelDelegate::areaOf(const PanelRow &row, const QRect &rect)
{
    if (!row.inCard)
        return rect;
    // The inner area is 6 pixels in from each side. Its top drops by 4 only when the row is padded
    // above, and its bottom rises by 12 on a card's last row, matching heightOf.
    return rect.adjusted(cardInset, paddedAbove(row) ? cardPadding : 0, -cardInset,
        row.closesCard ? -(cardPadding + cardGap) : 0);
}

QRect PanelDelegate::completeRect(const PanelRow &row, const QRect &rect)
{
    if (row.kind != RowKind::reminder)
        return {};
    return RowView::completeRect(areaOf(row, rect));
}

void PanelDelegate::setOpenReminder(const QString &id)
{
    m_openReminder = id;
}

void PanelDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const PanelListModel *model = panelModel(index);
    if (!model)
        return;
    const PanelRow &row = model->rowAt(index.row());
    const QRect area = areaOf(row, option.rect);
    if (row.inCard) {
        // The slice covers the whole row except, on a card's last row, the 8-pixel gap, which
        // stays unpainted between cards.
        RowPaint::cardSlice(*painter, option.rect.adjusted(0, 0, 0, row.closesCard ? -cardGap : 0),
            row.opensCard, row.closesCard);
        // The hairline sits on the row's top edge but is only as wide as the inset content.
        if (row.hairlineAbove)
            RowPaint::hairline(*painter, QRect(area.left(), option.rect.top(), area.width(), 1));
    }
    // An empty id never matches, so while no detail is open no row is drawn open.
    const bool open = row.kind == RowKind::reminder && !m_openReminder.isEmpty()
        && model->idOf(row) == m_openReminder;
    const bool pointedAt = m_hoverShown && option.state.testFlag(QStyle::State_MouseOver);
    // Only reminder rows highlight, and the open reminder stays highlighted even when the pointer
    // is elsewhere or hover is turned off.
    const bool hovering = row.kind == RowKind::reminder && (pointedAt || open);
    if (hovering)
        RowPaint::highlight(*painter, area);
    if (option.state.testFlag(QStyle::State_HasFocus) && model->flags(index) & Qt::ItemIsSelectable)
        RowPaint::focusRing(*painter, area);
    // Saved and restored around the kind painters, so a pen, font or clip they set does not carry
    // into the next row.
    painter->save();
    paintContent({
        .painter = *painter,
        .area = area,
        .model = *model,
        .row = row,
        .fonts = m_fonts,
        .devicePixelRatio = painter->device()->devicePixelRatio(),
        .hovering = hovering,
    });
    painter->restore();
}

void PanelDelegate::paintContent(const RowCanvas &canvas) const
{
    switch (canvas.row.kind) {
    case RowKind::dayHeader:
        RowPaint::line(canvas, canvas.area.adjusted(4, 2, -4, 0), canvas.row.text,
            canvas.fonts.callout, Style::secondaryText);
        break;
    case RowKind::section:
        SectionCard::paintHeader(canvas);
        break;
    case RowKind::reminder:
        RowView::paint(canvas);
        break;
    case RowKind::done:
        DoneRow::paint(canvas);
        break;
    case RowKind::log:
        LogRow::paint(canvas);
        break;
    case RowKind::holiday:
        HolidayCard::paintLine(canvas);
        break;
    case RowKind::emptyLine:
        RowPaint::line(canvas, canvas.area, canvas.row.text, canvas.fonts.callout,
            Style::tertiaryText, Qt::AlignCenter);
        break;
    case RowKind::emptyState:
        paintEmptyState(canvas);
        break;
    }
}

void PanelDelegate::paintEmptyState(const RowCanvas &canvas)
{
    constexpr int symbolSide = 34;
    constexpr int top = 24;
    const QRect &area = canvas.area;
    RowPaint::symbol(canvas, canvas.model.symbolName(canvas.row), symbolSide, Brand::light,
        QPoint(area.center().x() - symbolSide / 2, area.top() + top));
    // The title starts 6 below the symbol, at top + 64. With a height of 22 its bottom() is top +
    // 85, so the detail line runs from top + 92 to top + 110, inside the 130-pixel row.
    const QRect title(area.left(), area.top() + top + symbolSide + 6, area.width(), 22);
    RowPaint::line(
        canvas, title, canvas.row.text, canvas.fonts.headline, Style::primaryText, Qt::AlignCenter);
    const QRect line(area.left(), title.bottom() + 7, area.width(), 18);
    RowPaint::line(canvas, line, canvas.model.detailText(canvas.row), canvas.fonts.callout,
        Style::secondaryText, Qt::AlignCenter);
}

QSize PanelDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const PanelListModel *model = panelModel(index);
    // The view stretches every row across its width.
    return {1, model ? heightOf(model->rowAt(index.row())) : 0};
}

bool PanelDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const PanelListModel *model = panelModel(index);
    // Rows that are not reminders give an empty rect, which contains no point, so they never show
    // a tooltip.
    const QRect circle = model ? completeRect(model->rowAt(index.row()), option.rect) : QRect();
    if (circle.contains(event->pos())) {
        // Passing the circle as the tip's rect makes the tip hide once the pointer leaves the
        // circle.
        QToolTip::showText(
            event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(), circle);
        return true;
    }
    // Only the circle explains itself; a row's text is read in its detail.
    QToolTip::hideText();
    // Returning true here as well keeps the base delegate from showing the row's own tooltip.
    return true;
}

} // namespace tokala

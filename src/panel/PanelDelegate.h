#pragma once

#include "panel/RowPaint.h"

#include <QStyledItemDelegate>

namespace tokala {

struct PanelRow;

// Paints the rows of a panel list (PanelListModel) in the panel's look: cards with rounded
// corners around each section, hairlines between entries, and each kind of row by its painter
// (RowView, DoneRow, LogRow, SectionCard, HolidayCard). Heights are fixed per kind of row, so
// laying out a list never measures text. The complete circle's tooltip shows only over the
// circle.
class PanelDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int cardPadding = 4; // inside a card, above its first and below its last row
    static constexpr int cardGap = 8; // between two cards
    static constexpr int cardInset = 6; // between a card's border and its rows

    explicit PanelDelegate(QObject *parent = nullptr);
    ~PanelDelegate() override;
    Q_DISABLE_COPY_MOVE(PanelDelegate)

    // The height of `row` in the list.
    [[nodiscard]] static int heightOf(const PanelRow &row);
    // Where the content of `row` goes when the row fills `rect`: inside its card's border and
    // padding.
    [[nodiscard]] static QRect areaOf(const PanelRow &row, const QRect &rect);
    // Where a reminder row filling `rect` has its complete circle; empty for other rows.
    [[nodiscard]] static QRect completeRect(const PanelRow &row, const QRect &rect);

    // The reminder whose detail is open; its row stays highlighted. Empty for none.
    void setOpenReminder(const QString &id);
    // Whether the row under the pointer shows it (the highlight and the check in its circle).
    // The list turns it off while the pointer rests where the list changed under it.
    void setHoverShown(bool shown) { m_hoverShown = shown; }
    [[nodiscard]] bool hoverShown() const { return m_hoverShown; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    void paintContent(const RowCanvas &canvas) const;
    static void paintEmptyState(const RowCanvas &canvas);

    RowFonts m_fonts;
    QString m_openReminder;
    bool m_hoverShown = true;
};

} // namespace tokala

#pragma once

#include "panel/PanelContent.h"
#include "panel/PanelRows.h"
#include "util/Timer.h"

#include <QAbstractListModel>

#include <vector>

namespace tokala {

// A list of the panel as rows (PanelRows): section headers, reminders, completed reminders,
// deliveries, holidays, and the lines that stand in for an empty list. It holds the records it
// shows and writes each row's texts only when a view asks for them, so a list of ten thousand
// reminders costs little more than the records themselves.
//
// Giving it the content it already shows changes nothing; any other content resets it.
class PanelListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role : int {
        KindRole = Qt::UserRole + 1, // RowKind, as an int
        // The second text: a reminder's date line, a completed reminder's day, a delivery's time
        // and channels, a holiday's day, a section's count, the line of the empty state.
        DetailRole,
        BadgeRole, // a reminder's anniversary text, a delivery's failed channels
        SymbolRole, // the name of the row's symbol
        TintRole, // a section's accent (Tint), as an int
        DueTodayRole, // a reminder due today
        IdRole, // the reminder's or delivery's id; a section's group id, "holidays" for holidays
        TypeLabelRole, // a reminder's kind: "待办" …
    };

    explicit PanelListModel(QObject *parent = nullptr);
    ~PanelListModel() override;
    Q_DISABLE_COPY_MOVE(PanelListModel)

    // Shows `content`; true when it differed from what was shown (and the model was reset).
    bool setContent(PanelContent content);
    [[nodiscard]] const PanelContent &content() const { return m_content; }

    [[nodiscard]] const PanelRow &rowAt(int row) const { return m_rows.at(std::size_t(row)); }
    [[nodiscard]] const std::vector<PanelRow> &rows() const { return m_rows; }
    // The pending reminder a row shows; nullptr for any other row.
    [[nodiscard]] const Reminder *reminderAt(int row) const;
    // The row of the pending reminder with that id; an invalid index when none shows it.
    [[nodiscard]] QModelIndex indexOfReminder(const QString &id) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The texts of a row, as data() gives them.
    [[nodiscard]] QString detailText(const PanelRow &row) const;
    [[nodiscard]] QString badgeText(const PanelRow &row) const;
    [[nodiscard]] QString symbolName(const PanelRow &row) const;
    [[nodiscard]] QString idOf(const PanelRow &row) const;
    [[nodiscard]] bool dueToday(const PanelRow &row) const;
    // What a screen reader says of a row: its texts in reading order.
    [[nodiscard]] QString accessibleText(const PanelRow &row) const;
    // And of a reminder row besides: its kind and how to complete it. Qt's item views show each
    // row to assistive technology as a cell with a name (Qt::AccessibleTextRole), a description
    // (Qt::AccessibleDescriptionRole) and one action, which selects the cell. The circle is
    // painted, so it cannot be a control of its own inside the cell, and the cell's action
    // cannot be made to complete it; so the description names the completion ("标记完成", or
    // "完成本次，下次照常提醒" for a recurring kind) with its key, Space.
    [[nodiscard]] static QString accessibleDescription(const Reminder &reminder);

private:
    [[nodiscard]] const Reminder *reminderOf(const PanelRow &row) const;

    // What was shown before. After a refresh the list often holds the last copies of the reminders
    // it showed, and freeing ten thousand of them takes longer than the reset itself, so they go
    // on a later turn of the event loop. (With no delay they would go right after this turn's
    // timers, before any input.)
    struct Released final {
        PanelContent content;
        std::vector<PanelRow> rows;
    };

    PanelContent m_content;
    std::vector<PanelRow> m_rows;
    std::vector<Released> m_released;
    Timer m_release;
};

} // namespace tokala

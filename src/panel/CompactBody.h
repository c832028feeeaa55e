#pragma once

#include "service/AccountRecords.h"
#include "store/ReminderViews.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace tokala {

class PanelEnvironment;
class PanelScroll;
class QuickAddCard;

// The body of the compact panel (the tray popup): the quick add, then the reminders by urgency
// (overdue, today, the next three days), the holidays and solar terms of those days, or a quiet
// empty state when there is nothing at all.
class CompactBody final : public QWidget
{
    Q_OBJECT

public:
    explicit CompactBody(PanelEnvironment &environment, QWidget *parent = nullptr);
    ~CompactBody() override;
    Q_DISABLE_COPY_MOVE(CompactBody)

    [[nodiscard]] QuickAddCard *quickAdd() const { return m_quickAdd; }

private:
    // What the list shows; it is built again only when this changes.
    struct Model final {
        QString today;
        QList<ReminderGroup> upcoming;
        QList<Holiday> holidays;
        bool nothingPending = true;

        bool operator==(const Model &) const = default;
    };

    [[nodiscard]] Model currentModel() const;
    void rebuild();

    PanelEnvironment &m_environment;
    QuickAddCard *m_quickAdd = nullptr;
    PanelScroll *m_list = nullptr;
    QTimer m_rebuild; // gathers the store's many change signals into one rebuild
    QTimer m_dayCheck; // "today" moves on at midnight
    std::optional<Model> m_shown;
};

} // namespace tokala

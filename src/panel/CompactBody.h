#pragma once

#include "util/Timer.h"

#include <QWidget>

namespace tokala {

class PanelEnvironment;
class PanelListView;
class QuickAddCard;

// The body of the compact panel (the tray popup): the quick add, then the reminders by urgency
// (overdue, today, the next three days), the holidays and solar terms of those days, or a quiet
// empty state when there is nothing at all. The list is a view over a model; it grows with its
// rows up to a limit and scrolls beyond it.
class CompactBody final : public QWidget
{
    Q_OBJECT

public:
    explicit CompactBody(PanelEnvironment &environment, QWidget *parent = nullptr);
    ~CompactBody() override;
    Q_DISABLE_COPY_MOVE(CompactBody)

    [[nodiscard]] QuickAddCard *quickAdd() const { return m_quickAdd; }
    [[nodiscard]] PanelListView *list() const { return m_list; }

private:
    void rebuild();

    PanelEnvironment &m_environment;
    QuickAddCard *m_quickAdd = nullptr;
    PanelListView *m_list = nullptr;
    Timer m_rebuild; // gathers the store's many change signals into one rebuild
};

} // namespace tokala

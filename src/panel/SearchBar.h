#pragma once

#include "panel/PanelMode.h"

#include <QFrame>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tokala {

class ReminderStore;

// The search field of the full panel, bound to the store's keyword both ways, with a clear
// button while there is text and a counter "shown/total" of the tab it searches: how many
// reminders the tab's list shows, and how many it would show without the search text.
class SearchBar final : public QFrame
{
    Q_OBJECT

public:
    // What a tab's list holds: `shown` match the search text, out of `total`.
    struct Count final {
        qsizetype shown = 0;
        qsizetype total = 0;

        bool operator==(const Count &) const = default;
    };

    explicit SearchBar(ReminderStore &store, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SearchBar)

    // The tab whose list the counter counts ("全部" until told otherwise).
    [[nodiscard]] PanelMode mode() const { return m_mode; }
    void setMode(PanelMode mode);

    // The reminders of the store the list of `mode` shows: the pending ones that have a kind
    // (全部), or the completed ones (已完成). Nothing for the tabs without a search.
    [[nodiscard]] static std::optional<Count> count(const ReminderStore &store, PanelMode mode);

private:
    void showKeyword();
    void showCount();

    ReminderStore &m_store;
    PanelMode m_mode = PanelMode::all;
    QLineEdit *m_field = nullptr;
    QAbstractButton *m_clear = nullptr;
    QLabel *m_counter = nullptr;
};

} // namespace tokala

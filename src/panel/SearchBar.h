#pragma once

#include <QFrame>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tokala {

class ReminderStore;

// The search field of the full panel, bound to the store's keyword both ways, with a clear
// button while there is text and the counter "active/total" when the store has statistics.
class SearchBar final : public QFrame
{
    Q_OBJECT

public:
    explicit SearchBar(ReminderStore &store, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SearchBar)

private:
    void showKeyword();
    void showStats();

    ReminderStore &m_store;
    QLineEdit *m_field = nullptr;
    QAbstractButton *m_clear = nullptr;
    QLabel *m_counter = nullptr;
};

} // namespace tokala

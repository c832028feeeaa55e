#pragma once

#include "store/ReminderStore.h"
#include "util/Timer.h"

#include <QFrame>

#include <chrono>
#include <optional>

class QAbstractButton;
class QLabel;
class QShortcut;

namespace tokala {

class PanelEnvironment;

// "已完成 · 撤销" or "已删除 · 撤销" floating at the bottom of the panel, just above `below` (the
// footer), for five seconds after a reminder is completed or deleted anywhere in the program (the
// store's `undoable`, which the alerts' 完成 also goes through). 撤销 ("undo.button") hands the
// change back to the store and closes the toast. Only the latest change is offered: a new one
// replaces the text and starts the five seconds again. Escape anywhere in the panel, the five
// seconds running out (on the program's clock) or a change of login close it.
class UndoToast final : public QFrame
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds shownFor {5'000};

    UndoToast(PanelEnvironment &environment, QWidget *below, QWidget *parent);
    ~UndoToast() override;
    Q_DISABLE_COPY_MOVE(UndoToast)

    [[nodiscard]] QLabel *textLabel() const { return m_text; }
    [[nodiscard]] QAbstractButton *undoButton() const { return m_undo; }

    // Offers to take back `kind` on `reminder`, replacing whatever was offered before.
    void offer(ReminderStore::UndoKind kind, const Reminder &reminder);
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Offer final {
        ReminderStore::UndoKind kind;
        Reminder reminder;
    };

    void undo();
    void place();

    PanelEnvironment &m_environment;
    QWidget *m_below;
    QLabel *m_text = nullptr;
    QAbstractButton *m_undo = nullptr;
    QShortcut *m_escape = nullptr;
    Timer m_timeout;
    std::optional<Offer> m_offer;
};

} // namespace tokala

#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;

namespace tokala {

class PanelEnvironment;

// The compact panel's quick add: one line that becomes a to-do, a button to the full form
// ("选类型和时间") and a row to the scene store. Day and time words in the line ("明天下午3点")
// set the to-do's day and time, and a chip under the field shows what was understood; without
// them the to-do is for today at 09:00. When an add fails, its text comes back into the field
// (unless something new was typed there meanwhile) with the reason under it.
class QuickAddCard final : public QFrame
{
    Q_OBJECT

public:
    explicit QuickAddCard(PanelEnvironment &environment, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QuickAddCard)

    // The text typed so far.
    [[nodiscard]] QString draft() const;
    // The one-line field, for whoever places the keyboard focus.
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    // Puts `text` into the field in place of the draft (an empty `text` keeps the draft). Nothing
    // is added until the user submits.
    void prefill(const QString &text);
    // Adds the draft as a to-do, on the day and at the time its words name. The field is cleared
    // at once, before the service answers; an empty draft does nothing.
    void submit();
    // Why the last add failed; empty once the user edits the field or a later add succeeds.
    [[nodiscard]] QString error() const;
    // What the chip says was understood in the draft; empty (and the chip hidden) when nothing.
    [[nodiscard]] QString understood() const;

private:
    // What came of the `attempt`-th add, of `title`: nothing when it worked, else the message.
    void finished(quint64 attempt, const QString &title, const std::optional<QString> &failure);
    void showError(const QString &message);
    void showUnderstood(const QString &text);
    static QCoro::Task<> awaitAdd(QPointer<QuickAddCard> card, quint64 attempt, QString title,
        QCoro::Task<std::optional<QString>> adding);

    PanelEnvironment &m_environment;
    QLineEdit *m_field = nullptr;
    QLabel *m_understood = nullptr; // the chip
    QLabel *m_error = nullptr;
    quint64 m_attempts = 0; // adds submitted so far
    quint64 m_failedAttempt = 0; // the add whose failure is shown
};

} // namespace tokala

#pragma once

#include <QFrame>

class QLineEdit;

namespace tokala {

class PanelEnvironment;

// The compact panel's quick add: one line that becomes a to-do for today, a button to the full
// form ("选类型和时间") and a row to the scene store.
class QuickAddCard final : public QFrame
{
    Q_OBJECT

public:
    explicit QuickAddCard(PanelEnvironment &environment, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QuickAddCard)

    // The text typed so far.
    [[nodiscard]] QString draft() const;
    // Adds the draft as a to-do for today. The field is cleared at once, before the service
    // answers; an empty draft does nothing.
    void submit();

private:
    PanelEnvironment &m_environment;
    QLineEdit *m_field = nullptr;
};

} // namespace tokala

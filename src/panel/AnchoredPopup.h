#pragma once

#include <QFrame>

namespace tokala {

// A small card that pops up beside the button that opened it, within the panel's window where it
// fits. A click outside closes it and goes no further, so a click on its button while it is open
// only closes it; so does Escape. It deletes itself once closed.
class AnchoredPopup : public QFrame
{
    Q_OBJECT

public:
    explicit AnchoredPopup(QWidget *parent);
    ~AnchoredPopup() override;
    Q_DISABLE_COPY_MOVE(AnchoredPopup)

    // Shows the popup under `anchor` (over it when there is no room below).
    void showBeside(const QWidget &anchor);

Q_SIGNALS:
    // The popup has closed.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tokala

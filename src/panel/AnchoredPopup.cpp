/*
 * A frameless Qt::Popup frame that sizes itself, takes its position from PopupPlacement::place
 * using the anchor's global rectangle, the owner window and the screen's available area, and
 * closes on the cancel key. It emits dismissed on every hide and is deleted when closed.
 */
#include "panel/AnchoredPopup.h"

#include "panel/ReminderDetail.h"
#include "ui/Brand.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace tokala {

AnchoredPopup::AnchoredPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes the popup is not replayed to the widget beneath it.
    setAttribute(Qt::WA_NoMouseReplay);
}

AnchoredPopup::~AnchoredPopup() = default;

void AnchoredPopup::showBeside(const QWidget &anchor)
{
    // Sizing first, so place gets the popup's final size.
    adjustSize();
    const QRect anchorRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent the window rectangle stays empty.
    const QRect window = owner ? owner->geometry() : QRect();
    // The screen under the anchor's centre, else the primary screen.
    const QScreen *screen = QGuiApplication::screenAt(anchorRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(PopupPlacement::place(
        size(), anchorRect, window, screen ? screen->availableGeometry() : QRect()));
    show();
    activateWindow();
}

void AnchoredPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void AnchoredPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT dismissed();
}

void AnchoredPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Brand::card);
    painter.setPen(QPen(Brand::hairline, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the one-pixel border falls on whole pixels inside the frame.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tokala

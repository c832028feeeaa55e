#include "app/Popover.h"

#include "panel/PanelView.h"
#include "ui/Controls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tokala {
namespace {
// Between the anchor and the popover's edge.
constexpr int anchorGap = 4;

[[nodiscard]] int clampedInto(int start, int length, int low, int high)
{
    // When the popover is longer than the room, its start edge wins.
    return std::max(low, std::min(start, high - length));
}

[[nodiscard]] bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

QPoint popoverTopLeft(
    const QRect &anchor, const QSize &size, const QRect &screen, const QRect &available)
{
    const QPoint centre = anchor.center();
    int x = centre.x() - size.width() / 2;
    const bool below = centre.y() < screen.center().y();
    int y = below ? anchor.bottom() + 1 + anchorGap : anchor.top() - anchorGap - size.height();
    x = clampedInto(x, size.width(), available.left(), available.left() + available.width());
    y = clampedInto(y, size.height(), available.top(), available.top() + available.height());
    return {x, y};
}

Popover::Popover(QWidget *parent)
    : QWidget(parent)
    , m_closesOnDeactivation(onWayland())
{
    const Qt::WindowFlags kind
        = m_closesOnDeactivation ? Qt::Tool | Qt::WindowStaysOnTopHint : Qt::Popup;
    setWindowFlags(kind | Qt::FramelessWindowHint);
    // The click that closes the popover is not handed on to whatever lies under it, so a click
    // on the tray icon closes the popover instead of opening it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedSize(contentSize);

    Controls::fillWithCanvas(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

Popover::~Popover() = default;

void Popover::setContent(const ContentFactory &make)
{
    if (m_content || !make)
        return;
    m_makeContent = make;
}

void Popover::buildContent()
{
    if (m_content || !m_makeContent)
        return;
    std::unique_ptr<QWidget> content = std::exchange(m_makeContent, {})();
    if (!content)
        return;
    m_content = content.release();
    // The compact panel is a little wider than the popover's nominal size; it must not be cut.
    setFixedSize(std::max(contentSize.width(), m_content->minimumWidth()), contentSize.height());
    layout()->addWidget(m_content);
}

bool Popover::isShown() const
{
    return isVisible()
        || (m_closedByClickElsewhere.isValid()
            && m_closedByClickElsewhere.elapsed() < dismissGrace);
}

void Popover::showAt(const QRect &anchor)
{
    buildContent();
    m_closedByClickElsewhere.invalidate();
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        move(popoverTopLeft(
            anchor, frameGeometry().size(), screen->geometry(), screen->availableGeometry()));
    }
    show();
    raise();
    activateWindow();
    focusContent();
}

void Popover::focusContent()
{
    if (!m_content)
        return;
    // Typing as soon as it opens goes to the panel's quick add.
    if (const auto *panel = qobject_cast<const PanelView *>(m_content)) {
        if (QWidget *field = panel->initialFocus()) {
            field->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    const QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return;
    // The first widget inside the panel that takes the keyboard.
    QWidget *target = m_content;
    if (target->focusPolicy() == Qt::NoFocus && !target->focusProxy()) {
        for (QWidget *next = target->nextInFocusChain(); next != target;
             next = next->nextInFocusChain()) {
            if (isAncestorOf(next) && next->isVisibleTo(this) && next->isEnabled()
                && (next->focusPolicy() & Qt::TabFocus) != 0) {
                target = next;
                break;
            }
        }
    }
    target->setFocus(Qt::PopupFocusReason);
}

void Popover::dismiss()
{
    m_dismissing = true;
    hide();
    m_dismissing = false;
    m_closedByClickElsewhere.invalidate();
}

bool Popover::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && m_closesOnDeactivation && isVisible())
        hide();
    return QWidget::event(event);
}

void Popover::hideEvent(QHideEvent *event)
{
    if (!m_dismissing && !event->spontaneous())
        m_closedByClickElsewhere.start();
    QWidget::hideEvent(event);
}

} // namespace tokala

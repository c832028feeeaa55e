#pragma once

#include "util/Stopwatch.h"

#include <QRect>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace tokala {

// Where a popover of `size` goes for an anchor (the tray icon, or the mouse pointer): centred on
// the anchor, below it when the anchor sits in the upper half of `screen`, above it otherwise,
// and moved as little as needed to lie inside `available` (the screen minus its panels).
[[nodiscard]] QPoint popoverTopLeft(
    const QRect &anchor, const QSize &size, const QRect &screen, const QRect &available);

// The panel that hangs from the tray icon: a frameless window that closes as soon as the user
// clicks anywhere else. It is created once and reused, so its content keeps its state between
// openings.
//
// On X11 it is a Qt::Popup, which grabs the pointer and closes on an outside click. Wayland
// compositors do not let a parentless window be a popup, so there it is a frameless tool window
// that closes when it loses the focus.
class Popover final : public QWidget
{
    Q_OBJECT

public:
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;

    static constexpr QSize contentSize {336, 596};
    // A click on the tray icon while the popover is open first closes the popover (it is a click
    // elsewhere) and then arrives as the icon's activation. An activation this soon after such a
    // close counts as the click that closed it.
    static constexpr std::chrono::milliseconds dismissGrace {300};

    explicit Popover(QWidget *parent = nullptr);
    ~Popover() override;
    Q_DISABLE_COPY_MOVE(Popover)

    // The content to build at the first showing (a program that waits in the tray never builds
    // it); later calls do nothing.
    void setContent(const ContentFactory &make);
    // Builds the content now, if it is not built yet.
    void buildContent();
    // The content, once built.
    [[nodiscard]] QWidget *content() const { return m_content; }

    // Open, or closed by a click elsewhere an instant ago.
    [[nodiscard]] bool isShown() const;
    // Opens next to `anchor` (global coordinates) on the screen that holds it and takes the
    // keyboard focus: the signed-in panel's quick-add field.
    void showAt(const QRect &anchor);
    // Closes it on request (the tray icon's click).
    void dismiss();

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Gives the keyboard to the panel's choice (PanelView::initialFocus); for other content, or
    // when the panel has no choice, to the content unless a widget inside already has it.
    void focusContent();

    ContentFactory m_makeContent;
    QWidget *m_content = nullptr;
    bool m_closesOnDeactivation = false;
    bool m_dismissing = false;
    Stopwatch m_closedByClickElsewhere;
};

} // namespace tokala

/*
 * Builds the shared form controls, each styled from the Style and Brand colours in force when it
 * is built, because their names are baked into style sheets and palettes. A control made before a
 * later scheme change therefore keeps its old colours. setShown changes visibility only when the
 * request differs from the widget's explicit state.
 */
#include "ui/Controls.h"

#include "ui/Brand.h"
#include "ui/Style.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace tokala::Controls {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Style::font(Style::TextSize::caption));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Style::secondaryText.name()));
    return label;
}

QToolButton *toggleChip(const QString &text, QWidget *parent)
{
    // The template is built once, and its colours are filled in on each call, so each chip takes
    // the scheme in force when it is made.
    static const QString style = QStringLiteral(
        "QToolButton { background: %1; color: %2; border: none; border-radius: 6px;"
        " padding: 3px 6px; }"
        "QToolButton:checked { background: %3; color: white; }"
        "QToolButton:focus { border: 1px solid %3; }");
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Style::font(Style::TextSize::callout));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(style.arg(
        Style::controlBackground.name(), Style::primaryText.name(), Brand::primary.name()));
    return button;
}

QPushButton *actionButton(const QString &text, bool prominent, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Style::font(Style::TextSize::body));
    // Prominent buttons are white on the primary colour, and the others use the control colours;
    // disabled buttons of either kind show white on Brand::light.
    const QString colours = prominent
        ? QStringLiteral("background: %1; color: white;").arg(Brand::primary.name())
        : QStringLiteral("background: %1; color: %2;")
              .arg(Style::controlBackground.name(), Style::primaryText.name());
    button->setStyleSheet(
        QStringLiteral("QPushButton { %1 border: none; border-radius: 7px; padding: 6px 14px; }"
                       "QPushButton:disabled { background: %2; color: white; }")
            .arg(colours, Brand::light.name()));
    return button;
}

void fillWithCanvas(QWidget *widget)
{
    QPalette canvas = widget->palette();
    canvas.setColor(QPalette::Window, Brand::canvas);
    widget->setPalette(canvas);
    widget->setAutoFillBackground(true);
}

void setShown(QWidget *widget, bool shown)
{
    // A widget counts as hidden on purpose only when it was hidden explicitly and is still hidden.
    const bool hiddenOnPurpose
        = widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden();
    // Shown true undoes only an explicit hide, and shown false hides only a widget not already
    // hidden on purpose. For example, a child never hidden is left alone for true and hidden for
    // false.
    if (shown == hiddenOnPurpose)
        widget->setVisible(shown);
}

} // namespace tokala::Controls

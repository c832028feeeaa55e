#pragma once

#include "store/ReminderViews.h"
#include "ui/Style.h"

#include <QFrame>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

// Small building blocks the panel's views share: labels in the palette's colours, symbols,
// cards and hairlines, and a way to start a task for a view.
namespace tokala::PanelWidgets {

// The colour a group's accent stands for.
[[nodiscard]] QColor colour(Tint tint);

// `colour` with its alpha multiplied by `opacity`.
[[nodiscard]] QColor faded(QColor colour, qreal opacity);

// Sets the colour of a widget's text (its palette's window and button text).
void setTextColour(QWidget *widget, const QColor &colour);

[[nodiscard]] QLabel *textLabel(
    const QString &text, Style::TextSize size, const QColor &colour, QWidget *parent);

// A label showing one symbol at `size` × `size`.
[[nodiscard]] QLabel *symbolLabel(
    QStringView name, int size, const QColor &colour, QWidget *parent);
void setSymbol(QLabel *label, QStringView name, int size, const QColor &colour);
void setSymbol(QAbstractButton *button, QStringView name, int size, const QColor &colour);

// A rounded background: its fill and one-pixel border (none when invalid), the border while the
// widget has the keyboard (as `border` when invalid), and the corners' radius.
struct Rounded final {
    QColor fill;
    QColor border;
    QColor focusBorder;
    qreal radius = 0;
};
// Paints `widget`'s background as `look`, under the widget's own painting. Drawn by the program
// rather than through a style sheet, which keeps the style-sheet machinery out of the panel.
void paintRounded(QWidget *widget, const Rounded &look);
// A field without a frame or background of its own (for one on a rounded background), its text
// inset by `padding`.
void clearBackground(QLineEdit *field, const QMargins &padding);
// Gives a frame the look of a card: white, rounded, with a hairline border.
void styleAsCard(QFrame *frame);
// A one-pixel separator line in the hairline colour.
[[nodiscard]] QFrame *hairline(QWidget *parent);

// A flat button with a symbol only, in `colour`, turning to the primary colour on hover.
[[nodiscard]] QAbstractButton *symbolButton(
    QStringView name, int size, const QColor &colour, QWidget *parent);

// A push button named `name`, read out by its text, in the callout size.
[[nodiscard]] QPushButton *textButton(const QString &text, const QString &name, QWidget *parent);

} // namespace tokala::PanelWidgets

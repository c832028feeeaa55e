#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// The small controls the forms share, in one look. Each is named for screen readers and GUI
// checks by its text.
namespace tokala::Controls {

// A caption above a field: small, in the secondary text colour.
[[nodiscard]] QLabel *caption(const QString &text, QWidget *parent);

// A toggle chip: a checkable button that fills with the brand colour when checked.
[[nodiscard]] QToolButton *toggleChip(const QString &text, QWidget *parent);

// A footer button; the prominent one is filled with the brand colour.
[[nodiscard]] QPushButton *actionButton(const QString &text, bool prominent, QWidget *parent);

// Paints `widget`'s background in the window canvas colour (Brand::canvas).
void fillWithCanvas(QWidget *widget);

// Shows or hides a child widget. A child never hidden on purpose shows with its parent already,
// so it is left alone: every show() polishes the widget and lays it out, even inside a window
// that is not on screen yet.
void setShown(QWidget *widget, bool shown);

} // namespace tokala::Controls

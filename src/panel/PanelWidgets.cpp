/*
 * Builds the panel's shared widgets and colours: text and symbol labels, flat symbol buttons, push
 * buttons, hairlines and rounded backgrounds. RoundedBackground draws each rounded look. It is an
 * event filter owned by the widget it paints: it draws the fill and border when that widget gets a
 * paint event, then lets the widget's own painting run on top. styleAsCard and the quick-add field
 * build on paintRounded. Symbol labels and buttons get their pixmaps from Symbols at the widget's
 * device pixel ratio, so they stay sharp on high-density screens.
 */
#include "panel/PanelWidgets.h"

#include "ui/Brand.h"
#include "ui/FlatButton.h"
#include "ui/Symbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace tokala::PanelWidgets {
namespace {

// Corner radius of every card that styleAsCard makes.
constexpr qreal cardRadius = 12;

// Paints a rounded background under a widget's own painting and its children.
class RoundedBackground final : public QObject
{
public:
    // The widget is the QObject parent, so this filter is deleted along with the widget it paints.
    RoundedBackground(QWidget *widget, Rounded look)
        : QObject(widget)
        , m_widget(widget)
        , m_look(look)
    {
        widget->installEventFilter(this);
    }

protected:
    // Paints first and returns the base result, so the event still reaches the widget's
    // paintEvent, which draws over the background. Events for other objects, or of other types,
    // pass through unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            paint();
        return QObject::eventFilter(watched, event);
    }

private:
    void paint() const
    {
        QPainter painter(m_widget);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF area = QRectF(m_widget->rect());
        // The focus border is used only while the widget has focus and the colour is valid.
        // Otherwise the plain border is used, and it may itself be invalid.
        const QColor border = m_widget->hasFocus() && m_look.focusBorder.isValid()
            ? m_look.focusBorder
            : m_look.border;
        if (border.isValid()) {
            painter.setPen(QPen(border, 1));
            // A one-pixel pen is centred on the path, so a half-pixel inset keeps the stroke
            // inside the widget and on whole pixels: a 100-wide widget is stroked from 0.5 to
            // 99.5.
            area.adjust(0.5, 0.5, -0.5, -0.5);
        } else {
            // With no border, the fill reaches the widget's edges.
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(m_look.fill);
        painter.drawRoundedRect(area, m_look.radius, m_look.radius);
    }

    QWidget *m_widget;
    Rounded m_look;
};

} // namespace

QColor colour(Tint tint)
{
    switch (tint) {
    case Tint::orange:
        return Style::orange;
    case Tint::primary:
        return Brand::primary;
    case Tint::secondaryLabel:
        return Style::secondaryText;
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return Style::secondaryText;
}

QColor faded(QColor colour, qreal opacity)
{
    // Multiplies the alpha rather than replacing it, so an already translucent colour gets fainter
    // still: alpha 0.5 faded by 0.2 gives 0.1.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Sets all three text roles, so labels, buttons and editors all pick up the colour.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel *textLabel(const QString &text, Style::TextSize size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Style::font(size));
    setTextColour(label, colour);
    return label;
}

QLabel *symbolLabel(QStringView name, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The fixed square size matches the pixmap and the content is centred, so the symbol neither
    // stretches nor shifts when the layout gives more room.
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    setSymbol(label, name, size, colour);
    return label;
}

void setSymbol(QLabel *label, QStringView name, int size, const QColor &colour)
{
    label->setPixmap(Symbols::pixmap(name, size, colour, label->devicePixelRatioF()));
}

void setSymbol(QAbstractButton *button, QStringView name, int size, const QColor &colour)
{
    button->setIcon(QIcon(Symbols::pixmap(name, size, colour, button->devicePixelRatioF())));
    button->setIconSize(QSize(size, size));
}

void paintRounded(QWidget *widget, const Rounded &look)
{
    // Each call installs a filter of its own on the widget; the caller keeps nothing.
    new RoundedBackground(widget, look); // owned by the widget
}

void styleAsCard(QFrame *frame)
{
    frame->setFrameShape(QFrame::NoFrame);
    frame->setContentsMargins(1, 1, 1, 1); // the border's
    paintRounded(frame, {.fill = Brand::card, .border = Brand::hairline, .radius = cardRadius});
}

void clearBackground(QLineEdit *field, const QMargins &padding)
{
    field->setFrame(false);
    QPalette palette = field->palette();
    // The transparent base lets the rounded background painted under the field show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setTextMargins(padding);
}

QFrame *hairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Brand::hairline);
    line->setPalette(palette);
    // Without auto-fill the frame would not paint its Window colour, and the one-pixel line would
    // not show.
    line->setAutoFillBackground(true);
    return line;
}

QAbstractButton *symbolButton(QStringView name, int size, const QColor &colour, QWidget *parent)
{
    auto *button = new FlatButton(
        {.hoverFill = faded(Brand::primary, 0.1), .padding = QMargins(4, 4, 5, 5), .radius = 6},
        parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCursor(Qt::PointingHandCursor);
    // Tab focus only: clicking the button leaves keyboard focus where it was, for example in a
    // text field.
    button->setFocusPolicy(Qt::TabFocus);
    setSymbol(button, name, size, colour);
    return button;
}

QPushButton *textButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // The object name lets other code find the button by name.
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(Style::font(Style::TextSize::callout));
    return button;
}

} // namespace tokala::PanelWidgets

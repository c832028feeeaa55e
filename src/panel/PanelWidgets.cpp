#include "panel/PanelWidgets.h"

#include "ui/Brand.h"
#include "ui/Symbols.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tokala::PanelWidgets {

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
    return Style::secondaryText;
}

QColor faded(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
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

void styleAsCard(QFrame *frame)
{
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setProperty("panelCard", true);
    frame->setStyleSheet(QStringLiteral("QFrame[panelCard=\"true\"] { background: %1;"
                                        " border: 1px solid %2; border-radius: 12px; }")
                             .arg(Brand::card.name(), Brand::hairline.name(QColor::HexArgb)));
}

QFrame *hairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(Brand::hairline.name(QColor::HexArgb)));
    return line;
}

QAbstractButton *symbolButton(QStringView name, int size, const QColor &colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 3px;"
                                         " border-radius: 6px; background: transparent; }"
                                         "QToolButton:hover { background: %1; }")
                              .arg(faded(Brand::primary, 0.1).name(QColor::HexArgb)));
    setSymbol(button, name, size, colour);
    return button;
}

QPushButton *textButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(Style::font(Style::TextSize::callout));
    return button;
}

} // namespace tokala::PanelWidgets

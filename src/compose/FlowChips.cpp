/*
 * Shows a list of strings as removable chips in a wrapping flow layout. setItems() throws away
 * every chip and builds a new one per item whenever the list changes. Clicking a chip only emits
 * deleteRequested with its text; the owner removes the item and calls setItems() again. chips()
 * reads the chips back from the layout in layout order.
 */
#include "compose/FlowChips.h"

#include "ui/Brand.h"
#include "ui/FlowLayout.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QToolButton>

namespace tokala {
namespace {

QToolButton *makeChip(const QString &text, QWidget *parent)
{
    // Each chip is a child of the FlowChips widget, and its accessible name and description repeat
    // its text and tooltip.
    auto *chip = new QToolButton(parent);
    chip->setObjectName(QStringLiteral("chip"));
    chip->setText(text);
    chip->setAccessibleName(text);
    chip->setToolTip(QStringLiteral("点击移除"));
    chip->setAccessibleDescription(chip->toolTip());
    chip->setFocusPolicy(Qt::StrongFocus);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(Style::font(Style::TextSize::callout));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The remove mark follows the text.
    chip->setLayoutDirection(Qt::RightToLeft);
    const int size = 12;
    chip->setIcon(Symbols::pixmap(
        u"xmark.circle.fill", size, Style::secondaryText, chip->devicePixelRatioF()));
    chip->setIconSize(QSize(size, size));
    return chip;
}

} // namespace

FlowChips::FlowChips(QWidget *parent)
    : QWidget(parent)
{
    // Passing `this` makes the FlowLayout this widget's layout. Every later layout() call relies
    // on that.
    new FlowLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("QToolButton#chip { border: none; border-radius: 8px;"
                                 " padding: 3px 8px; color: %1; background: %2; }"
                                 "QToolButton#chip:hover, QToolButton#chip:focus {"
                                 " background: %3; }")
                      .arg(Style::primaryText.name(), Style::controlBackground.name(),
                          Brand::hairline.name(QColor::HexArgb)));
}

void FlowChips::setItems(const QStringList &items)
{
    // An equal list keeps the existing chips, and with them the keyboard focus.
    if (items == m_items)
        return;
    m_items = items;
    // The chip that was clicked may be the one asking for this, so the old ones go later.
    for (QToolButton *chip : chips()) {
        // Taking the chip out of the layout keeps it out of chips() and out of the flow. hide()
        // makes it vanish at once, even though deletion waits for the event loop.
        layout()->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    for (const QString &item : std::as_const(m_items)) {
        QToolButton *chip = makeChip(item, this);
        // The item text is captured by value, so the signal carries that text. Duplicate items
        // request the same text.
        connect(chip, &QToolButton::clicked, this, [this, item] { Q_EMIT deleteRequested(item); });
        layout()->addWidget(chip);
    }
    updateGeometry();
}

QList<QToolButton *> FlowChips::chips() const
{
    QList<QToolButton *> result;
    // Only layout items whose widget is a QToolButton are collected.
    for (int index = 0; index < layout()->count(); ++index) {
        if (auto *chip = qobject_cast<QToolButton *>(layout()->itemAt(index)->widget()))
            result.append(chip);
    }
    return result;
}

} // namespace tokala

#include "compose/FlowChips.h"

#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QLayout>
#include <QToolButton>

#include <vector>

namespace tokala {
namespace {

constexpr int chipSpacing = 6;

// Lays its items out left to right and starts a new line where the next one would not fit.
class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    Q_DISABLE_COPY_MOVE(FlowLayout)

    void addItem(QLayoutItem *item) override { m_items.push_back(item); }
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < count() ? m_items.at(size_t(index)) : nullptr;
    }
    [[nodiscard]] QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem *item = m_items.at(size_t(index));
        m_items.erase(m_items.begin() + index);
        return item;
    }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return arrange(QRect(0, 0, width, 0), false);
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    [[nodiscard]] QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }

private:
    // Places the items in `rect` (when `apply`) and returns the height they take.
    int arrange(const QRect &rect, bool apply) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int lineHeight = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += lineHeight + chipSpacing;
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + chipSpacing;
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y() + contentsMargins().bottom();
    }

    std::vector<QLayoutItem *> m_items;
};

QToolButton *makeChip(const QString &text, QWidget *parent)
{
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
    if (items == m_items)
        return;
    m_items = items;
    // The chip that was clicked may be the one asking for this, so the old ones go later.
    for (QToolButton *chip : chips()) {
        layout()->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    for (const QString &item : std::as_const(m_items)) {
        QToolButton *chip = makeChip(item, this);
        connect(chip, &QToolButton::clicked, this, [this, item] { Q_EMIT deleteRequested(item); });
        layout()->addWidget(chip);
    }
    updateGeometry();
}

QList<QToolButton *> FlowChips::chips() const
{
    QList<QToolButton *> result;
    for (int index = 0; index < layout()->count(); ++index) {
        if (auto *chip = qobject_cast<QToolButton *>(layout()->itemAt(index)->widget()))
            result.append(chip);
    }
    return result;
}

} // namespace tokala

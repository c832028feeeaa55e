/*
 * Builds the panel's bar of mode tabs as exclusive checkable buttons in a QButtonGroup, with
 * accessible interfaces that present them as page tabs. Each tab is registered in the group under
 * its mode's integer value, and that id maps both ways. idClicked turns it back into a PanelMode
 * for modeClicked, while tab and setMode look a button up by it. The bar paints its own rounded
 * background behind the tabs.
 */
#include "panel/ModeTabs.h"

#include "ui/AccessibleFactory.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

namespace tokala {
namespace {

constexpr qreal barRadius = 9;

// A tab reads as a page tab, selected while checked; pressing it chooses it.
class ModeTabAccessible final : public QAccessibleWidget
{
public:
    explicit ModeTabAccessible(ModeTab *tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    { }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Selected mirrors the checked state, so a screen reader announces the current tab as
        // selected.
        state.selected = tab()->isChecked();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList {pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Pressing goes through click(), so the group's idClicked fires and modeClicked is emitted
        // just as for a mouse click.
        if (action == pressAction())
            tab()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] ModeTab *tab() const { return static_cast<ModeTab *>(widget()); }
};

// The bar reads as a list of page tabs.
class ModeTabsAccessible final : public QAccessibleWidget
{
public:
    explicit ModeTabsAccessible(ModeTabs *bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    { }
};

} // namespace

ModeTab::ModeTab(PanelMode mode, QWidget *parent)
    : FlatButton({.text = Style::secondaryText,
                     .hoverText = Brand::primary,
                     .checkedFill = Brand::card,
                     .padding = QMargins(5, 6, 6, 6),
                     .radius = 7,
                     .boldWhenChecked = true},
        parent)
    , m_mode(mode)
{
    useAccessibleInterface<ModeTab, ModeTabAccessible>();
    setObjectName(QStringLiteral("mode.") + identifier(mode));
    setText(rawValue(mode));
    setAccessibleName(text());
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Style::font(Style::TextSize::callout));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ModeTabs::ModeTabs(QWidget *parent)
    : QFrame(parent)
    , m_group(new QButtonGroup(this))
{
    useAccessibleInterface<ModeTabs, ModeTabsAccessible>();
    setObjectName(QStringLiteral("modeTabs"));
    setAccessibleName(QStringLiteral("视图"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    // Exclusive, so checking one tab unchecks the one before; setMode relies on this to leave one
    // tab checked.
    m_group->setExclusive(true);
    for (const PanelMode mode : allPanelModes) {
        auto *tab = new ModeTab(mode, this);
        m_group->addButton(tab, int(mode));
        row->addWidget(tab);
    }
    connect(m_group, &QButtonGroup::idClicked, this,
        [this](int id) { Q_EMIT modeClicked(static_cast<PanelMode>(id)); });
}

ModeTab *ModeTabs::tab(PanelMode mode) const
{
    // A mode not in the group yields a null button, which setMode skips.
    return static_cast<ModeTab *>(m_group->button(int(mode)));
}

void ModeTabs::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only the bar's rounded rectangle is painted here; the tabs paint themselves on top of it.
    painter.setBrush(Style::controlBackground);
    painter.drawRoundedRect(QRectF(rect()), barRadius, barRadius);
}

void ModeTabs::setMode(PanelMode mode)
{
    if (ModeTab *chosen = tab(mode))
        chosen->setChecked(true);
}

} // namespace tokala

#include "app/StatusItem.h"

#include "ui/Brand.h"
#include "ui/SymbolIconEngine.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>

#include <iterator>

namespace tokala {
namespace {
// Tray hosts ask for anything from 16 to 64 pixels; each size is drawn from the SVG so that none
// is a blurry scale of another.
constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64};

// Monochrome, like a menu-bar symbol. Panels come light and dark; the brand violet reads on both.
// Each size is drawn when the tray first asks for it.
[[nodiscard]] QIcon bellIcon(QStringView symbol)
{
    return QIcon(new SymbolIconEngine(
        symbol.toString(), Brand::primary, QList<int>(std::begin(iconSizes), std::end(iconSizes))));
}
} // namespace

StatusItem::StatusItem(QObject *parent)
    : QSystemTrayIcon(parent)
{
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger)
            Q_EMIT clicked();
    });
    buildMenu();
    setBadge(badgeFor(0));
    show();
}

void StatusItem::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setAccessibleName(QStringLiteral("嘟卡提醒"));
    m_menu->addAction(QStringLiteral("打开主窗口"), this, &StatusItem::openMainWindowChosen);
    m_menu->addAction(QStringLiteral("新建提醒"), this, &StatusItem::newReminderChosen);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("退出"), this, &StatusItem::quitChosen);
    setContextMenu(m_menu.get());
}

StatusItem::~StatusItem() = default;

void StatusItem::setBadge(const Badge &badge)
{
    if (badge == m_badge)
        return;
    if (badge.symbol != m_badge.symbol)
        setIcon(bellIcon(badge.symbol));
    if (badge.toolTip != m_badge.toolTip)
        setToolTip(badge.toolTip);
    m_badge = badge;
}

QRect StatusItem::anchor() const
{
    const QRect icon = geometry();
    if (!icon.isEmpty())
        return icon;
    return {QCursor::pos(), QSize(1, 1)};
}

} // namespace tokala

/*
 * Builds the store window's composite lines from preview and added-scene records, leaving out any
 * count below two.
 */
#include "scenes/StoreTexts.h"

namespace tokala::StoreTexts {

QString previewLine(const StorePreview &preview)
{
    QString line
        = QStringLiteral("首次提醒：") + preview.firstFireDate.value_or(QStringLiteral("—"));
    // A missing count reads as 0, so the part appears from 2 up; e.g. fireTimes 3 appends 每轮提醒 3
    // 次.
    if (preview.fireTimes.value_or(0) >= 2)
        line += QStringLiteral("\u3000每轮提醒 %1 次").arg(*preview.fireTimes);
    if (preview.count.value_or(0) >= 2)
        line += QStringLiteral("\u3000会创建 %1 条").arg(*preview.count);
    return line;
}

QString mineSub(const StoreInstalled &item)
{
    QString line = item.appName;
    if (item.fireTimes.value_or(0) >= 2)
        line += QStringLiteral(" · 每轮提醒 %1 次").arg(*item.fireTimes);
    // An empty next firing is treated like a missing one.
    if (item.nextFireDate && !item.nextFireDate->isEmpty())
        line += QStringLiteral(" · ") + *item.nextFireDate;
    return line;
}

QString mineHeading(qsizetype count)
{
    return QStringLiteral("我添加的（%1）").arg(count);
}

QString uninstallDetail(const QString &title)
{
    return QStringLiteral("会删掉「%1」这条提醒，之后就不会再提醒你了。").arg(title);
}

} // namespace tokala::StoreTexts

#pragma once

#include "service/StoreRecords.h"

#include <QLatin1StringView>
#include <QString>

// What the scene store window says, in one place: its fixed texts and the lines it builds from
// the service's records.
namespace tokala::StoreTexts {

inline const QString windowTitle = QStringLiteral("Duka Store");
inline const QString loading = QStringLiteral("加载中…");
inline const QString signInFirst = QStringLiteral("请先登录");
inline const QString loadFailed = QStringLiteral("没能加载场景列表，稍后重试");
inline const QString allCategories = QStringLiteral("全部");
inline const QString add = QStringLiteral("添加");
inline const QString added = QStringLiteral("已添加");
inline const QString uninstall = QStringLiteral("卸载");
inline const QString uninstallTooltip
    = QStringLiteral("卸载会删掉这条提醒；改时间到「提醒」列表里点开它");
inline const QString uninstallQuestion = QStringLiteral("卸载这个场景？");
inline const QString cancel = QStringLiteral("取消");
inline const QString back = QStringLiteral("返回");
inline const QString unsupportedKind
    = QStringLiteral("这一项在电脑版还不支持，请到手机小程序里添加");
inline const QString addTime = QStringLiteral("+ 加一次");
inline const QString removeTime = QStringLiteral("删掉这个时间");
inline const QString channelsCaption = QStringLiteral("提醒方式");
inline const QString channelsNote = QStringLiteral("已按你开通的提醒方式勾选，点一下可以取消");
inline const QString install = QStringLiteral("添加到我的提醒");
inline const QString installing = QStringLiteral("添加中…");
inline const QString noChannel = QStringLiteral("选一个提醒方式，一个都不选的话到点了没法通知你。");
inline const QString installFailed = QStringLiteral("添加失败，请稍后重试");
inline const QString required = QStringLiteral("必填");

// "首次提醒：<first fire date or —>", then "　每轮提醒 N 次" when it fires at least twice a cycle
// and "　会创建 N 条" when it creates at least two reminders (the separators are ideographic
// spaces).
[[nodiscard]] QString previewLine(const StorePreview &preview);

// The scene's name, then " · 每轮提醒 N 次" when it fires at least twice a cycle, then " · " and
// the next firing when the service gave one.
[[nodiscard]] QString mineSub(const StoreInstalled &item);

// "我添加的（N）".
[[nodiscard]] QString mineHeading(qsizetype count);

// "会删掉「<title>」这条提醒，之后就不会再提醒你了。"
[[nodiscard]] QString uninstallDetail(const QString &title);

} // namespace tokala::StoreTexts

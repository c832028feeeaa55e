#pragma once

#include <QStringView>

class QMessageBox;
class QWidget;

namespace tokala {

inline constexpr QStringView missingTrayMessage {u"找不到系统托盘"};
inline constexpr QStringView missingTrayDetails {
    u"你的桌面没有显示系统托盘区域，嘟卡提醒的铃铛图标出不来。\n\n"
    u"在桌面设置里打开系统托盘（GNOME 要先启用 AppIndicator 扩展），图标就会出来。\n"
    u"在那之前，再次启动嘟卡提醒就能打开主窗口。"};
inline constexpr QStringView missingTrayButton {u"知道了"};

// Opens the warning that the desktop has no system tray and returns at once; the box deletes
// itself when dismissed.
QMessageBox *openMissingTrayAlert(QWidget *parent = nullptr);

} // namespace tokala

#include "app/MissingTrayCheck.h"

#include "util/Logging.h"

#include <QTimer>

namespace tokala {

MissingTrayCheck::MissingTrayCheck(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{ }

void MissingTrayCheck::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(m_options.delay, this, &MissingTrayCheck::checkNow);
}

bool MissingTrayCheck::checkNow()
{
    if (m_options.trayAvailable())
        return false;
    UserDefaults defaults = m_options.defaults();
    const QString key(warnedKey);
    if (defaults.boolValue(key).value_or(false))
        return false;
    defaults.setBool(key, true);
    qCInfo(lcApp) << "[app] 找不到系统托盘，铃铛图标无法显示";
    m_options.present();
    return true;
}

} // namespace tokala

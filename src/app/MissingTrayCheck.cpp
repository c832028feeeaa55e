/*
 * Drives the tray warning from one single-shot timer. schedule() arms the first look only once.
 * Each look rearms the timer until the patience window runs out, and checkNow() then warns at most
 * once per user.
 */
#include "app/MissingTrayCheck.h"

#include "util/Logging.h"

namespace tokala {

MissingTrayCheck::MissingTrayCheck(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_looks.setSingleShot(true);
    connect(&m_looks, &Timer::timeout, this, &MissingTrayCheck::look);
}

void MissingTrayCheck::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    m_looks.start(m_options.delay);
}

void MissingTrayCheck::look()
{
    if (!m_sinceFirstLook.isValid())
        m_sinceFirstLook.start();
    if (m_options.trayAvailable())
        return;
    // With the defaults, the first look comes at 1.5 s and later looks every 1.5 s. The look at 30
    // s elapsed is no longer under patience, so the final check runs about 31.5 s after
    // schedule().
    if (m_sinceFirstLook.elapsed() < m_options.patience) {
        m_looks.start(m_options.retry);
        return;
    }
    checkNow();
}

bool MissingTrayCheck::checkNow()
{
    if (m_options.trayAvailable())
        return false;
    UserDefaults defaults = m_options.defaults();
    const QString key(warnedKey);
    // A missing setting counts as not yet warned.
    if (defaults.boolValue(key).value_or(false))
        return false;
    defaults.setBool(key, true);
    qCInfo(lcApp) << "找不到系统托盘，铃铛图标无法显示";
    m_options.present();
    return true;
}

} // namespace tokala

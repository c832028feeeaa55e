/*
 * Resolves the service base URL for each request, checking the environment variable first and the
 * stored setting second on every call. It offers the standby base only when neither override
 * exists.
 */
#include "service/AppConfig.h"

#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"

namespace tokala::AppConfig {

QString primaryBase()
{
    return QStringLiteral(TOKALA_PRIMARY_API_BASE);
}

QString standbyBase()
{
    return QStringLiteral(TOKALA_STANDBY_API_BASE);
}

QString platformName()
{
    return SystemInfo::platformName();
}

QString apiBase()
{
    const QString fromEnvironment = qEnvironmentVariable(apiBaseEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const std::optional<QString> fromSettings
        = UserDefaults::standard().stringValue(apiBaseSettingsKey);
    if (fromSettings && !fromSettings->isEmpty())
        return *fromSettings;
    return primaryBase();
}

std::optional<QString> fallbackBase()
{
    // Only presence counts here. With TOKALA_API_BASE set to "", apiBase skips the variable, yet
    // there is still no standby.
    if (qEnvironmentVariableIsSet(apiBaseEnvironmentVariable))
        return std::nullopt;
    if (UserDefaults::standard().stringValue(apiBaseSettingsKey))
        return std::nullopt;
    return standbyBase();
}

} // namespace tokala::AppConfig

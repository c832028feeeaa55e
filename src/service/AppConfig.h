#pragma once

#include <QString>

#include <optional>

// Which service to call. Nothing is kept: each answer is worked out again from the environment
// and the user's settings, so a change counts from the next request on.
namespace tokala::AppConfig {

// The environment variable and the settings key that point the program at another service.
inline constexpr char apiBaseEnvironmentVariable[] = "TOKALA_API_BASE";
inline const QString apiBaseSettingsKey = QStringLiteral("apiBase");

// The built-in service addresses (set when building).
[[nodiscard]] QString primaryBase();
[[nodiscard]] QString standbyBase();

// The platform as the login session names it, e.g. "Debian 12.0".
[[nodiscard]] QString platformName();

// The base URL for the first attempt of every request: TOKALA_API_BASE when set and not empty,
// else the apiBase setting when it is a non-empty string, else the primary base.
[[nodiscard]] QString apiBase();

// The standby base to fail over to, or none when either override is present at all (even
// empty): a developer pointing the program at a test service never falls back to production.
[[nodiscard]] std::optional<QString> fallbackBase();

} // namespace tokala::AppConfig

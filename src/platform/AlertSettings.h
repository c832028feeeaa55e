#pragma once

#include <QString>

// The user's alert settings in the settings store: written by the settings card, read by the
// alerts on every use.
namespace tokala::AlertSettings {

inline const QString enabledKey = QStringLiteral("notifyEnabled"); // default true
inline const QString soundKey = QStringLiteral("notifySound"); // default true
inline const QString panelKey = QStringLiteral("notifyPanel"); // default true
inline const QString panelSecondsKey = QStringLiteral("notifyPanelSeconds");
inline constexpr int defaultPanelSeconds = 20;

} // namespace tokala::AlertSettings

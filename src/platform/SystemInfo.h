#pragma once

#include <QByteArrayView>
#include <QString>

// Facts about the computer the program runs on.
namespace tokala::SystemInfo {

// The distribution's name and version in two numeric components, e.g. "Debian 12.0", read from
// os-release. A name without a version (rolling releases) stands alone.
[[nodiscard]] QString platformName();
[[nodiscard]] QString platformNameFromOsRelease(QByteArrayView osRelease);

// The computer's name as the user sees it: PRETTY_HOSTNAME of /etc/machine-info, else the host
// name, else "Linux".
[[nodiscard]] QString deviceName();
[[nodiscard]] QString deviceNameFrom(QByteArrayView machineInfo, const QString &hostName);

// One value of a shell-style KEY=VALUE file such as os-release or machine-info, unquoted.
[[nodiscard]] QString keyValueFileEntry(QByteArrayView text, QByteArrayView key);

} // namespace tokala::SystemInfo

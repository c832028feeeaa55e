#pragma once

#include <QDir>
#include <QString>

namespace tokala {

// The XDG base directory in `variable`, or the home directory plus `fallback` when it is unset.
// XDG directories must be absolute; a relative one is ignored.
[[nodiscard]] inline QString xdgHome(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QDir::homePath() + fallback;
}

} // namespace tokala

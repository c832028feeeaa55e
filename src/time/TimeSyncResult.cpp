/*
 * Builds the status label by putting a fixed prefix for the source's kind before its name.
 */
#include "time/TimeSyncResult.h"

namespace tokala {

QString TimeSyncSource::statusText() const
{
    const QString prefix
        = m_kind == Kind::ntp ? QStringLiteral("NTP · ") : QStringLiteral("HTTPS 备用 · ");
    return prefix + m_name;
}

} // namespace tokala

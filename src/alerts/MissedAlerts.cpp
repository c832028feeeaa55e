/*
 * Keeps missed alerts in a list sorted by instant, earliest first, with one entry per reminder and
 * at most limit entries. add moves the instant to UTC and drops an alert whose reminder already
 * has an equal or later entry. Otherwise it replaces the older entry, inserts in order and trims
 * from the front. remove and clear emit changed only when something went.
 */
#include "alerts/MissedAlerts.h"

#include <algorithm>

namespace tokala {

MissedAlerts::MissedAlerts(QObject *parent)
    : QObject(parent)
{ }

MissedAlerts::~MissedAlerts() = default;

void MissedAlerts::add(MissedAlert alert)
{
    if (alert.reminderId.isEmpty() || !alert.instant.isValid())
        return;
    alert.instant = alert.instant.toUTC();
    const auto same = std::find_if(m_entries.cbegin(), m_entries.cend(),
        [&](const MissedAlert &entry) { return entry.reminderId == alert.reminderId; });
    if (same != m_entries.cend()) {
        // An equal instant counts as already listed, so nothing is inserted or emitted.
        if (same->instant >= alert.instant)
            return; // already listed, by this alert's other display or a later one
        m_entries.erase(same);
    }
    const auto later = std::find_if(m_entries.cbegin(), m_entries.cend(),
        [&](const MissedAlert &entry) { return entry.instant > alert.instant; });
    // later at the front means every kept entry is newer, e.g. with 50 entries from 09:00 on, an
    // 08:00 alert is dropped, while a 10:00 one goes in and the 09:00 entry is trimmed.
    if (m_entries.size() >= limit && later == m_entries.cbegin())
        return; // older than every entry kept
    m_entries.insert(later, std::move(alert));
    while (m_entries.size() > limit)
        m_entries.removeFirst();
    Q_EMIT added();
    Q_EMIT changed();
}

void MissedAlerts::remove(const QString &reminderId)
{
    if (m_entries.removeIf([&](const MissedAlert &entry) { return entry.reminderId == reminderId; })
        > 0) {
        Q_EMIT changed();
    }
}

void MissedAlerts::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT changed();
}

} // namespace tokala

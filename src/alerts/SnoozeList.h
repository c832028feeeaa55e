#pragma once

#include "alerts/AlertStateFile.h"
#include "service/ReminderRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

namespace tokala {

// One reminder's alert put off by the user ("稍后提醒").
struct SnoozedAlert final {
    QString reminderId;
    // The reminder as it was when put off (SnoozeList::fingerprint): an edit drops the snooze.
    QString fingerprint;
    QDateTime instant; // UTC
    QString title;
    QString body;

    bool operator==(const SnoozedAlert &) const = default;
};

// The alerts put off to a later instant, kept in a file beside the notification queue
// ({"format": 1, "snoozes": [ … ]}) so that every new schedule, and a restart, still has them.
// One per reminder; a later snooze of the same reminder replaces the earlier one.
class SnoozeList final
{
public:
    // A reminder is put off one at a time, and never many at once: a file with more is not ours.
    static constexpr qsizetype limit = 64;

    // Loads the saved snoozes; entries without a reminder id, a fingerprint or a readable instant
    // are skipped, and at most `limit` are read.
    explicit SnoozeList(QString path);

    // What identifies a reminder's content: its title, kind, status, time, advance notice,
    // channels and kind-specific settings. The next due day is left out on purpose: the service
    // moves it on by itself once a recurring reminder has fallen due.
    [[nodiscard]] static QString fingerprint(const Reminder &reminder);

    [[nodiscard]] const QList<SnoozedAlert> &entries() const { return m_entries; }
    [[nodiscard]] const QString &path() const { return m_file.path(); }

    // Adds `alert` in place of that reminder's earlier snooze; the oldest goes beyond `limit`.
    void add(SnoozedAlert alert);
    // An alert of `reminderId` due at `instant` was shown or counted as missed: its snooze, when
    // due by then, is over.
    void settle(const QString &reminderId, const QDateTime &instant);
    // Keeps only the snoozes whose reminder is among `items`, still pending and unchanged since
    // it was put off. A snooze stays until its alert has been settled, even past its instant (the
    // computer may have slept through it), unless it is `lateLimit` or more late at `now`: those
    // are returned, as missed. Written only when that changed anything.
    [[nodiscard]] QList<SnoozedAlert> keepFor(
        const QList<Reminder> &items, const QDateTime &now, std::chrono::milliseconds lateLimit);

private:
    void save() const;

    AlertStateFile m_file;
    QList<SnoozedAlert> m_entries;
};

} // namespace tokala

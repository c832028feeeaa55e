/*
 * Keeps the user's snoozed alerts in a JSON state file, at most one per reminder and at most
 * `limit` in all; the file is read once in the constructor and rewritten after each change. `add`
 * replaces a reminder's earlier snooze, and `settle` drops those whose instant has come. `keepFor`
 * prunes the list against a fresh list of reminders and returns the ones that came too late. A
 * fingerprint of the reminder's fields ties each snooze to the reminder as it was when snoozed.
 */
#include "alerts/SnoozeList.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace tokala {
namespace {

namespace Keys {
const QString reminderId = QStringLiteral("reminderId");
const QString fingerprint = QStringLiteral("fingerprint");
const QString instant = QStringLiteral("instant");
const QString title = QStringLiteral("title");
const QString body = QStringLiteral("body");
} // namespace Keys

QJsonObject toJson(const SnoozedAlert &alert)
{
    return {
        {Keys::reminderId, alert.reminderId},
        {Keys::fingerprint, alert.fingerprint},
        {Keys::instant, alert.instant.toUTC().toString(Qt::ISODateWithMs)},
        {Keys::title, alert.title},
        {Keys::body, alert.body},
    };
}

std::optional<SnoozedAlert> fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QString reminderId = object.value(Keys::reminderId).toString();
    const QString fingerprint = object.value(Keys::fingerprint).toString();
    const QDateTime instant
        = QDateTime::fromString(object.value(Keys::instant).toString(), Qt::ISODateWithMs);
    // An entry lacking a reminder id, a fingerprint or a valid instant is dropped; title and body
    // may be empty.
    if (reminderId.isEmpty() || fingerprint.isEmpty() || !instant.isValid())
        return std::nullopt;
    return SnoozedAlert {
        .reminderId = reminderId,
        .fingerprint = fingerprint,
        .instant = instant.toUTC(),
        .title = object.value(Keys::title).toString(),
        .body = object.value(Keys::body).toString(),
    };
}

} // namespace

SnoozeList::SnoozeList(QString path)
    : m_file(std::move(path), QStringLiteral("snoozes"), QStringLiteral("稍后提醒记录"))
{
    for (const QJsonValue &entry : m_file.load()) {
        // Later entries of the file are ignored once `limit` entries are kept; dropped entries do
        // not count.
        if (m_entries.size() == limit)
            break;
        if (std::optional<SnoozedAlert> alert = fromJson(entry))
            m_entries.append(std::move(*alert));
    }
}

QString SnoozeList::fingerprint(const Reminder &reminder)
{
    // Any change to one of these fields gives a different fingerprint, which makes `keepFor` drop
    // the snooze. A reminder without a type hashes an empty string for it.
    const QJsonObject fields {
        {QStringLiteral("id"), reminder.id},
        {QStringLiteral("title"), reminder.title},
        {QStringLiteral("type"), reminder.type ? rawValue(*reminder.type) : QString()},
        {QStringLiteral("status"), reminder.status},
        {QStringLiteral("time"), reminder.time},
        {QStringLiteral("advanceDays"), reminder.advanceDays},
        {QStringLiteral("notification"), QJsonArray::fromStringList(reminder.notification)},
        {QStringLiteral("config"), reminder.config.toJson()},
    };
    // QJsonObject keeps its keys sorted: the same fields always give the same text.
    const QByteArray text = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    // 64 hex characters of SHA-256.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void SnoozeList::add(SnoozedAlert alert)
{
    // Normalised to UTC so the stored text and later comparisons use one zone.
    alert.instant = alert.instant.toUTC();
    // Removes this reminder's earlier snooze, so each reminder has at most one.
    m_entries.removeIf(
        [&](const SnoozedAlert &entry) { return entry.reminderId == alert.reminderId; });
    m_entries.append(std::move(alert));
    // The entries added longest ago go first: with `limit` + 1 entries, the first one is removed.
    while (m_entries.size() > limit)
        m_entries.removeFirst();
    save();
}

void SnoozeList::settle(const QString &reminderId, const QDateTime &instant)
{
    // Only snoozes due at or before `instant` go, so one set again after the settled alert
    // survives; the file is written only when something was removed.
    if (m_entries.removeIf([&](const SnoozedAlert &entry) {
            return entry.reminderId == reminderId && entry.instant <= instant;
        })
        > 0) {
        save();
    }
}

QList<SnoozedAlert> SnoozeList::keepFor(
    const QList<Reminder> &items, const QDateTime &now, std::chrono::milliseconds lateLimit)
{
    QList<SnoozedAlert> missed;
    const qsizetype removed = m_entries.removeIf([&](const SnoozedAlert &entry) {
        const auto reminder = std::find_if(items.cbegin(), items.cend(),
            [&](const Reminder &item) { return item.id == entry.reminderId; });
        // A reminder that is gone, completed or changed drops its snooze silently, without
        // counting it as missed.
        if (reminder == items.cend() || reminder->status == QStringLiteral("completed")
            || fingerprint(*reminder) != entry.fingerprint)
            return true;
        // `msecsTo(now)` is how late the snooze is. With a 10-minute limit and an instant of
        // 10:00, a `now` of 10:05 keeps the snooze, while 10:15 moves it to `missed`. Future
        // instants give negative values and are kept.
        if (std::chrono::milliseconds(entry.instant.msecsTo(now)) < lateLimit)
            return false;
        missed.append(entry);
        return true;
    });
    if (removed > 0)
        save();
    return missed;
}

void SnoozeList::save() const
{
    QJsonArray entries;
    for (const SnoozedAlert &entry : m_entries)
        entries.append(toJson(entry));
    m_file.save(entries);
}

} // namespace tokala

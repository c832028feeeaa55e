/*
 * Records simulated reminder deliveries. run reads the last run instant from meta and asks
 * firingIn for each active reminder's latest firing within (last run, now]. record then writes one
 * row per occurrence, and INSERT OR IGNORE on the unique fire_key blocks repeats. Channel outcomes
 * come from Accounts::channel for the user, and page reads the log back pageSize rows at a time.
 */
#include "Deliveries.h"

#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "FieldReader.h"
#include "Reminders.h"
#include "Secrets.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>

namespace tokala::devserver {

namespace {

const QString lastRunKey = QStringLiteral("deliveries.last_run");

QString compact(const QJsonValue &value)
{
    // Non-array values go through toObject, so anything but an array or object is written as an
    // empty object.
    return QString::fromUtf8(value.isArray()
            ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QJsonObject readLog(const QSqlQuery &query)
{
    return {
        {QStringLiteral("_id"), query.value(0).toString()},
        {QStringLiteral("reminder_id"), query.value(1).toString()},
        {QStringLiteral("reminder_title"), query.value(2).toString()},
        {QStringLiteral("channels"),
            QJsonDocument::fromJson(query.value(3).toString().toUtf8()).array()},
        {QStringLiteral("results"),
            QJsonDocument::fromJson(query.value(4).toString().toUtf8()).object()},
        {QStringLiteral("all_success"), query.value(5).toBool()},
        {QStringLiteral("sent_at"), query.value(6).toString()},
    };
}

} // namespace

Deliveries::Deliveries(
    Database &database, Accounts &accounts, Reminders &reminders, const Clock &clock)
    : m_database(database)
    , m_accounts(accounts)
    , m_reminders(reminders)
    , m_clock(clock)
{ }

std::optional<Deliveries::Firing> Deliveries::firingIn(
    const StoredReminder &reminder, const QDateTime &since, const QDateTime &until) const
{
    const bool health = reminder.type == QLatin1String("health");
    // Non-health reminders fire at their single time of day; health reminders use each "HH:mm"
    // entry of config.intervals instead.
    QStringList times {reminder.time};
    if (health) {
        times.clear();
        for (const QJsonValue &time : reminder.config.value(QStringLiteral("intervals")).toArray())
            times.append(time.toString());
    }
    // Walks from one firing day to the next until one fires inside the window or after it.
    QDateTime probe = since;
    for (int step = 0; step < 400; ++step) {
        const Due due = dueOf(reminder.type, reminder.config, reminder.advanceDays, reminder.time,
            probe, reminder.doneThrough);
        if (!due.nextFireDate)
            return std::nullopt;
        std::optional<QDateTime> latest;
        for (const QString &time : times) {
            const QDateTime instant = beijing::at(*due.nextFireDate, parseTimeOfDay(time));
            // Only instants after since and at or before until count, and the latest wins. For
            // example, health times 09:00, 11:00 and 15:00 with a window ending at 12:00 give a
            // single firing at 11:00.
            if (instant.isValid() && instant > since && instant <= until)
                latest = std::max(latest.value_or(instant), instant);
        }
        if (latest) {
            // One delivery per occurrence: a notice sent days ahead is not repeated on the day.
            const QString occurrence
                = health ? utcText(*latest) : QStringLiteral("day:") + dayText(*due.day());
            return Firing {*latest, reminder.id + QLatin1Char('@') + occurrence};
        }
        // Moves the probe to midnight after the firing day. Stopping when that passes until, or
        // does not move forward, keeps the loop off the same day.
        const QDateTime next = beijing::at(due.nextFireDate->addDays(1), QTime(0, 0));
        if (next > until || next <= probe)
            return std::nullopt;
        probe = next;
    }
    return std::nullopt;
}

int Deliveries::run()
{
    const QDateTime now = m_clock.now();
    const std::optional<QString> last = m_database.meta(lastRunKey);
    // A missing meta row leaves since invalid, which marks the first run.
    const QDateTime since = last ? parseInstant(*last) : QDateTime();
    // The mark is saved before any reminder is checked, so the next window starts at this now
    // whatever happens below; since >= now after a clock set backwards records nothing.
    m_database.setMeta(lastRunKey, storedInstant(now));
    if (!since.isValid() || since >= now)
        return 0;
    // Caches byId per user, misses included, so each user is read once and reminders of a user
    // byId does not find are skipped.
    QHash<QString, std::optional<UserRecord>> users;
    int recorded = 0;
    for (const StoredReminder &reminder : m_reminders.allActive()) {
        const std::optional<Firing> firing = firingIn(reminder, since, now);
        if (!firing)
            continue;
        if (!users.contains(reminder.userId))
            users.insert(reminder.userId, m_accounts.byId(reminder.userId));
        const std::optional<UserRecord> &user = users[reminder.userId];
        // record returns false for an already used fire_key, so an occurrence met again in a later
        // window is not counted twice.
        if (user
            && record(*user, reminder.id, reminder.title, reminder.notification, now, firing->key))
            ++recorded;
    }
    return recorded;
}

bool Deliveries::record(const UserRecord &user, const QString &reminderId, const QString &title,
    const QStringList &channels, const QDateTime &sentAt, const QString &fireKey)
{
    QJsonObject results;
    // An empty channel list stores all_success as false.
    bool allSuccess = !channels.isEmpty();
    for (const QString &channel : channels) {
        const ChannelOutcome outcome = Accounts::channel(user, channel);
        QJsonObject result {{QStringLiteral("success"), outcome.success}};
        if (!outcome.success)
            result.insert(QStringLiteral("error"), outcome.error);
        results.insert(channel, result);
        allSuccess = allSuccess && outcome.success;
    }
    const QSqlQuery insert = m_database.run(
        QStringLiteral("INSERT OR IGNORE INTO deliveries(id, user_id, reminder_id, fire_key,"
                       " reminder_title, channels, results, all_success, sent_at)"
                       " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {secrets::newId(), user.id, reminderId, fireKey, title,
            compact(QJsonArray::fromStringList(channels)), compact(results), allSuccess,
            utcText(sentAt)});
    // numRowsAffected is 0 when INSERT OR IGNORE skipped a duplicate, so that case reports false.
    return insert.isActive() && insert.numRowsAffected() > 0;
}

Outcome<QJsonObject> Deliveries::page(const QString &userId, const QJsonObject &body)
{
    FieldReader reader(body);
    const qint64 page = reader.integer(QStringLiteral("page"), 1, 1'000'000).value_or(1);
    if (!reader.ok())
        return reader.failure();
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT id, reminder_id, reminder_title, channels, results, all_success,"
                       " sent_at FROM deliveries WHERE user_id = ?"
                       " ORDER BY sent_at DESC, rowid DESC LIMIT ? OFFSET ?"),
        {userId, pageSize + 1, (page - 1) * pageSize});
    if (!query.isActive())
        return internalFailure();
    QJsonArray list;
    while (query.next())
        list.append(readLog(query));
    const bool hasMore = list.size() > pageSize;
    if (hasMore)
        list.removeLast();
    return QJsonObject {
        {QStringLiteral("list"), list},
        {QStringLiteral("hasMore"), hasMore},
        {QStringLiteral("page"), page},
    };
}

} // namespace tokala::devserver

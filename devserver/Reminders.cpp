/*
 * Keeps each user's reminders in the reminders table and answers the reminder-crud actions, with
 * due days worked out by the schedule engine from the clock at request time. Rows are read into
 * StoredReminder through one column list, and config and notification are written back as compact
 * JSON text. A list first renews the cached due_day, due_from and due_until columns of any rows
 * whose cached window no longer holds the current instant, then counts and pages in that order.
 * Every write that changes a schedule or a status sets due_until to 0, so the next list places
 * that row again. Inserts check the account's quota first and run in one transaction.
 */
#include "Reminders.h"

#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "FieldReader.h"
#include "Secrets.h"

#include "schedule/Schedule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace tokala::devserver {

namespace {

constexpr qint64 defaultPageSize = 20;
constexpr qint64 maxPageSize = 200;

// The order here is the order readReminder reads by index (0 is id, 13 is installation_id), so
// adding or moving a column means changing both.
const QString reminderColumns = QStringLiteral(
    "id, user_id, title, type, status, config, advance_days, advance_time, notification,"
    " done_through, created_at, updated_at, app_id, installation_id");

// Compact JSON text, the form in which config objects are stored and later parsed back by
// readReminder.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compact(const QStringList &list)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object or array parses to an empty config or notification list rather
// than failing. A done_through that parseDay does not turn into a valid date leaves doneThrough
// unset.
StoredReminder readReminder(const QSqlQuery &query)
{
    StoredReminder r;
    r.id = query.value(0).toString();
    r.userId = query.value(1).toString();
    r.title = query.value(2).toString();
    r.type = query.value(3).toString();
    r.status = query.value(4).toString();
    r.config = QJsonDocument::fromJson(query.value(5).toString().toUtf8()).object();
    r.advanceDays = query.value(6).toLongLong();
    r.time = query.value(7).toString();
    for (const QJsonValue &name :
        QJsonDocument::fromJson(query.value(8).toString().toUtf8()).array())
        r.notification.append(name.toString());
    const QDate done = parseDay(query.value(9).toString());
    if (done.isValid())
        r.doneThrough = done;
    r.createdAt = query.value(10).toString();
    r.updatedAt = query.value(11).toString();
    r.appId = query.value(12).toString();
    r.installationId = query.value(13).toString();
    return r;
}

// A null QVariant of string type, so an absent day is bound as SQL NULL instead of as empty text.
QVariant nullableDay(std::optional<QDate> day)
{
    return day ? QVariant(dayText(*day)) : QVariant(QMetaType(QMetaType::QString));
}

// The place in the due order of a reminder without a due day: after every day.
constexpr qint64 noDueDay = std::numeric_limits<qint64>::max();

// The filter and the order of a list: pending reminders and all of them by due day (none last),
// then in the order of creation; completed ones the last changed first. The filter reads the
// reminders table and reminder_counts alike.
struct ListView final {
    QString where;
    QString order;
};

// Every where clause has exactly one placeholder, the user id, which list binds first. An empty
// status and "active" both fall through to the last case, which keeps anything not completed.
ListView listView(const QString &status)
{
    const QString byDue = QStringLiteral("ORDER BY due_day, created_at, rowid");
    if (status == QLatin1String("completed"))
        return {QStringLiteral("user_id = ? AND status = 'completed'"),
            QStringLiteral("ORDER BY updated_at DESC, created_at, rowid")};
    if (status == QLatin1String("all"))
        return {QStringLiteral("user_id = ?"), byDue};
    return {QStringLiteral("user_id = ? AND status <> 'completed'"), byDue};
}

} // namespace

// Builds the schedule engine's input from the separate fields and keeps only the two dates the
// rest of the server uses. doneThrough is handed on unchanged.
Due dueOf(const QString &type, const QJsonObject &config, qint64 advanceDays, const QString &time,
    const QDateTime &now, std::optional<QDate> doneThrough)
{
    const DueDays days = dueDays(ScheduleInput {type, config, advanceDays, time}, now, doneThrough);
    return {days.nextDate, days.nextFireDate};
}

Reminders::Reminders(Database &database, Accounts &accounts, const Clock &clock)
    : m_database(database)
    , m_accounts(accounts)
    , m_clock(clock)
{ }

Due Reminders::due(const StoredReminder &reminder) const
{
    return dueAt(reminder, m_clock.now());
}

Due Reminders::dueAt(const StoredReminder &reminder, const QDateTime &now) const
{
    // A completed reminder has no due day at all, so both dates stay empty and placeInDueOrder
    // files it under noDueDay.
    if (reminder.status == QLatin1String("completed"))
        return {};
    return dueOf(reminder.type, reminder.config, reminder.advanceDays, reminder.time, now,
        reminder.doneThrough);
}

QJsonObject Reminders::toJson(const StoredReminder &reminder, const Due &due)
{
    QJsonObject json {
        {QStringLiteral("_id"), reminder.id},
        {QStringLiteral("title"), reminder.title},
        {QStringLiteral("type"), reminder.type},
        {QStringLiteral("status"), reminder.status},
        {QStringLiteral("advance"),
            QJsonObject {{QStringLiteral("time"), reminder.time},
                {QStringLiteral("days"), reminder.advanceDays}}},
        {QStringLiteral("notification"), QJsonArray::fromStringList(reminder.notification)},
        {QStringLiteral("config"), reminder.config},
        {QStringLiteral("created_at"), reminder.createdAt},
        {QStringLiteral("updated_at"), reminder.updatedAt},
    };
    // Absent dates and an empty appId are left out of the object rather than sent as null. userId,
    // installationId and doneThrough are never sent.
    if (due.nextDate)
        json.insert(QStringLiteral("next_date"), dayText(*due.nextDate));
    if (due.nextFireDate)
        json.insert(QStringLiteral("next_fire_date"), dayText(*due.nextFireDate));
    if (!reminder.appId.isEmpty())
        json.insert(QStringLiteral("app_id"), reminder.appId);
    return json;
}

QList<StoredReminder> Reminders::select(
    const QString &where, const QVariantList &values, const QString &tail)
{
    QList<StoredReminder> found;
    // The three texts are substituted in one arg call, and values are bound in the order their
    // placeholders appear in where and then in tail. A failed query is not active, so the result
    // is then an empty list, the same as when nothing matches.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT %1 FROM reminders WHERE %2 %3").arg(reminderColumns, where, tail),
        values);
    while (query.isActive() && query.next())
        found.append(readReminder(query));
    return found;
}

std::optional<StoredReminder> Reminders::find(const QString &userId, const QString &id)
{
    // Matching on user_id as well means that another user's id is reported as not found.
    const QList<StoredReminder> found
        = select(QStringLiteral("user_id = ? AND id = ?"), {userId, id});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<StoredReminder> Reminders::ofUser(const QString &userId)
{
    return select(QStringLiteral("user_id = ?"), {userId});
}

QList<StoredReminder> Reminders::allActive()
{
    // This covers all users; each user's rows come in the default created_at, rowid order.
    return select(QStringLiteral("status = 'active'"), {});
}

Outcome<QJsonObject> Reminders::list(const QString &userId, const QJsonObject &body)
{
    // Paging options are read from body.filter; when it is absent an empty object is read, so
    // every default applies. A problem in the outer body is reported before any filter field is
    // checked.
    FieldReader outer(body);
    FieldReader reader(outer.object(QStringLiteral("filter")).value_or(QJsonObject()));
    if (!outer.ok())
        return outer.failure();
    const qint64 page = reader.integer(QStringLiteral("page"), 1, 1'000'000).value_or(1);
    // The wide accepted range is only for reading. The value is then clamped to 1..maxPageSize, so
    // 0 becomes 1, 500 becomes 200, and an absent size gives defaultPageSize, 20.
    const qint64 pageSize = std::clamp<qint64>(
        reader.integer(QStringLiteral("pageSize"), -1'000'000'000, 1'000'000'000)
            .value_or(defaultPageSize),
        1, maxPageSize);
    const QString status
        = reader.text(QStringLiteral("status"), Presence::optional, 20).value_or(QString());
    if (!reader.ok())
        return reader.failure();
    // An empty status, like "active", lists the pending reminders; any other word is refused.
    if (!status.isEmpty() && status != QLatin1String("active")
        && status != QLatin1String("completed") && status != QLatin1String("all"))
        return badRequest(QStringLiteral("字段 status 只能是 active、completed 或 all"));

    const QDateTime now = m_clock.now();
    // The due_* cache must be current before the ORDER BY due_day below means anything. One
    // instant is used for the refresh and for every returned due date, so the two agree.
    if (!refreshDueOrder(userId, now))
        return internalFailure();
    const ListView view = listView(status);
    // The total comes from reminder_counts under the same filter, bound to the user id alone.
    // COALESCE gives 0 when no row matches.
    const QVariant total = m_database.scalar(
        QStringLiteral("SELECT COALESCE(SUM(total), 0) FROM reminder_counts WHERE %1")
            .arg(view.where),
        {userId});
    if (!total.isValid())
        return internalFailure();
    // With page 3 and pageSize 20 the offset is 40, and hasMore is then 60 < total: true for 61
    // reminders, false for 60. Values bind as userId, LIMIT, OFFSET to match the placeholders.
    const qint64 first = (page - 1) * pageSize;
    QJsonArray list;
    for (const StoredReminder &reminder : select(view.where, {userId, pageSize, first},
             view.order + QStringLiteral(" LIMIT ? OFFSET ?")))
        list.append(toJson(reminder, dueAt(reminder, now)));
    return QJsonObject {
        {QStringLiteral("list"), list},
        {QStringLiteral("hasMore"), first + pageSize < total.toLongLong()},
        {QStringLiteral("total"), total.toLongLong()},
        {QStringLiteral("page"), page},
        {QStringLiteral("pageSize"), pageSize},
    };
}

// A row's cached place holds from due_from up to due_until. It goes stale once due_until is at or
// before now, or when due_from lies after now (the clock went back); a NULL due_until only goes
// stale the second way. The empty tail drops the default ORDER BY. All renewals share one
// transaction, and the first failure returns false without committing.
bool Reminders::refreshDueOrder(const QString &userId, const QDateTime &now)
{
    const qint64 at = now.toMSecsSinceEpoch();
    const QList<StoredReminder> stale = select(
        QStringLiteral("user_id = ? AND (due_until <= ? OR due_from > ?)"), {userId, at, at}, {});
    if (stale.isEmpty())
        return true;
    Transaction transaction(m_database);
    for (const StoredReminder &reminder : stale) {
        if (!placeInDueOrder(reminder, now))
            return false;
    }
    return transaction.commit();
}

bool Reminders::placeInDueOrder(const StoredReminder &reminder, const QDateTime &now)
{
    // The day a list sorts by is the next occurrence: there is no firing day without one.
    const std::optional<QDate> day = dueAt(reminder, now).day();
    // Stays empty for completed reminders, whose due_until is then stored as NULL.
    std::optional<QDateTime> until;
    if (reminder.status != QLatin1String("completed"))
        until = nextDateChangesAt(
            ScheduleInput {reminder.type, reminder.config, reminder.advanceDays, reminder.time},
            now, reminder.doneThrough);
    // due_day is a Julian day number, so it orders numerically, and noDueDay sorts after every
    // real day. due_from is now, and due_until is the instant the next date changes, bound as a
    // typed NULL when there is none.
    return m_database
        .run(QStringLiteral("UPDATE reminders SET due_day = ?, due_from = ?, due_until = ?"
                            " WHERE id = ?"),
            {day ? day->toJulianDay() : noDueDay, now.toMSecsSinceEpoch(),
                until ? QVariant(until->toMSecsSinceEpoch())
                      : QVariant(QMetaType(QMetaType::LongLong)),
                reminder.id})
        .isActive();
}

std::optional<Failure> Reminders::checkQuota(const QString &userId, qint64 adding)
{
    // A user who cannot be found is an internal failure, not a quota refusal.
    const std::optional<UserRecord> user = m_accounts.byId(userId);
    if (!user)
        return internalFailure();
    const qint64 quota = Accounts::growth(*user).quota;
    // At or above unlimitedQuota, no counting is done.
    if (quota >= Accounts::unlimitedQuota)
        return std::nullopt;
    const qint64 active = m_database
                              .scalar(QStringLiteral("SELECT COUNT(*) FROM reminders"
                                                     " WHERE user_id = ? AND status = 'active'"),
                                  {userId})
                              .toLongLong();
    // Only active reminders count. With quota 10 and 9 active, adding 1 passes (10 ≤ 10), while
    // adding 2 is refused with the forbidden code and a message naming the limit.
    if (active + adding <= quota)
        return std::nullopt;
    return Failure {codes::forbidden,
        QStringLiteral("同时进行的提醒最多 %1 条，已经到上限了。去小程序升级等级或开通会员吧")
            .arg(quota)};
}

Outcome<QStringList> Reminders::insert(
    const QString &userId, const QList<ReminderDraft> &drafts, const QString &appId)
{
    // The whole batch is checked before any write, so a scene that would overflow the quota stores
    // none of its reminders.
    if (std::optional<Failure> full = checkQuota(userId, drafts.size()))
        return *full;
    Transaction transaction(m_database);
    QStringList ids;
    // One timestamp serves the whole batch, so created_at and updated_at are equal on every row of
    // it.
    const QString now = storedInstant(m_clock.now());
    for (const ReminderDraft &draft : drafts) {
        const QString id = secrets::newId();
        // With an appId, the first reminder's installation_id is its own new id and each later one
        // reuses it: drafts with ids a, b, c all get installation a. Without an appId, app_id and
        // installation_id are both NULL.
        const QVariant installation = appId.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                      : QVariant(ids.isEmpty() ? id : ids.first());
        const QSqlQuery insert = m_database.run(
            QStringLiteral("INSERT INTO reminders(id, user_id, title, type, status, config,"
                           " advance_days, advance_time, notification, created_at, updated_at,"
                           " app_id, installation_id)"
                           " VALUES(?, ?, ?, ?, 'active', ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, userId, draft.title, draft.type, compact(draft.config), draft.advanceDays,
                draft.time, compact(draft.notification), now, now,
                appId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(appId),
                installation});
        // Returning here leaves the transaction uncommitted.
        if (!insert.isActive())
            return internalFailure();
        ids.append(id);
    }
    if (!transaction.commit())
        return internalFailure();
    return ids;
}

Outcome<QJsonObject> Reminders::create(const QString &userId, const QJsonObject &body)
{
    Outcome<ReminderDraft> draft = reminderInput::draft(body.value(QStringLiteral("data")));
    if (!draft)
        return draft.failure();
    // No appId is passed, so the reminder has no installation, and the quota check covers this
    // single draft.
    Outcome<QStringList> ids = insert(userId, {*draft});
    if (!ids)
        return ids.failure();
    return QJsonObject {
        {QStringLiteral("_id"), ids->first()},
        {QStringLiteral("title_sanitized"), draft->titleSanitized},
    };
}

Outcome<QJsonObject> Reminders::update(const QString &userId, const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QString> id = reader.text(QStringLiteral("id"), Presence::required, 64);
    if (!reader.ok())
        return reader.failure();
    // The lookup is scoped to the user, so the id of someone else's reminder answers not found.
    // The stored type is passed to the patch check because an update has no way to change the
    // kind.
    const std::optional<StoredReminder> reminder = find(userId, *id);
    if (!reminder)
        return Failure {codes::notFound, QStringLiteral("提醒不存在")};
    Outcome<ReminderPatch> patch
        = reminderInput::patch(body.value(QStringLiteral("data")), reminder->type);
    if (!patch)
        return patch.failure();
    return applyPatch(*reminder, *patch);
}

Outcome<QJsonObject> Reminders::applyPatch(
    const StoredReminder &reminder, const ReminderPatch &patch)
{
    // Starts from the stored row so that absent patch fields keep their values; type and ids never
    // change here.
    StoredReminder next = reminder;
    next.title = patch.title.value_or(reminder.title);
    next.advanceDays = patch.advanceDays.value_or(reminder.advanceDays);
    next.time = patch.time.value_or(reminder.time);
    next.notification = patch.notification.value_or(reminder.notification);
    if (patch.config) {
        next.config = *patch.config;
        next.doneThrough.reset(); // a new schedule starts afresh
    }
    if (patch.status == QLatin1String("active")) {
        // Quota is checked only when a completed reminder becomes active again; sending active for
        // an already active one costs nothing.
        if (reminder.status != QLatin1String("active")) {
            if (std::optional<Failure> full = checkQuota(reminder.userId, 1))
                return *full;
        }
        next.status = QStringLiteral("active");
    } else if (patch.status == QLatin1String("completed")) {
        // Non-recurring kinds end here. Recurring ones stay active and record the current
        // occurrence as done. That day is computed from next, so a config sent in the same patch
        // is used. When there is no due day, nothing changes.
        if (!kinds::isRecurring(reminder.type)) {
            next.status = QStringLiteral("completed");
        } else if (const std::optional<QDate> current = due(next).day()) {
            next.doneThrough = current; // on to the following occurrence
        }
    }
    // due_until = 0 makes the row stale for the next list, which then files it again. The user_id
    // condition limits the write to the owner's row.
    const QSqlQuery update = m_database.run(
        QStringLiteral("UPDATE reminders SET title = ?, config = ?, advance_days = ?,"
                       " advance_time = ?, notification = ?, status = ?, done_through = ?,"
                       " updated_at = ?, due_until = 0 WHERE id = ? AND user_id = ?"),
        {next.title, compact(next.config), next.advanceDays, next.time, compact(next.notification),
            next.status, nullableDay(next.doneThrough), storedInstant(m_clock.now()), reminder.id,
            reminder.userId});
    if (!update.isActive())
        return internalFailure();
    return QJsonObject {
        {QStringLiteral("_id"), reminder.id},
        {QStringLiteral("title_sanitized"), patch.titleSanitized},
    };
}

Outcome<QJsonObject> Reminders::remove(const QString &userId, const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QString> id = reader.text(QStringLiteral("id"), Presence::required, 64);
    if (!reader.ok())
        return reader.failure();
    const QSqlQuery removal = m_database.run(
        QStringLiteral("DELETE FROM reminders WHERE id = ? AND user_id = ?"), {*id, userId});
    if (!removal.isActive())
        return internalFailure();
    // Zero rows means that no reminder with that id belongs to this user.
    if (removal.numRowsAffected() == 0)
        return Failure {codes::notFound, QStringLiteral("提醒不存在")};
    return QJsonObject {{QStringLiteral("_id"), *id}};
}

int Reminders::removeInstallation(const QString &userId, const QString &installationId)
{
    const QSqlQuery removal = m_database.run(
        QStringLiteral("DELETE FROM reminders WHERE installation_id = ? AND user_id = ?"),
        {installationId, userId});
    // A failed delete and an installation with no reminders both give 0.
    return removal.isActive() ? removal.numRowsAffected() : 0;
}

// Goes by id alone, with no user check, and the result of the write is not looked at. due_until =
// 0 has the row placed again at the next list.
void Reminders::setState(const QString &id, const QString &status, std::optional<QDate> doneThrough)
{
    m_database.run(
        QStringLiteral("UPDATE reminders SET status = ?, done_through = ?, updated_at = ?,"
                       " due_until = 0 WHERE id = ?"),
        {status, nullableDay(doneThrough), storedInstant(m_clock.now()), id});
}

Outcome<QJsonObject> Reminders::stats(const QString &userId)
{
    // A comparison yields 0 or 1, so SUM counts the matches. COALESCE turns the NULL sum of a user
    // with no reminders into 0.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(status = 'active'), 0),"
                       " COALESCE(SUM(status = 'completed'), 0) FROM reminders WHERE user_id = ?"),
        {userId});
    if (!query.isActive() || !query.next())
        return internalFailure();
    return QJsonObject {
        {QStringLiteral("total"), query.value(0).toLongLong()},
        {QStringLiteral("active"), query.value(1).toLongLong()},
        {QStringLiteral("completed"), query.value(2).toLongLong()},
    };
}

QJsonObject Reminders::holidays() const
{
    // The year is taken on the Beijing calendar, and the list holds that year's entries followed
    // by the next year's.
    const int year = beijing::dateOf(m_clock.now()).year();
    QJsonArray list;
    for (const int y : {year, year + 1}) {
        for (const HolidayEntry &entry : holidayCalendar(y)) {
            list.append(QJsonObject {
                {QStringLiteral("date"), dayText(entry.date)},
                {QStringLiteral("name"), entry.name},
                {QStringLiteral("type"), entry.type},
            });
        }
    }
    return {{QStringLiteral("list"), list}};
}

} // namespace tokala::devserver

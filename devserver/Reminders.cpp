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

namespace tokala::devserver {

namespace {

constexpr qint64 defaultPageSize = 20;
constexpr qint64 maxPageSize = 200;

const QString reminderColumns = QStringLiteral(
    "id, user_id, title, type, status, config, advance_days, advance_time, notification,"
    " done_through, created_at, updated_at, app_id, installation_id");

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compact(const QStringList &list)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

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

QVariant nullableDay(std::optional<QDate> day)
{
    return day ? QVariant(dayText(*day)) : QVariant(QMetaType(QMetaType::QString));
}

// Sort key of the active list: due day first (none last), then the order of creation.
bool dueBefore(const std::pair<StoredReminder, Due> &a, const std::pair<StoredReminder, Due> &b)
{
    const std::optional<QDate> da = a.second.day();
    const std::optional<QDate> db = b.second.day();
    if (da != db) {
        if (!da || !db)
            return da.has_value();
        return *da < *db;
    }
    return a.first.createdAt < b.first.createdAt;
}

} // namespace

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
    if (reminder.status == QLatin1String("completed"))
        return {};
    return dueOf(reminder.type, reminder.config, reminder.advanceDays, reminder.time, m_clock.now(),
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
    if (due.nextDate)
        json.insert(QStringLiteral("next_date"), dayText(*due.nextDate));
    if (due.nextFireDate)
        json.insert(QStringLiteral("next_fire_date"), dayText(*due.nextFireDate));
    if (!reminder.appId.isEmpty())
        json.insert(QStringLiteral("app_id"), reminder.appId);
    return json;
}

QList<StoredReminder> Reminders::select(const QString &where, const QVariantList &values)
{
    QList<StoredReminder> found;
    // `where` is a fixed condition written in this file; the values are bound.
    QSqlQuery query = m_database.run(
        QStringLiteral("SELECT %1 FROM reminders WHERE %2 ORDER BY created_at, rowid")
            .arg(reminderColumns, where),
        values);
    while (query.isActive() && query.next())
        found.append(readReminder(query));
    return found;
}

std::optional<StoredReminder> Reminders::find(const QString &userId, const QString &id)
{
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
    return select(QStringLiteral("status = 'active'"), {});
}

Outcome<QJsonObject> Reminders::list(const QString &userId, const QJsonObject &body)
{
    FieldReader outer(body);
    FieldReader reader(outer.object(QStringLiteral("filter")).value_or(QJsonObject()));
    if (!outer.ok())
        return outer.failure();
    const qint64 page = reader.integer(QStringLiteral("page"), 1, 1'000'000).value_or(1);
    const qint64 pageSize = std::clamp<qint64>(
        reader.integer(QStringLiteral("pageSize"), -1'000'000'000, 1'000'000'000)
            .value_or(defaultPageSize),
        1, maxPageSize);
    const QString status
        = reader.text(QStringLiteral("status"), Presence::optional, 20).value_or(QString());
    if (!reader.ok())
        return reader.failure();
    if (!status.isEmpty() && status != QLatin1String("active")
        && status != QLatin1String("completed") && status != QLatin1String("all"))
        return badRequest(QStringLiteral("字段 status 只能是 active、completed 或 all"));

    QList<std::pair<StoredReminder, Due>> rows;
    for (StoredReminder &reminder : ofUser(userId)) {
        const bool completed = reminder.status == QLatin1String("completed");
        const bool wanted = status == QLatin1String("all")
            || (status == QLatin1String("completed") ? completed : !completed);
        if (wanted) {
            const Due when = due(reminder);
            rows.append({std::move(reminder), when});
        }
    }
    if (status == QLatin1String("completed")) {
        std::stable_sort(rows.begin(), rows.end(),
            [](const auto &a, const auto &b) { return a.first.updatedAt > b.first.updatedAt; });
    } else {
        std::stable_sort(rows.begin(), rows.end(), dueBefore);
    }
    QJsonArray list;
    const qint64 first = (page - 1) * pageSize;
    for (qint64 i = first; i < std::min<qint64>(rows.size(), first + pageSize); ++i)
        list.append(toJson(rows[i].first, rows[i].second));
    return QJsonObject {
        {QStringLiteral("list"), list},
        {QStringLiteral("hasMore"), first + pageSize < rows.size()},
        {QStringLiteral("total"), qint64(rows.size())},
        {QStringLiteral("page"), page},
        {QStringLiteral("pageSize"), pageSize},
    };
}

std::optional<Failure> Reminders::checkQuota(const QString &userId, qint64 adding)
{
    const std::optional<UserRecord> user = m_accounts.byId(userId);
    if (!user)
        return internalFailure();
    const qint64 quota = Accounts::growth(*user).quota;
    if (quota >= Accounts::unlimitedQuota)
        return std::nullopt;
    const qint64 active = m_database
                              .scalar(QStringLiteral("SELECT COUNT(*) FROM reminders"
                                                     " WHERE user_id = ? AND status = 'active'"),
                                  {userId})
                              .toLongLong();
    if (active + adding <= quota)
        return std::nullopt;
    return Failure {codes::forbidden,
        QStringLiteral("同时进行的提醒最多 %1 条，已经到上限了。去小程序升级等级或开通会员吧")
            .arg(quota)};
}

Outcome<QStringList> Reminders::insert(
    const QString &userId, const QList<ReminderDraft> &drafts, const QString &appId)
{
    if (std::optional<Failure> full = checkQuota(userId, drafts.size()))
        return *full;
    Transaction transaction(m_database);
    QStringList ids;
    const QString now = storedInstant(m_clock.now());
    for (const ReminderDraft &draft : drafts) {
        const QString id = secrets::newId();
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
        if (reminder.status != QLatin1String("active")) {
            if (std::optional<Failure> full = checkQuota(reminder.userId, 1))
                return *full;
        }
        next.status = QStringLiteral("active");
    } else if (patch.status == QLatin1String("completed")) {
        if (!kinds::isRecurring(reminder.type)) {
            next.status = QStringLiteral("completed");
        } else if (const std::optional<QDate> current = due(next).day()) {
            next.doneThrough = current; // on to the following occurrence
        }
    }
    const QSqlQuery update = m_database.run(
        QStringLiteral("UPDATE reminders SET title = ?, config = ?, advance_days = ?,"
                       " advance_time = ?, notification = ?, status = ?, done_through = ?,"
                       " updated_at = ? WHERE id = ? AND user_id = ?"),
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
    if (removal.numRowsAffected() == 0)
        return Failure {codes::notFound, QStringLiteral("提醒不存在")};
    return QJsonObject {{QStringLiteral("_id"), *id}};
}

int Reminders::removeInstallation(const QString &userId, const QString &installationId)
{
    const QSqlQuery removal = m_database.run(
        QStringLiteral("DELETE FROM reminders WHERE installation_id = ? AND user_id = ?"),
        {installationId, userId});
    return removal.isActive() ? removal.numRowsAffected() : 0;
}

void Reminders::setState(const QString &id, const QString &status, std::optional<QDate> doneThrough)
{
    m_database.run(
        QStringLiteral("UPDATE reminders SET status = ?, done_through = ?, updated_at = ?"
                       " WHERE id = ?"),
        {status, nullableDay(doneThrough), storedInstant(m_clock.now()), id});
}

Outcome<QJsonObject> Reminders::stats(const QString &userId)
{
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

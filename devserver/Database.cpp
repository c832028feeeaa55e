/*
 * Owns one named Qt SQLite connection. open registers and opens it, migrate brings the schema to
 * version 2 inside one transaction, and run, scalar and the meta helpers all execute on it with
 * bound values. Failures are logged and surface as inactive queries, invalid variants or error
 * text. Transaction pairs begin with commit, or rolls back when it leaves scope.
 */
#include "Database.h"

#include "Secrets.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>

namespace tokala::devserver {

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "tokala.devserver.db")

constexpr int schemaVersion = 2;

// Version 1: the tables of a new data file.
const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id TEXT PRIMARY KEY, account TEXT NOT NULL UNIQUE, register_time TEXT NOT NULL,"
    " mp_openid TEXT NOT NULL DEFAULT '', mp_follow_status TEXT NOT NULL DEFAULT '',"
    " email TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '',"
    " is_member INTEGER NOT NULL DEFAULT 0, points INTEGER NOT NULL DEFAULT 0,"
    " streak INTEGER NOT NULL DEFAULT 0, last_checkin TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS tokens ("
    " id TEXT PRIMARY KEY, hash TEXT NOT NULL UNIQUE,"
    " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " device TEXT NOT NULL, platform TEXT NOT NULL, created_at TEXT NOT NULL,"
    " last_used_at TEXT NOT NULL, revoked_at TEXT)",
    "CREATE TABLE IF NOT EXISTS reminders ("
    " id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " title TEXT NOT NULL, type TEXT NOT NULL, status TEXT NOT NULL, config TEXT NOT NULL,"
    " advance_days INTEGER NOT NULL, advance_time TEXT NOT NULL, notification TEXT NOT NULL,"
    " done_through TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
    " app_id TEXT, installation_id TEXT)",
    "CREATE INDEX IF NOT EXISTS reminders_by_user ON reminders(user_id)",
    "CREATE TABLE IF NOT EXISTS deliveries ("
    " id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " reminder_id TEXT, fire_key TEXT UNIQUE, reminder_title TEXT NOT NULL,"
    " channels TEXT NOT NULL, results TEXT NOT NULL, all_success INTEGER NOT NULL,"
    " sent_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS deliveries_by_user ON deliveries(user_id, sent_at)",
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

// Version 2: the reminder lists are read a page at a time, in SQL.
// - A reminder keeps its place in the due order, the Julian day it next falls due (`due_day`),
//   and the span of time in which that place holds: from `due_from` up to `due_until`
//   (milliseconds since the epoch; NULL: for good). Reading a list first places again the
//   reminders whose span does not cover the time of reading; the defaults cover no time, so new,
//   changed and upgraded reminders are placed by the next list.
// - reminder_counts keeps how many reminders each user has in each status, for the lists' totals.
const char *const version2[] = {
    "ALTER TABLE reminders ADD COLUMN due_day INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE reminders ADD COLUMN due_from INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE reminders ADD COLUMN due_until INTEGER DEFAULT 0",
    "CREATE INDEX reminders_by_due ON reminders(user_id, due_day, created_at)",
    "CREATE INDEX reminders_pending_by_due ON reminders(user_id, due_day, created_at)"
    " WHERE status <> 'completed'",
    "CREATE INDEX reminders_completed_by_update ON reminders(user_id, updated_at DESC, created_at)"
    " WHERE status = 'completed'",
    "CREATE INDEX reminders_by_due_until ON reminders(user_id, due_until)",
    "CREATE INDEX reminders_by_due_from ON reminders(user_id, due_from)",
    "CREATE TABLE reminder_counts ("
    " user_id TEXT NOT NULL, status TEXT NOT NULL, total INTEGER NOT NULL,"
    " PRIMARY KEY (user_id, status)) WITHOUT ROWID",
    "INSERT INTO reminder_counts SELECT user_id, status, COUNT(*) FROM reminders"
    " GROUP BY user_id, status",
    "CREATE TRIGGER reminders_counted AFTER INSERT ON reminders BEGIN"
    " INSERT INTO reminder_counts VALUES (new.user_id, new.status, 1)"
    " ON CONFLICT (user_id, status) DO UPDATE SET total = total + 1; END",
    "CREATE TRIGGER reminders_uncounted AFTER DELETE ON reminders BEGIN"
    " UPDATE reminder_counts SET total = total - 1"
    " WHERE user_id = old.user_id AND status = old.status; END",
    "CREATE TRIGGER reminders_recounted AFTER UPDATE OF user_id, status ON reminders BEGIN"
    " UPDATE reminder_counts SET total = total - 1"
    " WHERE user_id = old.user_id AND status = old.status;"
    " INSERT INTO reminder_counts VALUES (new.user_id, new.status, 1)"
    " ON CONFLICT (user_id, status) DO UPDATE SET total = total + 1; END",
};

} // namespace

Database::~Database()
{
    // An empty name means open never registered a connection, so there is nothing to close or
    // remove.
    if (m_connectionName.isEmpty())
        return;
    connection().close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

std::optional<QString> Database::open(const QString &path)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return QStringLiteral("the Qt SQLite driver is not installed (libqt6sql6-sqlite)");
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath()))
        return QStringLiteral("cannot create the folder %1").arg(file.absolutePath());
    // Qt keeps connections in a process-wide registry by name; the random suffix keeps two
    // Database objects from sharing or replacing each other's connection.
    m_connectionName = QStringLiteral("tokala-devserver-") + secrets::newId();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(file.absoluteFilePath());
    // Waits up to 5000 ms for another writer's lock before a statement fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text());
    if (!migrate())
        return QStringLiteral("cannot set up the tables in %1").arg(path);
    return std::nullopt;
}

bool Database::migrate()
{
    run(QStringLiteral("PRAGMA foreign_keys = ON"));
    run(QStringLiteral("PRAGMA journal_mode = WAL"));
    // A new, empty file reports 0, so it gets both the version 1 tables and every version 2 step.
    const int version = scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > schemaVersion) {
        qCWarning(lcDatabase, "the data file was written by a newer server (schema %d)", version);
        return false;
    }
    Transaction transaction(*this);
    // Returning here leaves the Transaction uncommitted, and its destructor rolls back every
    // statement already run.
    if (!runAll(schema) || (version < 2 && !runAll(version2)))
        return false;
    // The version is written inside the same transaction, so a failed commit keeps the old number
    // and the upgrade runs again on the next open.
    return run(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)).isActive()
        && transaction.commit();
}

bool Database::runAll(std::span<const char *const> statements)
{
    for (const char *statement : statements) {
        // Stops at the first failing statement; the statements are ASCII literals, so Latin-1
        // conversion keeps them intact.
        if (!run(QString::fromLatin1(statement)).isActive())
            return false;
    }
    return true;
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(connection());
    // A statement that fails to prepare is returned unexecuted, so callers see the same inactive
    // query as for a failed exec.
    if (!query.prepare(sql)) {
        qCWarning(
            lcDatabase, "cannot prepare a statement: %s", qPrintable(query.lastError().text()));
        return query;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qCWarning(lcDatabase, "a statement failed: %s", qPrintable(query.lastError().text()));
    return query;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = run(sql, values);
    // An inactive query and a query with no rows both give an invalid QVariant.
    return query.isActive() && query.next() ? query.value(0) : QVariant();
}

bool Database::begin()
{
    return connection().transaction();
}

bool Database::commit()
{
    return connection().commit();
}

void Database::rollback()
{
    connection().rollback();
}

std::optional<QString> Database::meta(const QString &key)
{
    const QVariant value = scalar(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    // The value column is NOT NULL, so an invalid variant means the key is absent or the query
    // failed.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void Database::setMeta(const QString &key, const QString &value)
{
    // Upsert: inserts the key or overwrites its value, keeping one row per key.
    run(QStringLiteral("INSERT INTO meta(key, value) VALUES(?, ?)"
                       " ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
        {key, value});
}

} // namespace tokala::devserver

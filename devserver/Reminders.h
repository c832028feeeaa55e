#pragma once

#include "Outcome.h"
#include "ReminderInput.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace tokala::devserver {

class Accounts;
class Clock;
class Database;

// One reminder as stored.
struct StoredReminder final {
    QString id;
    QString userId;
    QString title;
    QString type;
    QString status; // "active" or "completed"
    QJsonObject config;
    qint64 advanceDays = 0;
    QString time = QStringLiteral("09:00");
    QStringList notification;
    std::optional<QDate> doneThrough; // last occurrence the user completed (recurring kinds)
    QString createdAt;
    QString updatedAt;
    QString appId; // the scene it was installed from, if any
    QString installationId;
};

// When a reminder falls due, as the schedule engine computes it.
struct Due final {
    std::optional<QDate> nextDate; // the next occurrence
    std::optional<QDate> nextFireDate; // the day it fires (advance days before the occurrence)

    // The day the client shows: the occurrence, else the firing day.
    [[nodiscard]] std::optional<QDate> day() const { return nextDate ? nextDate : nextFireDate; }
};

[[nodiscard]] Due dueOf(const QString &type, const QJsonObject &config, qint64 advanceDays,
    const QString &time, const QDateTime &now, std::optional<QDate> doneThrough = {});

// The users' reminders: storage, the `reminder-crud` actions, and due days computed at request
// time by the schedule engine.
class Reminders final
{
public:
    Reminders(Database &database, Accounts &accounts, const Clock &clock);
    Q_DISABLE_COPY_MOVE(Reminders)

    // ---- reminder-crud actions (the request body as sent) -----------------------------------
    [[nodiscard]] Outcome<QJsonObject> list(const QString &userId, const QJsonObject &body);
    [[nodiscard]] Outcome<QJsonObject> create(const QString &userId, const QJsonObject &body);
    [[nodiscard]] Outcome<QJsonObject> update(const QString &userId, const QJsonObject &body);
    [[nodiscard]] Outcome<QJsonObject> remove(const QString &userId, const QJsonObject &body);
    [[nodiscard]] Outcome<QJsonObject> stats(const QString &userId);
    [[nodiscard]] QJsonObject holidays() const;

    // ---- for the scene store, the deliveries and the demo data ------------------------------
    // Stores the drafts in one go, within the user's quota; the ids in order. With `appId` they
    // form one installation whose id is the first reminder's id.
    [[nodiscard]] Outcome<QStringList> insert(
        const QString &userId, const QList<ReminderDraft> &drafts, const QString &appId = {});
    [[nodiscard]] std::optional<StoredReminder> find(const QString &userId, const QString &id);
    [[nodiscard]] QList<StoredReminder> ofUser(const QString &userId);
    [[nodiscard]] QList<StoredReminder> allActive();
    // Removes the reminders of one installation; how many there were.
    [[nodiscard]] int removeInstallation(const QString &userId, const QString &installationId);
    // Sets the stored state directly (demo data).
    void setState(const QString &id, const QString &status, std::optional<QDate> doneThrough);

    [[nodiscard]] Due due(const StoredReminder &reminder) const;
    [[nodiscard]] static QJsonObject toJson(const StoredReminder &reminder, const Due &due);

private:
    // `where` and `tail` (ORDER BY, LIMIT) are fixed text written in Reminders.cpp.
    [[nodiscard]] QList<StoredReminder> select(const QString &where, const QVariantList &values,
        const QString &tail = QStringLiteral("ORDER BY created_at, rowid"));
    [[nodiscard]] Due dueAt(const StoredReminder &reminder, const QDateTime &now) const;
    // Works out again where the user's reminders stand in the due order (the due_* columns, see
    // Database.cpp) where that does not hold at `now`.
    [[nodiscard]] bool refreshDueOrder(const QString &userId, const QDateTime &now);
    [[nodiscard]] bool placeInDueOrder(const StoredReminder &reminder, const QDateTime &now);
    [[nodiscard]] std::optional<Failure> checkQuota(const QString &userId, qint64 adding);
    [[nodiscard]] Outcome<QJsonObject> applyPatch(
        const StoredReminder &reminder, const ReminderPatch &patch);

    Database &m_database;
    Accounts &m_accounts;
    const Clock &m_clock;
};

} // namespace tokala::devserver

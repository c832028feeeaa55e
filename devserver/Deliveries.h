#pragma once

#include "Outcome.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tokala::devserver {

class Accounts;
class Clock;
class Database;
class Reminders;
struct StoredReminder;
struct UserRecord;

// The delivery log: what the service "sent" when reminders fell due, channel by channel.
//
// `run` looks at every active reminder and records one delivery for each whose firing instant
// (its firing day at its time of day, Beijing; for health reminders each of their times) lies
// after the previous run and not after now; each occurrence is delivered once, even when its
// advance notice day and the day itself both pass. Nothing is sent anywhere: the outcome of each
// channel follows from the user's profile (WeChat needs a followed official account, e-mail an
// address, SMS and phone calls membership and a phone number). The very first run only marks
// the time, so a new data file does not replay the past.
class Deliveries final
{
public:
    static constexpr qint64 pageSize = 20;

    Deliveries(Database &database, Accounts &accounts, Reminders &reminders, const Clock &clock);
    Q_DISABLE_COPY_MOVE(Deliveries)

    // How many deliveries were recorded.
    int run();
    // One page of the user's log, newest first (`get_notification_logs`).
    [[nodiscard]] Outcome<QJsonObject> page(const QString &userId, const QJsonObject &body);
    // Records a delivery of `title` at `sentAt` (also used for demo data); false if `fireKey`
    // was already recorded.
    bool record(const UserRecord &user, const QString &reminderId, const QString &title,
        const QStringList &channels, const QDateTime &sentAt, const QString &fireKey);

private:
    struct Firing final {
        QDateTime instant;
        QString key; // the occurrence, so that it is delivered once
    };

    // The latest instant in (since, until] at which the reminder fires, if any.
    [[nodiscard]] std::optional<Firing> firingIn(
        const StoredReminder &reminder, const QDateTime &since, const QDateTime &until) const;

    Database &m_database;
    Accounts &m_accounts;
    Reminders &m_reminders;
    const Clock &m_clock;
};

} // namespace tokala::devserver

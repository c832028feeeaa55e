/*
 * Awards daily check-in points. The streak and the point range come from comparing the user's
 * stored last check-in day with today's Beijing date from the injected clock. checkIn writes
 * points, streak and day in one UPDATE. info reports the same figures without writing, and both
 * use streakForToday and rangeForStreak, so they agree on what today's check-in would earn.
 */
#include "Checkins.h"

#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "Secrets.h"

#include <algorithm>

namespace tokala::devserver {

Checkins::Checkins(Database &database, Accounts &accounts, const Clock &clock)
    : m_database(database)
    , m_accounts(accounts)
    , m_clock(clock)
{ }

PointsRange Checkins::rangeForStreak(qint64 streak)
{
    // The bonus is the streak minus one, held to 0..6. Streak 1 gives 5–15, streak 3 gives 7–17
    // and streak 9 stays at 11–21; a streak of 0 or below also gives 5–15.
    const qint64 bonus = std::clamp<qint64>(streak - 1, 0, 6);
    return {5 + bonus, 15 + bonus};
}

bool Checkins::checkedToday(const UserRecord &user) const
{
    return user.lastCheckin == dayText(beijing::dateOf(m_clock.now()));
}

qint64 Checkins::streakForToday(const UserRecord &user) const
{
    const QDate today = beijing::dateOf(m_clock.now());
    const QDate last = parseDay(user.lastCheckin);
    if (last == today)
        return std::max<qint64>(user.streak, 1);
    // An empty or malformed last_checkin parses to an invalid date and falls through to 1.
    if (last.isValid() && last.addDays(1) == today)
        return user.streak + 1;
    return 1;
}

QJsonObject Checkins::info(const UserRecord &user) const
{
    const QDate today = beijing::dateOf(m_clock.now());
    const QDate last = parseDay(user.lastCheckin);
    // A streak whose last day is before yesterday is reported as 0, though the stored value is
    // only replaced by the next check-in.
    const bool streakAlive = last.isValid() && (last == today || last.addDays(1) == today);
    const PointsRange range = rangeForStreak(streakForToday(user));
    return {
        {QStringLiteral("points"), user.points},
        {QStringLiteral("streak"), streakAlive ? user.streak : 0},
        {QStringLiteral("checked_today"), checkedToday(user)},
        {QStringLiteral("today_min"), range.min},
        {QStringLiteral("today_max"), range.max},
    };
}

Outcome<QJsonObject> Checkins::checkIn(const QString &userId)
{
    const std::optional<UserRecord> user = m_accounts.byId(userId);
    if (!user)
        return internalFailure();
    if (checkedToday(*user))
        return Failure {codes::conflict, QStringLiteral("今天已经签到过了")};
    const qint64 streak = streakForToday(*user);
    const PointsRange range = rangeForStreak(streak);
    const qint64 earned
        = secrets::randomBetween(static_cast<int>(range.min), static_cast<int>(range.max));
    // The last_checkin <> today condition stops a second UPDATE on the same day from adding points
    // again.
    const QSqlQuery update = m_database.run(
        QStringLiteral("UPDATE users SET points = points + ?, streak = ?, last_checkin = ?"
                       " WHERE id = ? AND last_checkin <> ?"),
        {earned, streak, dayText(beijing::dateOf(m_clock.now())), userId,
            dayText(beijing::dateOf(m_clock.now()))});
    if (!update.isActive())
        return internalFailure();
    return QJsonObject {
        {QStringLiteral("earned"), earned},
        {QStringLiteral("points"), user->points + earned},
        {QStringLiteral("streak"), streak},
    };
}

} // namespace tokala::devserver

#pragma once

#include "Outcome.h"

#include <QJsonObject>
#include <QString>

namespace tokala::devserver {

class Accounts;
class Clock;
class Database;
struct UserRecord;

// The points a check-in gives on a day: a random whole number in [min, max].
struct PointsRange final {
    qint64 min = 0;
    qint64 max = 0;
};

// Daily check-in. Days are Beijing days; a check-in on the day after the last one continues the
// streak, any later one starts it again at 1. The range grows with the streak: 5–15 points on
// the first day, one more at both ends for each further day, up to 11–21 from the seventh day.
class Checkins final
{
public:
    Checkins(Database &database, Accounts &accounts, const Clock &clock);
    Q_DISABLE_COPY_MOVE(Checkins)

    [[nodiscard]] QJsonObject info(const UserRecord &user) const;
    // Checks the user in for today; fails when already checked in today.
    [[nodiscard]] Outcome<QJsonObject> checkIn(const QString &userId);

    [[nodiscard]] static PointsRange rangeForStreak(qint64 streak);

private:
    // The streak today's check-in continues to (or has reached, when already checked in).
    [[nodiscard]] qint64 streakForToday(const UserRecord &user) const;
    [[nodiscard]] bool checkedToday(const UserRecord &user) const;

    Database &m_database;
    Accounts &m_accounts;
    const Clock &m_clock;
};

} // namespace tokala::devserver

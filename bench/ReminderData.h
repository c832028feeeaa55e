#pragma once

#include <QByteArray>
#include <QDate>

// Service answers as a busy account would get them, for the benchmarks: every kind of reminder
// with its schedule, due days scattered around today (overdue ones, today's, the coming weeks,
// some without a due day), Chinese titles of varied length, a few completed ones, and the fields
// the client does not read (created_at, updated_at, app_id). The same arguments give the same
// bytes.
namespace tokala::bench::ReminderData {

// Today in Beijing, which the store's views also use.
[[nodiscard]] QDate beijingToday();

// The whole body of reminder-crud "list": {"code":0,"msg":"ok","data":{"list":[…],"hasMore":…}}
// with `count` reminders.
[[nodiscard]] QByteArray remindersAnswer(int count, QDate today);

// The body of reminder-crud "list" filtered by status "completed", `count` reminders.
[[nodiscard]] QByteArray completedAnswer(int count, QDate today);

// The body of reminder-crud "holidays": the public holidays and make-up working days of the year
// around today.
[[nodiscard]] QByteArray holidaysAnswer(QDate today);

} // namespace tokala::bench::ReminderData

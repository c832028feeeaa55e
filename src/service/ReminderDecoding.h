/*
 * Reads a reminder and its schedule through any reader whose lookups return optionals: string,
 * boolean, integer, integerArray, stringArray and object. config copies every optional straight
 * across. reminder replaces a default only when its key reads, and it descends into the advance
 * and config objects only when they are objects.
 */
#pragma once

#include "service/ReminderRecords.h"

// The lenient rules of a reminder and its schedule, written once against an object reader
// (json::QtObjectReader, or the fast parser's reader for large pages).
namespace tokala::ReminderDecoding {

// Each optional is kept as read, so a missing or mistyped key stays absent here, and toJson leaves
// it out again.
template <typename Reader>
[[nodiscard]] ReminderConfig config(const Reader &object)
{
    namespace Keys = ReminderConfigKeys;
    ReminderConfig config;
    config.date = object.string(Keys::date);
    config.targetDate = object.string(Keys::targetDate);
    config.isLunar = object.boolean(Keys::isLunar);
    config.month = object.integer(Keys::month);
    config.day = object.integer(Keys::day);
    config.lunarMonth = object.integer(Keys::lunarMonth);
    config.lunarDay = object.integer(Keys::lunarDay);
    config.birthYear = object.integer(Keys::birthYear);
    config.anniversaryKind = object.string(Keys::anniversaryKind);
    config.months = object.integerArray(Keys::months);
    config.days = object.integerArray(Keys::days);
    config.mode = object.string(Keys::mode);
    config.weekdays = object.integerArray(Keys::weekdays);
    config.intervalDays = object.integer(Keys::intervalDays);
    config.startDate = object.string(Keys::startDate);
    config.intervals = object.stringArray(Keys::intervals);
    return config;
}

// A reminder whose `_id` has been read already.
template <typename Reader>
[[nodiscard]] Reminder reminder(const Reader &object, QString id)
{
    Reminder reminder;
    reminder.id = std::move(id);
    // A title that does not read keeps the struct's placeholder title rather than becoming empty.
    if (std::optional<QString> title = object.string(ReminderKeys::title))
        reminder.title = std::move(*title);
    // An unknown raw kind gives an empty type instead of failing the reminder.
    if (const std::optional<QString> type = object.string(ReminderKeys::type))
        reminder.type = reminderTypeFromRawValue(*type);
    if (std::optional<QString> status = object.string(ReminderKeys::status))
        reminder.status = std::move(*status);
    reminder.nextFireDate = object.string(ReminderKeys::nextFireDate);
    reminder.nextDate = object.string(ReminderKeys::nextDate);
    if (const std::optional<Reader> advance = object.object(ReminderKeys::advance)) {
        if (std::optional<QString> time = advance->string(AdvanceKeys::time))
            reminder.time = std::move(*time);
        // When advance is present but its days do not read, the reminder falls due on the day
        // itself (0).
        reminder.advanceDays = advance->integer(AdvanceKeys::days).value_or(0);
    }
    if (std::optional<QStringList> channels = object.stringArray(ReminderKeys::notification))
        reminder.notification = std::move(*channels);
    // A config that is missing or not an object leaves every schedule field absent.
    if (const std::optional<Reader> config = object.object(ReminderKeys::config))
        reminder.config = ReminderDecoding::config(*config);
    return reminder;
}

} // namespace tokala::ReminderDecoding

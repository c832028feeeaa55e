#pragma once

#include "service/DayKey.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The day and time words of a quick-add line ("明天下午3点 交报告", "周五 9:30 开会", "3天后 续费",
// "今晚8点"), read in China Standard Time. Pure: the text and "now" come in as arguments.
//
// What is understood is one phrase: day and time words next to each other or with only spaces
// between them, at most one day and one time in it; the first phrase that makes sense counts and
// any later one stays in the title. Words:
// - days: 今天/今日, 明天/明日, 后天, 大后天; N天后 or N天以后 (N from 1 to 99);
//   周X, 星期X, 礼拜X and 下周X, 下星期X, 下礼拜X (X one of 一二三四五六日天);
//   M月D日 or M月D号; D号 or D日 alone;
// - times: H点, H点钟, H点半, H点一刻, H点三刻, H点M分, H点MM (two digits, or a Chinese number with
//   十 or 零 such as 十五, 零五), HH:MM and H:MM (ASCII or full-width colon);
// - before a time, a part of the day, which also bounds the hour: 凌晨 0–6, 早上/早晨 4–11, 上午
//   0–12, 中午 11–14 (1 and 2 are 13 and 14), 下午 12–23, 傍晚 16–20, 晚上 17–23 (下午, 傍晚 and
//   晚上 move 1–11 to 13–23); 今晚 and 明晚 are 晚上 of today and tomorrow, 明早 早上 of tomorrow.
//   An hour outside its part of the day is refused: 晚上12点 (midnight) and 晚上3点 are not read.
// Numbers are ASCII or full-width digits, or Chinese numerals (一…九, 两, 十, 十一, 二十三…).
//
// Which day:
// - a time alone: today when it is still ahead of now, else tomorrow;
// - 周X: the next such day from today; today itself counts when no time is given or the time is
//   still ahead, else it is the same day next week. 下周X: that day of next week (weeks start on
//   Monday);
// - M月D日: this year unless that day is already past, then next year; D号: this month unless
//   past, then next month. A day that does not exist in that year or month (2月30日, 4月31日) is
//   not understood;
// - a day that is named (今天, 今晚, M月D日 …) is kept as said even when its time has passed
//   ("今晚8点" at 21:00 is today 20:00): the words said which day; the chip shows it.
//
// To stay clear of numbers that are not times:
// - a phrase is not read right after a digit, a Latin letter, a Chinese numeral, one of
//   ".:：/-~～—", or 到, 至, 第, 年, 上, 下, 这, 本, 个, nor with 每 among the three characters
//   before it ("买3个苹果", "上周五", "每周五", "每天下午3点" stay text);
// - D号 or D日 alone needs a space or the start of the text before it, and a space, the end or
//   another time word after it ("15号 交房租" is read, "3号线" and "3日游" are not);
// - a Chinese-numeral hour written just "X点" needs a day or a part of the day in its phrase
//   ("三点开会" and "早一点" stay text, "下午三点开会" and "三点半开会" are read);
// - "3点5" and the like (a number right after 点 that is no minute) are refused as a whole, and so
//   is a phrase that starts a range ("10:00-11:00", "周一~周五", "3点到5点").
// 今晚, 明早 and 明晚 without a time name their day but stay in the title, which keeps the hint
// ("明晚 看电影": tomorrow, titled "明晚 看电影"); other part-of-day words without a time are not
// understood.
namespace tokala::TimePhrase {

struct Reading final {
    // The text with the understood words taken out, spaces collapsed; the text as typed when no
    // word was taken out, or when nothing else would be left.
    QString title;
    // The China day the text named, or that its time implies.
    std::optional<DayKey> day;
    std::optional<QTime> time;
    // What was understood, for a chip under the field: the day as "今天", "明天" or "后天" when it
    // is one of those, "N天后（M月D日）" when given so, else "M月D日 周X" (no leading zeros);
    // then " HH:mm" when there is a time. Empty when nothing was understood.
    QString understood;

    bool operator==(const Reading &) const = default;
};

// The reading of `text` at `now`, an instant read in China Standard Time whatever its zone.
[[nodiscard]] Reading read(const QString &text, const QDateTime &now);

} // namespace tokala::TimePhrase

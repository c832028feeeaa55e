/*
 * Finds the first usable run of day and time words in a quick-add line and turns it into a China
 * day, an optional time, a chip label and a title with the words removed. elementAt asks four
 * readers in turn whether a word starts at a position. phraseAt chains neighbouring elements (at
 * most one day and one clock) and marks the result refused from the characters around it.
 * understand resolves the phrase through timeOf, dayOf and dayLabel against today and now. read
 * tries each position from the left and jumps to a phrase's end when that phrase is refused or
 * cannot be resolved.
 */
#include "store/TimePhrase.h"

#include "service/BJ.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace tokala::TimePhrase {
namespace {

// --- Vocabulary ---

struct NamedDay {
    QStringView word;
    int offset; // days from today
};
// A longer word before any word it ends with.
constexpr std::array namedDays {NamedDay {u"大后天", 3}, NamedDay {u"后天", 2},
    NamedDay {u"明天", 1}, NamedDay {u"明日", 1}, NamedDay {u"今天", 0}, NamedDay {u"今日", 0}};

struct WeekWord {
    QStringView word;
    bool nextWeek;
};
// At 下 the 下 forms are read; a bare 周 one character later is refused because 下 is a blocker, so
// 下周五 never reads as this week's Friday.
constexpr std::array weekWords {WeekWord {u"下周", true}, WeekWord {u"下星期", true},
    WeekWord {u"下礼拜", true}, WeekWord {u"周", false}, WeekWord {u"星期", false},
    WeekWord {u"礼拜", false}};
// Position + 1 is the day of the week (Monday 1); 天 is Sunday as well.
constexpr QStringView weekdayNames = u"一二三四五六日天";

struct PartOfDay {
    QStringView word;
    std::optional<int> dayOffset; // the day it names too (今晚 is today), if any
    int shiftBelow; // hours from 1 up to this one are afternoon hours: 12 is added
    int first; // the hours it covers, after the shift
    int last;
};
// Example: 下午3点 has 3 in 1..11, so it becomes 15, inside 12–23. 晚上12点 is not below 12, stays 12
// and falls outside 17–23, so it is refused. Parts whose shiftBelow is 0 never shift.
constexpr std::array partsOfDay {PartOfDay {u"凌晨", std::nullopt, 0, 0, 6},
    PartOfDay {u"早上", std::nullopt, 0, 4, 11}, PartOfDay {u"早晨", std::nullopt, 0, 4, 11},
    PartOfDay {u"上午", std::nullopt, 0, 0, 12}, PartOfDay {u"中午", std::nullopt, 3, 11, 14},
    PartOfDay {u"下午", std::nullopt, 12, 12, 23}, PartOfDay {u"傍晚", std::nullopt, 12, 16, 20},
    PartOfDay {u"晚上", std::nullopt, 12, 17, 23}, PartOfDay {u"今晚", 0, 12, 17, 23},
    PartOfDay {u"明晚", 1, 12, 17, 23}, PartOfDay {u"明早", 1, 0, 4, 11}};

struct Quarter {
    QStringView word;
    int minute;
};
// Tried before any number in minutesAfterHour; otherwise 一刻 would read as the number 一 with no 分
// after it and fail.
constexpr std::array quarters {Quarter {u"半", 30}, Quarter {u"一刻", 15}, Quarter {u"三刻", 45}};

constexpr std::array afterDaysWords {QStringView(u"天以后"), QStringView(u"天后")};
constexpr QStringView dayMarks = u"日号";
constexpr QStringView colons = u":：";
constexpr int mostDaysAfter = 99;

// Characters that, right before a phrase, make it part of something else: a longer number, a
// code, an ordinal, a year, another week (上周, 这周, 下下周), the end of a range.
constexpr QStringView blockers = u".:：/-~～—到至第年上下这本个";
// Between two time words, a range ("10:00-11:00", "3点到5点"), which one day and time cannot hold.
constexpr QStringView rangeMarks = u"-~～—到至";
constexpr QChar every = u'每';
// A window of 3 catches 每天下午3点 at 下午, where 每 is two characters back.
constexpr qsizetype everyReach = 3;

// --- Characters and numbers ---

bool startsAt(QStringView text, qsizetype at, QStringView word)
{
    // An `at` equal to the size is allowed; it gives an empty tail, which matches no non-empty
    // word.
    return at <= text.size() && text.sliced(at).startsWith(word);
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Full-width digits follow one another like ASCII ones, so the offset from the full-width zero
    // is the value.
    if (u >= u'０' && u <= u'９')
        return u - u'０';
    return -1;
}

constexpr QStringView chineseDigits = u"零一二三四五六七八九";
constexpr QChar two = u'两';
constexpr QChar ten = u'十';

// 两 is kept out of chineseDigits so that a digit's index there equals its value; 零 is index 0.
int chineseDigit(QChar c)
{
    if (c == two)
        return 2;
    const qsizetype at = chineseDigits.indexOf(c);
    return at < 0 ? -1 : int(at);
}

bool isNumeral(QChar c)
{
    // 十 counts as a numeral here though it is no digit, so a 十 right before or after a number
    // blocks or ends it.
    return digitValue(c) >= 0 || chineseDigit(c) >= 0 || c == ten;
}

bool isSpace(QStringView text, qsizetype at)
{
    return at < text.size() && text[at].isSpace();
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (isSpace(text, at))
        ++at;
    return at;
}

struct Number {
    int value = 0;
    qsizetype end = 0;
    bool chinese = false;
    // Reads as minutes without a following 分: two digits, or a Chinese number with 十 or 零.
    bool minuteForm = false;
};

// One or two digits (ASCII or full-width); more digits are no number of ours.
std::optional<Number> arabicAt(QStringView text, qsizetype at)
{
    // Example: for "123" the loop reads all three digits, 3 > 2, so nothing is returned; a long
    // number is never read from its first digits. "05" gives 5 in minute form.
    Number number;
    qsizetype end = at;
    for (; end < text.size() && digitValue(text[end]) >= 0; ++end)
        number.value = number.value * 10 + digitValue(text[end]);
    if (end == at || end - at > 2)
        return std::nullopt;
    number.end = end;
    number.minuteForm = end - at == 2;
    return number;
}

// 零…九, 两, 十, 十N, N十, N十M: up to 99, and no numeral right after.
std::optional<Number> chineseAt(QStringView text, qsizetype at)
{
    // Units are 1–9 only: 零 and 两 are excluded, so 两十 or 零十 cannot form tens.
    const auto unit = [text](qsizetype i) {
        const int digit = i < text.size() && text[i] != two ? chineseDigit(text[i]) : -1;
        return digit > 0 ? digit : -1;
    };
    const auto isTen = [text](qsizetype i) { return i < text.size() && text[i] == ten; };
    Number number {.chinese = true};
    qsizetype i = at;
    // Tens forms: 十五 is 10 + 5 = 15, and 二十三 is 2 × 10 = 20, then 3 more, giving 23. Both read as
    // minutes.
    if (isTen(i) || (unit(i) > 0 && isTen(i + 1))) {
        number.value = isTen(i) ? 10 : unit(i) * 10;
        i += isTen(i) ? 1 : 2;
        number.minuteForm = true;
        if (unit(i) > 0)
            number.value += unit(i++);
    } else if (text[i] == chineseDigits.front() && unit(i + 1) > 0) {
        number.value = unit(i + 1);
        i += 2;
        number.minuteForm = true;
    } else if (chineseDigit(text[i]) >= 0) {
        number.value = chineseDigit(text[i++]);
    } else {
        return std::nullopt;
    }
    // A numeral right after refuses the whole number: 三四点 gives nothing rather than 3.
    if (i < text.size() && isNumeral(text[i]))
        return std::nullopt;
    number.end = i;
    return number;
}

std::optional<Number> numberAt(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return std::nullopt;
    // The first character decides the script; digits and Chinese numerals are never mixed in one
    // number.
    return digitValue(text[at]) >= 0 ? arabicAt(text, at) : chineseAt(text, at);
}

// --- Words ---

enum class DayKind { offset, afterDays, weekday, nextWeekday, monthDay, dayOfMonth };

struct DayWord {
    DayKind kind;
    int first = 0; // days, the day of the week, the month or the day of the month
    int second = 0; // the day of the month of M月D日
};

struct Clock {
    int hour = 0;
    int minute = 0;
    bool bareChinese = false; // "三点": a Chinese hour with nothing after 点
};

// One time word (or a part of the day with its time) and where it ends.
struct Element {
    // Index just past the element's last character in the text.
    qsizetype end = 0;
    std::optional<DayWord> day;
    // Points into the static partsOfDay table, so it stays valid for the whole run.
    const PartOfDay *part = nullptr;
    std::optional<Clock> clock;
    bool standsApart = false; // D号 alone: needs space around it
    bool keepsText = false; // 今晚 without a time: names the day, stays in the title
};

// The minutes after "H点" from `at`: their value and end; 0 and `at` when none are written.
std::optional<std::pair<int, qsizetype>> minutesAfterHour(QStringView text, qsizetype at)
{
    // Examples: 3点半 gives 30; 3点 followed by a space or text gives (0, at); 3点05 gives 5; 3点5 has
    // no 分 and no minute form, so the clock is refused; 3点60 is refused.
    for (const Quarter &quarter : quarters) {
        if (startsAt(text, at, quarter.word))
            return std::pair(quarter.minute, at + quarter.word.size());
    }
    if (at >= text.size() || !isNumeral(text[at]))
        return std::pair(0, at);
    const std::optional<Number> minute = numberAt(text, at);
    if (!minute || minute->value > 59)
        return std::nullopt;
    if (startsAt(text, minute->end, u"分"))
        return std::pair(minute->value, minute->end + 1);
    if (minute->minuteForm)
        return std::pair(minute->value, minute->end);
    return std::nullopt;
}

// "H点…" or "H:MM" at `at`.
std::optional<std::pair<Clock, qsizetype>> clockAt(QStringView text, qsizetype at)
{
    const std::optional<Number> hour = numberAt(text, at);
    if (!hour)
        return std::nullopt;
    const qsizetype after = hour->end;
    // Colon times are for ASCII or full-width digit hours only. The minute must be exactly two
    // digits, and a colon after it refuses the time, so 10:30:15 is not read. The hour is checked
    // later, in timeOf.
    if (!hour->chinese && after < text.size() && colons.contains(text[after])) {
        const std::optional<Number> minute = arabicAt(text, after + 1);
        if (!minute || !minute->minuteForm || minute->value > 59
            || (minute->end < text.size() && (colons.contains(text[minute->end]))))
            return std::nullopt;
        return std::pair(Clock {hour->value, minute->value}, minute->end);
    }
    if (!startsAt(text, after, u"点"))
        return std::nullopt;
    const std::optional<std::pair<int, qsizetype>> minute = minutesAfterHour(text, after + 1);
    if (!minute)
        return std::nullopt;
    Clock clock {hour->value, minute->first};
    qsizetype end = minute->second;
    // 钟 is taken only right after 点 with no minutes written, as in 3点钟.
    if (end == after + 1 && startsAt(text, end, u"钟"))
        ++end;
    // Bare only when nothing at all follows 点; 三点钟 ends one character later and is not bare.
    clock.bareChinese = hour->chinese && end == after + 1;
    return std::pair(clock, end);
}

std::optional<Element> partOfDayAt(QStringView text, qsizetype at)
{
    for (const PartOfDay &part : partsOfDay) {
        if (!startsAt(text, at, part.word))
            continue;
        Element element;
        if (part.dayOffset)
            element.day = DayWord {DayKind::offset, *part.dayOffset};
        const qsizetype wordEnd = at + part.word.size();
        // Spaces may sit between the part word and its clock, as in 下午 3点.
        if (const auto clock = clockAt(text, skipSpaces(text, wordEnd))) {
            element.part = &part;
            element.clock = clock->first;
            element.end = clock->second;
            return element;
        }
        // A matching part word without a clock ends the search: plain parts give nothing, while
        // 今晚, 明晚 and 明早 yield their day alone, and the words stay in the title.
        if (!part.dayOffset)
            return std::nullopt;
        element.end = wordEnd;
        element.keepsText = true;
        return element;
    }
    return std::nullopt;
}

std::optional<Element> namedDayAt(QStringView text, qsizetype at)
{
    for (const NamedDay &named : namedDays) {
        if (startsAt(text, at, named.word))
            return Element {
                .end = at + named.word.size(), .day = DayWord {DayKind::offset, named.offset}};
    }
    return std::nullopt;
}

std::optional<Element> weekdayAt(QStringView text, qsizetype at)
{
    for (const WeekWord &week : weekWords) {
        const qsizetype nameAt = at + week.word.size();
        if (!startsAt(text, at, week.word) || nameAt >= text.size())
            continue;
        const qsizetype index = weekdayNames.indexOf(text[nameAt]);
        if (index < 0)
            continue;
        // 天 sits at index 7, and the clamp makes it 7, Sunday, like 日. A following character
        // outside the names, as in 周末, gives no element.
        const int weekday = std::min(int(index) + 1, 7);
        return Element {.end = nameAt + 1,
            .day = DayWord {week.nextWeek ? DayKind::nextWeekday : DayKind::weekday, weekday}};
    }
    return std::nullopt;
}

// Words that start with a number: M月D日, N天后, D号, and times.
std::optional<Element> numberedAt(QStringView text, qsizetype at)
{
    const std::optional<Number> number = numberAt(text, at);
    if (!number)
        return std::nullopt;
    const qsizetype after = number->end;
    // M月 must be followed by a day and 日 or 号. 12月 alone yields nothing, and no clock is tried.
    // Month and day are not range-checked here; dayOf drops dates that do not exist.
    if (startsAt(text, after, u"月")) {
        const std::optional<Number> day = numberAt(text, after + 1);
        if (!day || day->end >= text.size() || !dayMarks.contains(text[day->end]))
            return std::nullopt;
        return Element {
            .end = day->end + 1, .day = DayWord {DayKind::monthDay, number->value, day->value}};
    }
    for (const QStringView word : afterDaysWords) {
        if (startsAt(text, after, word))
            return Element {
                .end = after + word.size(), .day = DayWord {DayKind::afterDays, number->value}};
    }
    if (after < text.size() && dayMarks.contains(text[after]))
        return Element {.end = after + 1,
            .day = DayWord {DayKind::dayOfMonth, number->value},
            .standsApart = true};
    // Tried last, so 3天后 and 15号 are never taken as a clock.
    if (const auto clock = clockAt(text, at))
        return Element {.end = clock->second, .clock = clock->first};
    return std::nullopt;
}

std::optional<Element> elementAt(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return std::nullopt;
    // Readers are asked in this order, and the first that yields an element wins.
    for (const auto reader : {partOfDayAt, namedDayAt, weekdayAt, numberedAt}) {
        if (std::optional<Element> element = reader(text, at))
            return element;
    }
    return std::nullopt;
}

// --- Phrases ---

struct Phrase {
    qsizetype start = 0;
    qsizetype end = 0;
    std::optional<DayWord> day;
    const PartOfDay *part = nullptr;
    std::optional<Clock> clock;
    bool keepsText = false;
    bool refused = false; // looks like time words, but is not to be read
};

bool blockedBefore(QStringView text, qsizetype start)
{
    if (start > 0) {
        const QChar before = text[start - 1];
        if (isNumeral(before) || (before.unicode() < 0x80 && before.isLetter())
            || blockers.contains(before))
            return true;
    }
    // Looks at up to everyReach characters just before `start`, fewer near the start of the text.
    return text.sliced(std::max<qsizetype>(0, start - everyReach), std::min(start, everyReach))
        .contains(every);
}

bool startsRange(QStringView text, qsizetype end)
{
    // Example: in 10:00-11:00 the phrase ends before '-', and a clock starts right after it, so
    // the phrase is a range. A '-' followed by plain text is not one.
    const qsizetype mark = skipSpaces(text, end);
    return mark < text.size() && rangeMarks.contains(text[mark])
        && elementAt(text, skipSpaces(text, mark + 1)).has_value();
}

// D号 alone needs a space, the end or another time word after it.
bool apartAfter(QStringView text, const Element &element)
{
    return !element.standsApart || element.end == text.size() || isSpace(text, element.end)
        || elementAt(text, element.end).has_value();
}

void add(Phrase &phrase, const Element &element)
{
    // Each element extends the phrase's end; spaces after the last element stay outside the span.
    phrase.end = element.end;
    if (element.day)
        phrase.day = element.day;
    if (element.clock) {
        phrase.clock = element.clock;
        // part travels with the clock it bounds. keepsText is overwritten by each added element.
        phrase.part = element.part;
    }
    phrase.keepsText = element.keepsText;
}

// The phrase that starts at `start`, refused or not; nothing when no time word starts there.
std::optional<Phrase> phraseAt(QStringView text, qsizetype start)
{
    const std::optional<Element> first = elementAt(text, start);
    if (!first)
        return std::nullopt;
    Phrase phrase {.start = start};
    add(phrase, *first);
    phrase.refused = blockedBefore(text, start)
        || (first->standsApart && start > 0 && !isSpace(text, start - 1))
        || !apartAfter(text, *first);
    // A refused phrase or a 今晚-style day without a time is not extended.
    if (phrase.refused || phrase.keepsText)
        return phrase;
    for (;;) {
        const std::optional<Element> more = elementAt(text, skipSpaces(text, phrase.end));
        // Chaining stops at a second day, a second clock, a 今晚-style word or a D号 not set apart,
        // so 明天 后天 leaves 后天 in the title.
        if (!more || more->keepsText || (phrase.day && more->day) || (phrase.clock && more->clock)
            || !apartAfter(text, *more))
            break;
        add(phrase, *more);
    }
    // Example: 三点开会 has a bare Chinese clock and no day or part, so it is refused; read then
    // resumes after 三点, not inside it.
    phrase.refused = (!phrase.day && !phrase.part && phrase.clock && phrase.clock->bareChinese)
        || startsRange(text, phrase.end);
    return phrase;
}

// --- Resolving ---

std::optional<QTime> timeOf(const Phrase &phrase)
{
    // Only called when the phrase has a clock.
    int hour = phrase.clock->hour;
    if (const PartOfDay *part = phrase.part) {
        if (hour >= 1 && hour < part->shiftBelow)
            hour += 12;
        if (hour < part->first || hour > part->last)
            return std::nullopt;
    } else if (hour > 23) {
        return std::nullopt;
    }
    return QTime(hour, phrase.clock->minute);
}

// `date` (this year's or this month's) unless it is past, then `later` (next year's or month's);
// nothing when the one chosen does not exist.
std::optional<QDate> notPast(QDate date, QDate later, QDate today)
{
    // A date that exists and is today or later is kept; a past one gives `later`, which may itself
    // not exist. An invalid `date` (2月30日) stays invalid, so nothing is returned instead of trying
    // next year.
    const QDate chosen = !date.isValid() || date >= today ? date : later;
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

std::optional<QDate> dayOf(const DayWord &word, QDate today, std::optional<QTime> time, QTime now)
{
    // A time exactly equal to now counts as passed.
    const bool passed = time && *time <= now;
    switch (word.kind) {
    case DayKind::offset:
        // Named days ignore `passed`: 今晚8点 at 21:00 stays today.
        return today.addDays(word.first);
    case DayKind::afterDays:
        if (word.first < 1 || word.first > mostDaysAfter)
            return std::nullopt;
        return today.addDays(word.first);
    case DayKind::weekday: {
        // Example: on a Wednesday (3), 周一 is (1 - 3 + 7) % 7 = 5 days ahead. 周三 gives 0, which
        // becomes 7 only when its time has passed.
        const int ahead = (word.first - today.dayOfWeek() + 7) % 7;
        return today.addDays(ahead == 0 && passed ? 7 : ahead);
    }
    case DayKind::nextWeekday:
        // 7 - dayOfWeek reaches this week's Sunday, and adding X gives day X of the following
        // week: on a Wednesday, 下周一 is 7 - 3 + 1 = 5 days ahead.
        return today.addDays(7 - today.dayOfWeek() + word.first);
    case DayKind::monthDay:
        return notPast(QDate(today.year(), word.first, word.second),
            QDate(today.year() + 1, word.first, word.second), today);
    case DayKind::dayOfMonth: {
        // Next month's year and month come from addMonths, so 15号 asked on 20 December after the
        // 15th gives 15 January of the next year.
        const QDate next = today.addMonths(1);
        return notPast(QDate(today.year(), today.month(), word.first),
            QDate(next.year(), next.month(), word.first), today);
    }
    }
    return std::nullopt;
}

QString dayLabel(QDate day, QDate today, const std::optional<DayWord> &word)
{
    constexpr std::array nearDays {
        QStringView(u"今天"), QStringView(u"明天"), QStringView(u"后天")};
    const qint64 ahead = today.daysTo(day);
    // Days 0, 1 and 2 ahead get words; later days get a date.
    if (ahead >= 0 && ahead < qint64(nearDays.size()))
        return nearDays[size_t(ahead)].toString();
    const QString date = QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    if (word && word->kind == DayKind::afterDays)
        return QStringLiteral("%1天后（%2）").arg(word->first).arg(date);
    // A Sunday takes 日 from index 6, never 天.
    return date + QStringLiteral(" 周") + weekdayNames[day.dayOfWeek() - 1];
}

std::optional<Reading> understand(const QString &text, const Phrase &phrase, QDate today, QTime now)
{
    std::optional<QTime> time;
    if (phrase.clock) {
        time = timeOf(phrase);
        if (!time)
            return std::nullopt;
    }
    // A phrase without a day always carries a clock, since every element sets one or the other. A
    // time strictly after now means today, and otherwise tomorrow.
    const std::optional<QDate> day = phrase.day
        ? dayOf(*phrase.day, today, time, now)
        : std::optional(*time > now ? today : today.addDays(1));
    if (!day)
        return std::nullopt;
    Reading reading {.title = text, .day = DayKey::of(*day), .time = time};
    reading.understood = dayLabel(*day, today, phrase.day);
    if (time)
        reading.understood += u' ' + time->toString(u"HH:mm");
    if (!phrase.keepsText) {
        // Example: 明天下午3点 交报告 loses 明天下午3点, and simplified() leaves 交报告. If nothing is left, the
        // typed text stays as the title.
        const QString rest = (text.first(phrase.start) + text.sliced(phrase.end)).simplified();
        if (!rest.isEmpty())
            reading.title = rest;
    }
    return reading;
}

} // namespace

Reading read(const QString &text, const QDateTime &now)
{
    Reading nothing {.title = text};
    // With no valid instant, the reading has only the title and an empty `understood`.
    if (!now.isValid())
        return nothing;
    const QDateTime china = now.toTimeZone(BJ::timeZone());
    const QStringView view(text);
    for (qsizetype at = 0; at < view.size();) {
        const std::optional<Phrase> phrase = phraseAt(view, at);
        // No time word starts here, so the scan moves on by one character.
        if (!phrase) {
            ++at;
            continue;
        }
        if (!phrase->refused) {
            if (std::optional<Reading> reading
                = understand(text, *phrase, china.date(), china.time()))
                return *reading;
        }
        // A refused or unresolvable phrase is skipped whole, so its inner words are never read on
        // their own.
        at = phrase->end;
    }
    return nothing;
}

} // namespace tokala::TimePhrase

/*
 * Builds fake service answers as compact JSON from a seeded Mersenne Twister, so each list page
 * depends only on its count, today and whether it is the completed list. Each reminder draws its
 * kind from a weighted table, then its due offset, creation time, channels, title and
 * kind-specific config; the list and holiday bodies share one code 0 envelope.
 */
#include "ReminderData.h"

#include "service/BJ.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <array>
#include <random>

namespace tokala::bench::ReminderData {
namespace {

using namespace Qt::Literals::StringLiterals;

using Random = std::mt19937;

// Both bounds are inclusive: uniform(random, 0, 11) gives one of twelve values.
int uniform(Random &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool chance(Random &random, double probability)
{
    return std::bernoulli_distribution(probability)(random);
}

template <typename T, std::size_t N>
const T &pick(Random &random, const std::array<T, N> &choices)
{
    return choices[std::size_t(uniform(random, 0, int(N) - 1))];
}

QString day(QDate date)
{
    return date.toString(Qt::ISODate);
}

// Hours 6 to 22 and minutes in steps of five, both zero-padded: draws 7 and 3 give "07:15".
QString timeOfDay(Random &random)
{
    return u"%1:%2"_s.arg(uniform(random, 6, 22), 2, 10, QLatin1Char('0'))
        .arg(uniform(random, 0, 11) * 5, 2, 10, QLatin1Char('0'));
}

QJsonArray integers(std::initializer_list<int> values)
{
    QJsonArray array;
    for (const int value : values)
        array.append(value);
    return array;
}

// Kinds as often as a typical account has them; the last entry is a kind this client does not
// know (a newer service's), which decodes without a kind.
constexpr std::array<const char *, 20> kindMix {"todo", "todo", "todo", "todo", "todo", "todo",
    "birthday", "birthday", "birthday", "annual", "annual", "weekly", "weekly", "weekly",
    "countdown", "countdown", "health", "health", "health", "meeting"};

constexpr std::array<const char16_t *, 16> todoTitles {u"交房租", u"还信用卡", u"给妈妈打电话",
    u"取快递", u"提交周报", u"缴水电费", u"预约体检", u"续费视频会员", u"买菜：西红柿、鸡蛋、葱",
    u"去银行办卡", u"倒垃圾", u"Pay the invoice 发票报销", u"给猫咪买猫粮 🐱", u"交物业费",
    u"准备周一的组会汇报材料，记得带上上季度的数据", u"接孩子放学"};
constexpr std::array<const char16_t *, 8> birthdayTitles {u"妈妈生日", u"爸爸生日", u"奶奶生日 🎂",
    u"结婚纪念日", u"恋爱纪念日", u"小明生日", u"入职纪念日", u"老王生日（农历）"};
constexpr std::array<const char16_t *, 6> annualTitles {
    u"车险续保", u"年度体检", u"交个税汇算", u"换季整理衣柜", u"护照到期检查", u"季度房租"};
constexpr std::array<const char16_t *, 6> weeklyTitles {
    u"周会", u"健身房", u"英语课", u"倒垃圾（周三）", u"给植物浇水", u"Team sync 团队例会"};
constexpr std::array<const char16_t *, 5> countdownTitles {
    u"考研倒计时", u"春节回家", u"项目上线", u"驾照科目二考试", u"婚礼"};
constexpr std::array<const char16_t *, 6> healthTitles {
    u"喝水", u"吃药", u"站起来活动一下", u"眼保健操", u"午休", u"量血压"};
constexpr std::array<const char16_t *, 5> channels {
    u"wechat", u"wechat", u"email", u"sms", u"voice"};

QString titleFor(Random &random, const QString &kind, int index)
{
    const char16_t *base = kind == u"birthday" ? pick(random, birthdayTitles)
        : kind == u"annual"                    ? pick(random, annualTitles)
        : kind == u"weekly"                    ? pick(random, weeklyTitles)
        : kind == u"countdown"                 ? pick(random, countdownTitles)
        : kind == u"health"                    ? pick(random, healthTitles)
                                               : pick(random, todoTitles);
    // The suffix is index % 97, so it runs from 0 to 96 and repeats from row 97 on.
    QString title = QString::fromUtf16(base);
    // Many titles repeat; a number keeps the rows apart as users do ("周会 2").
    if (chance(random, 0.4))
        title += u' ' + QString::number(index % 97);
    return title;
}

// Kinds without a branch, such as "meeting", get the same one-day config as a to-do.
QJsonObject configFor(Random &random, const QString &kind, QDate due)
{
    if (kind == u"todo")
        return {{u"date"_s, day(due)}};
    if (kind == u"countdown")
        return {{u"target_date"_s, day(due)}};
    if (kind == u"birthday") {
        // 30% of birthdays are lunar, with a month of 1 to 12 and a day of 1 to 29 drawn
        // independently of `due`; the others take the month and day of `due`.
        const bool lunar = chance(random, 0.3);
        QJsonObject config {{u"is_lunar"_s, lunar}, {u"birth_year"_s, uniform(random, 1950, 2020)}};
        if (lunar) {
            config.insert(u"lunar_month"_s, uniform(random, 1, 12));
            config.insert(u"lunar_day"_s, uniform(random, 1, 29));
        } else {
            config.insert(u"month"_s, due.month());
            config.insert(u"day"_s, due.day());
        }
        if (chance(random, 0.3))
            config.insert(u"anniversary_kind"_s, u"anniversary"_s);
        return config;
    }
    if (kind == u"annual")
        return {{u"months"_s, integers({1, 4, 7, 10})}, {u"days"_s, integers({due.day()})}};
    if (kind == u"weekly") {
        // The four weekly modes are equally likely; an interval schedule starts 28 days before the
        // due day.
        switch (uniform(random, 0, 3)) {
        case 0:
            return {{u"mode"_s, u"all"_s}};
        case 1:
            return {{u"mode"_s, u"workday"_s}};
        case 2:
            return {{u"mode"_s, u"custom"_s}, {u"weekdays"_s, integers({1, 3, 5})}};
        default:
            return {{u"mode"_s, u"interval"_s}, {u"interval_days"_s, uniform(random, 2, 14)},
                {u"start_date"_s, day(due.addDays(-28))}};
        }
    }
    if (kind == u"health")
        return {{u"intervals"_s, QJsonArray {u"09:00"_s, u"11:30"_s, u"15:00"_s, u"17:30"_s}}};
    return {{u"date"_s, day(due)}};
}

QJsonObject reminder(Random &random, int index, QDate today, bool completed)
{
    const QString kind = QString::fromLatin1(pick(random, kindMix));
    // Mostly the coming weeks, some overdue, a few far ahead.
    const int offset = chance(random, 0.15) ? uniform(random, -14, -1)
        : chance(random, 0.1)               ? uniform(random, 60, 365)
                                            : uniform(random, 0, 45);
    // The second chance is drawn only when the first fails: about 15% are 1 to 14 days overdue,
    // about 8.5% (0.85 × 0.1) lie 60 to 365 days ahead, and the rest lie 0 to 45 days ahead.
    const QDate due = today.addDays(offset);
    // Creation lies 1 to 700 days before today at a whole minute in UTC, and updated_at repeats
    // it.
    const QString created = QDateTime(today.addDays(-uniform(random, 1, 700)),
        QTime(uniform(random, 0, 23), uniform(random, 0, 59)), Qt::UTC)
                                .toString(Qt::ISODateWithMs);

    QJsonArray delivery {QString::fromUtf16(pick(random, channels))};
    if (chance(random, 0.3))
        delivery.append(u"email"_s);

    // _id is a fixed prefix followed by the index as 16 zero-padded hex digits, e.g. index 255
    // ends in "00000000000000ff", so ids are unique within one page.
    QJsonObject object {
        {u"_id"_s, u"65f1c0de%1"_s.arg(index, 16, 16, QLatin1Char('0'))},
        {u"title"_s, titleFor(random, kind, index)},
        {u"type"_s, kind},
        {u"status"_s, completed ? u"completed"_s : u"active"_s},
        {u"advance"_s,
            QJsonObject {{u"time"_s, timeOfDay(random)}, {u"days"_s, uniform(random, 0, 3)}}},
        {u"notification"_s, delivery},
        {u"config"_s, configFor(random, kind, due)},
        {u"created_at"_s, created},
        {u"updated_at"_s, created},
    };
    // The service gives the due day as next_date, next_fire_date or both; one-shot reminders
    // already past have none.
    if (!completed && !chance(random, 0.04)) {
        // For active reminders, 4% get no due fields; of the rest, 90% get next_date and,
        // independently, half get next_fire_date, which is one day earlier in 20% of those.
        if (!chance(random, 0.1))
            object.insert(u"next_date"_s, day(due));
        if (chance(random, 0.5))
            object.insert(u"next_fire_date"_s, day(due.addDays(chance(random, 0.2) ? -1 : 0)));
    }
    if (chance(random, 0.05))
        object.insert(u"app_id"_s, u"scene-%1"_s.arg(index % 7));
    return object;
}

// Wraps `data` in the success envelope with code 0 and msg "ok", encoded without whitespace.
QByteArray envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject {{u"code"_s, 0}, {u"msg"_s, u"ok"_s}, {u"data"_s, data}})
        .toJson(QJsonDocument::Compact);
}

QByteArray page(int count, QDate today, bool completed)
{
    // A count of 100 seeds 200 for the active list and 201 for the completed one, so the two lists
    // differ while equal arguments repeat the same draws; `today` only shifts the dates.
    Random random(std::uint32_t(count * 2 + (completed ? 1 : 0)));
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(reminder(random, i, today, completed || chance(random, 0.02)));
    return envelope(QJsonObject {{u"list"_s, list}, {u"hasMore"_s, false}});
}

} // namespace

QDate beijingToday()
{
    return BJ::today(0).date();
}

QByteArray remindersAnswer(int count, QDate today)
{
    return page(count, today, false);
}

QByteArray completedAnswer(int count, QDate today)
{
    return page(count, today, true);
}

QByteArray holidaysAnswer(QDate today)
{
    struct Entry {
        int offset;
        const char16_t *name;
        const char *type;
    };
    // A holiday run every few weeks, each with its make-up working day.
    static constexpr std::array<Entry, 8> pattern {{
        {0, u"元旦", "holiday"},
        {1, u"元旦", "holiday"},
        {2, u"元旦", "holiday"},
        {8, u"调休上班", "workday"},
        {30, u"清明节", "holiday"},
        {31, u"清明节", "holiday"},
        {32, u"端午节", "holiday"},
        {40, u"调休上班", "workday"},
    }};
    // Twelve runs of the eight-entry pattern, 45 days apart from run −4, give 96 entries in
    // ascending date order, from 180 days before today to 355 days after it (run 7: 315 + 40).
    QJsonArray list;
    for (int run = -4; run < 8; ++run) {
        for (const Entry &entry : pattern) {
            list.append(QJsonObject {{u"date"_s, day(today.addDays(run * 45 + entry.offset))},
                {u"name"_s, QString::fromUtf16(entry.name)},
                {u"type"_s, QString::fromLatin1(entry.type)}});
        }
    }
    return envelope(QJsonObject {{u"list"_s, list}});
}

} // namespace tokala::bench::ReminderData

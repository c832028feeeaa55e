/*
 * Fills a fresh data file with one demo account. run creates the account, overwrites its profile
 * fields directly in SQL, then adds a fixed set of reminders, a medicine scene and past delivery
 * log entries. Every date is an offset from m_today, the Beijing day read from the clock when the
 * seeder is built, so the sample data stays relative to the day of seeding. An existing demo
 * account is left as it is, so seeding happens once per data file.
 */
#include "DemoSeed.h"

#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "Deliveries.h"
#include "Reminders.h"
#include "SceneStore.h"

#include <QJsonArray>

namespace tokala::devserver {

namespace {

// Turns a brace list of ints into a JSON array for the month, day and weekday fields of reminder
// configs.
QJsonArray numbers(std::initializer_list<int> list)
{
    QJsonArray array;
    for (const int n : list)
        array.append(n);
    return array;
}

} // namespace

DemoSeed::DemoSeed(Database &database, Accounts &accounts, Reminders &reminders,
    Deliveries &deliveries, SceneStore &scenes, const Clock &clock)
    : m_database(database)
    , m_accounts(accounts)
    , m_reminders(reminders)
    , m_deliveries(deliveries)
    , m_scenes(scenes)
    , m_clock(clock)
    , m_today(beijing::dateOf(clock.now()))
{ }

std::optional<QString> DemoSeed::run()
{
    const QString name = QString::fromLatin1(account);
    // An existing account with this name ends seeding without error, so a restart does not add the
    // sample data twice.
    if (m_accounts.byAccount(name))
        return std::nullopt;
    const Outcome<UserRecord> created = m_accounts.ensure(name);
    if (!created)
        return QStringLiteral("cannot create the demo account");
    // The users row is written directly: registered 128 days before now, 420 points, and a streak
    // of 3 with last_checkin yesterday, so the demo user can continue the streak today; the phone
    // is empty and is_member 0.
    m_database.run(
        QStringLiteral("UPDATE users SET register_time = ?, mp_openid = ?, mp_follow_status = ?,"
                       " email = ?, phone = '', is_member = 0, points = 420, streak = 3,"
                       " last_checkin = ? WHERE id = ?"),
        {utcText(m_clock.now().addDays(-128)), QStringLiteral("oDemo_5f3c9a21"),
            QStringLiteral("following"), QStringLiteral("demo@tokala.app"),
            dayText(m_today.addDays(-1)), created->id});
    // Read back after the UPDATE, because the record from ensure predates those values and the
    // deliveries use the profile.
    const std::optional<UserRecord> user = m_accounts.byId(created->id);
    if (!user)
        return QStringLiteral("cannot read the demo account back");
    if (std::optional<QString> error = addReminders(*user))
        return error;
    addDeliveries(*user);
    return std::nullopt;
}

ReminderDraft DemoSeed::draft(const QString &title, const QString &type, const QJsonObject &config,
    const QString &time, qint64 advanceDays, const QStringList &channels) const
{
    // Copies the arguments into a fresh ReminderDraft; its other fields keep the struct's
    // defaults.
    ReminderDraft d;
    d.title = title;
    d.type = type;
    d.config = config;
    d.time = time;
    d.advanceDays = advanceDays;
    d.notification = channels;
    return d;
}

std::optional<QString> DemoSeed::addReminders(const UserRecord &user)
{
    // day(offset) is the "yyyy-MM-dd" text of today plus offset days, so day(-2) is two days ago.
    const auto day = [this](int offset) { return dayText(m_today.addDays(offset)); };
    // soon and later give the solar birthday entries a month and day that fall 2 and 60 days
    // ahead.
    const QDate soon = m_today.addDays(2);
    const QDate later = m_today.addDays(60);
    const QStringList both {QStringLiteral("wechat"), QStringLiteral("email")};
    const QList<ReminderDraft> active {
        draft(QStringLiteral("交水电费"), QStringLiteral("todo"),
            {{QStringLiteral("date"), day(-2)}}),
        draft(QStringLiteral("给客户回电话"), QStringLiteral("todo"),
            {{QStringLiteral("date"), day(0)}}, QStringLiteral("15:30"), 0, both),
        draft(QStringLiteral("取快递"), QStringLiteral("todo"), {{QStringLiteral("date"), day(1)}},
            QStringLiteral("18:00")),
        draft(QStringLiteral("距离小长假"), QStringLiteral("countdown"),
            {{QStringLiteral("target_date"), day(3)}}),
        draft(QStringLiteral("考驾照科目二"), QStringLiteral("countdown"),
            {{QStringLiteral("target_date"), day(40)}}, QStringLiteral("08:00"), 3),
        draft(QStringLiteral("妈妈的生日"), QStringLiteral("birthday"),
            {{QStringLiteral("is_lunar"), false}, {QStringLiteral("month"), soon.month()},
                {QStringLiteral("day"), soon.day()}, {QStringLiteral("birth_year"), 1965}},
            QStringLiteral("10:00"), 1, both),
        draft(QStringLiteral("爸爸的生日（农历）"), QStringLiteral("birthday"),
            {{QStringLiteral("is_lunar"), true}, {QStringLiteral("lunar_month"), 8},
                {QStringLiteral("lunar_day"), 15}, {QStringLiteral("birth_year"), 1963}}),
        draft(QStringLiteral("结婚纪念日"), QStringLiteral("birthday"),
            {{QStringLiteral("is_lunar"), false}, {QStringLiteral("month"), later.month()},
                {QStringLiteral("day"), later.day()}, {QStringLiteral("birth_year"), 2018},
                {QStringLiteral("anniversary_kind"), QStringLiteral("wedding")}}),
        draft(QStringLiteral("信用卡还款"), QStringLiteral("annual"),
            {{QStringLiteral("months"), numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
                {QStringLiteral("days"), numbers({10, 25})}},
            QStringLiteral("10:00"), 2, {QStringLiteral("wechat"), QStringLiteral("sms")}),
        draft(QStringLiteral("站会"), QStringLiteral("weekly"),
            {{QStringLiteral("mode"), QStringLiteral("workday")},
                {QStringLiteral("weekdays"), numbers({1, 2, 3, 4, 5})}},
            QStringLiteral("09:30"), 0, {QStringLiteral("email")}),
        draft(QStringLiteral("健身房"), QStringLiteral("weekly"),
            {{QStringLiteral("mode"), QStringLiteral("custom")},
                {QStringLiteral("weekdays"), numbers({2, 4, 6})}},
            QStringLiteral("19:00")),
        draft(QStringLiteral("给绿萝浇水"), QStringLiteral("weekly"),
            {{QStringLiteral("mode"), QStringLiteral("interval")},
                {QStringLiteral("interval_days"), 3}, {QStringLiteral("start_date"), day(-1)}},
            QStringLiteral("08:30")),
        draft(QStringLiteral("喝水"), QStringLiteral("health"),
            {{QStringLiteral("intervals"),
                QJsonArray {QStringLiteral("09:00"), QStringLiteral("11:00"),
                    QStringLiteral("15:00"), QStringLiteral("17:00")}}},
            QStringLiteral("09:00"), 0, {QStringLiteral("wechat"), QStringLiteral("voice")}),
    };
    const QList<ReminderDraft> done {
        draft(QStringLiteral("体检预约"), QStringLiteral("todo"),
            {{QStringLiteral("date"), day(-5)}}),
        draft(QStringLiteral("提交年度报告"), QStringLiteral("countdown"),
            {{QStringLiteral("target_date"), day(-1)}}),
    };
    // done is appended after active, so the ids for the completed reminders come last.
    QList<ReminderDraft> all = active + done;
    for (ReminderDraft &d : all) {
        // Each config goes through the same validation and normalization as user input; one
        // invalid entry stops seeding before anything is stored, and the error names its title.
        Outcome<QJsonObject> config = reminderInput::config(d.type, d.config);
        if (!config)
            return QStringLiteral("demo reminder '%1' is not valid: %2")
                .arg(d.title, config.failure().msg);
        d.config = *config;
    }
    const Outcome<QStringList> ids = m_reminders.insert(user.id, all);
    if (!ids)
        return QStringLiteral("cannot store the demo reminders");
    // Indexes from active.size() on are the done drafts, which relies on insert returning ids in
    // draft order; with 13 active and 2 done, ids 13 and 14 are set to completed.
    for (qsizetype i = active.size(); i < ids->size(); ++i)
        m_reminders.setState(ids->at(i), QStringLiteral("completed"), std::nullopt);
    // Installs the medicine scene with its name filled and a single channel; a failure message is
    // passed on.
    const Outcome<QString> installed = m_scenes.installScene(user.id, QStringLiteral("medicine"),
        {{QStringLiteral("name"), QStringLiteral("维生素 C")}}, {QStringLiteral("wechat")});
    if (!installed)
        return QStringLiteral("cannot install the demo scene: %1").arg(installed.failure().msg);
    return std::nullopt;
}

void DemoSeed::addDeliveries(const UserRecord &user)
{
    // One log entry: days back from today, Beijing time of day, title and channel list.
    struct Past final {
        int daysAgo;
        const char *time;
        const char *title;
        QStringList channels;
    };
    const QList<Past> past {
        {6, "09:30", "站会", {QStringLiteral("email")}},
        {5, "10:00", "信用卡还款", {QStringLiteral("wechat"), QStringLiteral("sms")}},
        {4, "19:00", "健身房", {QStringLiteral("wechat")}},
        {3, "08:30", "给绿萝浇水", {QStringLiteral("wechat")}},
        {2, "09:00", "交水电费", {QStringLiteral("wechat")}},
        {2, "11:00", "喝水", {QStringLiteral("wechat"), QStringLiteral("voice")}},
        {1, "09:30", "站会", {QStringLiteral("email")}},
        {1, "15:00", "喝水", {QStringLiteral("wechat"), QStringLiteral("voice")}},
        {1, "20:00", "吃药：维生素 C", {QStringLiteral("wechat")}},
    };
    int n = 0;
    for (const Past &entry : past) {
        // Each entry becomes a Beijing instant, so {2, "11:00"} is 11:00 two days before m_today.
        const QDateTime at = beijing::at(
            m_today.addDays(-entry.daysAgo), parseTimeOfDay(QString::fromLatin1(entry.time)));
        // No reminder id is given, and the keys demo-1 to demo-9 are fixed, so recording this list
        // again would be ignored by the unique fire_key.
        m_deliveries.record(user, {}, QString::fromUtf8(entry.title), entry.channels, at,
            QStringLiteral("demo-%1").arg(++n));
    }
}

} // namespace tokala::devserver

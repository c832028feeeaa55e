/*
 * Defines the reminder scenes the client offers. Each scene carries a JSON description of its form
 * and a builder that turns the submitted values and today's date into reminder drafts. Small
 * helpers compose the field objects, and the builders read values loosely through str and num, so
 * a missing key reads as empty text or 0. The scene, category and banner lists are built once, on
 * first use, as function-local statics. find searches the scene list in order and returns a
 * pointer into that static list.
 */
#include "SceneCatalogue.h"

#include "Clock.h"

#include <QTime>

namespace tokala::devserver::sceneCatalogue {

namespace {

using Values = QJsonObject;
using Drafts = Outcome<QList<ReminderDraft>>;

// ---- form fields ---------------------------------------------------------------------------

QJsonObject field(const char *key, const char *label, const char *type, bool required = false)
{
    // required is written only when true, so an optional field simply lacks the key.
    QJsonObject f {
        {QStringLiteral("key"), QString::fromUtf8(key)},
        {QStringLiteral("label"), QString::fromUtf8(label)},
        {QStringLiteral("type"), QString::fromUtf8(type)},
    };
    if (required)
        f.insert(QStringLiteral("required"), true);
    return f;
}

// Takes the object by value and returns it with one more key, so calls can be nested.
QJsonObject with(QJsonObject f, const char *key, const QJsonValue &value)
{
    f.insert(QString::fromUtf8(key), value);
    return f;
}

QJsonObject text(const char *key, const char *label, const char *placeholder, bool required)
{
    return with(field(key, label, "text", required), "placeholder", QString::fromUtf8(placeholder));
}

QJsonObject number(const char *key, const char *label, int min, int max, int byDefault)
{
    // Number fields are always required and carry their bounds and their default.
    QJsonObject f = with(field(key, label, "number", true), "min", min);
    f = with(f, "max", max);
    return with(f, "default", byDefault);
}

// Time, times, weekdays and select fields are likewise always required; only text and plain fields
// choose.
QJsonObject time(const char *key, const char *label, const char *byDefault)
{
    return with(field(key, label, "time", true), "default", QString::fromUtf8(byDefault));
}

QJsonObject times(const char *key, const char *label, const QStringList &byDefault)
{
    return with(field(key, label, "times", true), "default", QJsonArray::fromStringList(byDefault));
}

QJsonObject weekdays(const char *key, const char *label, const QJsonArray &byDefault)
{
    return with(field(key, label, "weekdays", true), "default", byDefault);
}

// A select choice. Its value may be text, a number or a bool, as the scenes below use them.
QJsonObject option(const char *label, const QJsonValue &value)
{
    return {{QStringLiteral("label"), QString::fromUtf8(label)}, {QStringLiteral("value"), value}};
}

QJsonObject select(
    const char *key, const char *label, const QJsonArray &options, const QJsonValue &byDefault)
{
    return with(with(field(key, label, "select", true), "options", options), "default", byDefault);
}

QJsonObject hint(QJsonObject f, const char *text)
{
    return with(std::move(f), "hint", QString::fromUtf8(text));
}

// ---- reading values ------------------------------------------------------------------------

QString str(const Values &values, const char *key)
{
    // A missing key or a non-string value gives empty text.
    return values.value(QString::fromUtf8(key)).toString();
}

qint64 num(const Values &values, const char *key)
{
    // JSON numbers are doubles, so the value is truncated toward zero (2.9 gives 2). A missing or
    // non-number key gives 0.
    return static_cast<qint64>(values.value(QString::fromUtf8(key)).toDouble());
}

QJsonArray numbers(std::initializer_list<int> list)
{
    QJsonArray array;
    for (const int n : list)
        array.append(n);
    return array;
}

// Sets only the fields a scene uses; notification keeps ReminderDraft's default and titleSanitized
// stays false.
ReminderDraft draft(const QString &title, const char *type, QJsonObject config,
    const QString &time = QStringLiteral("09:00"), qint64 advanceDays = 0)
{
    ReminderDraft d;
    d.title = title;
    d.type = QString::fromUtf8(type);
    d.config = std::move(config);
    d.time = time;
    d.advanceDays = advanceDays;
    return d;
}

// ---- the scenes ----------------------------------------------------------------------------

Drafts drinkWater(const Values &v, QDate /*today*/)
{
    // The chosen times go straight into the health config's intervals array, unchanged.
    return QList {draft(QStringLiteral("喝水啦"), "health",
        {{QStringLiteral("intervals"), v.value(QStringLiteral("times"))}})};
}

Drafts medicine(const Values &v, QDate /*today*/)
{
    return QList {draft(QStringLiteral("吃药：") + str(v, "name"), "health",
        {{QStringLiteral("intervals"), v.value(QStringLiteral("times"))}})};
}

Drafts weekendSport(const Values &v, QDate /*today*/)
{
    // A weekly reminder in custom mode on the picked days, at the chosen time.
    return QList {draft(str(v, "sport") + QStringLiteral("时间到"), "weekly",
        {{QStringLiteral("mode"), QStringLiteral("custom")},
            {QStringLiteral("weekdays"), v.value(QStringLiteral("days"))}},
        str(v, "time"))};
}

Drafts stretch(const Values &v, QDate /*today*/)
{
    const QTime from = parseTimeOfDay(str(v, "from"));
    const QTime to = parseTimeOfDay(str(v, "to"));
    const qint64 every = num(v, "every");
    // The two are compared as times of day, so a range that crosses midnight is refused.
    if (to <= from)
        return badRequest(QStringLiteral("「结束」要晚于「开始」"));
    QStringList times;
    // Steps from the start by every minutes while within the end, up to 48 times. With every 90
    // from 09:00 to 18:00 this gives 09:00, 10:30, 12:00, 13:30, 15:00, 16:30 and 18:00.
    for (QTime t = from; t.isValid() && t <= to && times.size() < 48; t = t.addSecs(every * 60)) {
        times.append(t.toString(QStringLiteral("HH:mm")));
        // QTime wraps at midnight, so a step that does not move forward ends the loop. From 23:00
        // every 60 minutes the next time would be 00:00, which is not after 23:00. A step of 0
        // also stops after one time.
        if (t.addSecs(every * 60) <= t)
            break; // past midnight
    }
    return QList {draft(QStringLiteral("起来活动一下"), "health",
        {{QStringLiteral("intervals"), QJsonArray::fromStringList(times)}})};
}

Drafts creditCard(const Values &v, QDate /*today*/)
{
    const QString bank = str(v, "bank");
    // An annual kind that fires every month on the chosen day, which the form keeps in 1..28 so
    // that every month has it. advance moves the firing that many days earlier.
    return QList {draft(bank + QStringLiteral("信用卡还款"), "annual",
        {{QStringLiteral("months"), numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
            {QStringLiteral("days"), QJsonArray {num(v, "day")}}},
        str(v, "time"), num(v, "advance"))};
}

Drafts rent(const Values &v, QDate /*today*/)
{
    const qint64 cycle = num(v, "cycle");
    QJsonArray months;
    // Months run from January in steps of the cycle: 1 gives every month, 3 gives 1, 4, 7, 10, and
    // 6 gives 1 and 7.
    for (int month = 1; month <= 12; month += int(cycle))
        months.append(month);
    return QList {draft(QStringLiteral("交房租"), "annual",
        {{QStringLiteral("months"), months}, {QStringLiteral("days"), QJsonArray {num(v, "day")}}},
        str(v, "time"))};
}

Drafts countdown(const Values &v, QDate /*today*/)
{
    // The target date is passed on as the text the form sent.
    return QList {draft(QStringLiteral("距离") + str(v, "name"), "countdown",
        {{QStringLiteral("target_date"), str(v, "date")}})};
}

Drafts meeting(const Values &v, QDate /*today*/)
{
    // An empty topic falls back to the default meeting name.
    const QString topic = str(v, "topic").isEmpty() ? QStringLiteral("周会") : str(v, "topic");
    return QList {draft(topic, "weekly",
        {{QStringLiteral("mode"), QStringLiteral("custom")},
            {QStringLiteral("weekdays"), v.value(QStringLiteral("days"))}},
        str(v, "time"))};
}

Drafts report(const Values &v, QDate /*today*/)
{
    return QList {draft(QStringLiteral("交") + str(v, "name"), "todo",
        {{QStringLiteral("date"), str(v, "date")}}, str(v, "time"), num(v, "advance"))};
}

Drafts familyBirthday(const Values &v, QDate /*today*/)
{
    const QDate day = parseDay(str(v, "date"));
    // The calendar select sends false for solar and true for lunar.
    const bool lunar = v.value(QStringLiteral("calendar")).toBool();
    QJsonObject config {
        {QStringLiteral("is_lunar"), lunar}, {QStringLiteral("birth_year"), day.year()}};
    // The lunar day is taken from the picked date's day number, and lunar months have at most 30
    // days, so the 31st is refused.
    if (lunar && day.day() > 30)
        return badRequest(QStringLiteral("农历一个月最多 30 天，请换一天"));
    // Lunar birthdays store lunar_month and lunar_day, solar ones month and day. birth_year is the
    // picked year either way.
    config.insert(lunar ? QStringLiteral("lunar_month") : QStringLiteral("month"), day.month());
    config.insert(lunar ? QStringLiteral("lunar_day") : QStringLiteral("day"), day.day());
    return QList {draft(str(v, "name") + QStringLiteral("的生日"), "birthday", config,
        str(v, "time"), num(v, "advance"))};
}

Drafts anniversary(const Values &v, QDate /*today*/)
{
    const QDate day = parseDay(str(v, "date"));
    const QString name = str(v, "name").isEmpty() ? QStringLiteral("恋爱纪念日") : str(v, "name");
    // Stored as a solar birthday-kind reminder marked with anniversary_kind love. An empty name
    // gets the default title.
    return QList {draft(name, "birthday",
        {{QStringLiteral("is_lunar"), false}, {QStringLiteral("month"), day.month()},
            {QStringLiteral("day"), day.day()}, {QStringLiteral("birth_year"), day.year()},
            {QStringLiteral("anniversary_kind"), QStringLiteral("love")}})};
}

Drafts arriveHome(const Values &v, QDate today)
{
    // The location field sends an object, and only its name is used, in the title.
    const QString place
        = v.value(QStringLiteral("place")).toObject().value(QStringLiteral("name")).toString();
    const QString note
        = str(v, "note").isEmpty() ? QStringLiteral("看看有没有事要做") : str(v, "note");
    return QList {draft(QStringLiteral("到%1后：%2").arg(place, note), "todo",
        {{QStringLiteral("date"), dayText(today)}})};
}

Scene scene(const char *id, const char *name, const char *cat, const char *icon, const char *desc,
    QJsonArray fields, std::function<Drafts(const Values &, QDate)> build)
{
    // Packs the texts and the builder into a Scene in field order.
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(cat),
        QString::fromUtf8(icon), QString::fromUtf8(desc), std::move(fields), std::move(build)};
}

QList<Scene> makeScenes()
{
    // Each option's label and value are the same text, so the chosen value goes into the title as
    // shown.
    const QJsonArray sports {option("跑步", QStringLiteral("跑步")),
        option("游泳", QStringLiteral("游泳")), option("骑行", QStringLiteral("骑行")),
        option("羽毛球", QStringLiteral("羽毛球"))};
    // Each form's keys must match what its builder reads. The list order is the order in which
    // find searches. The stretch interval values are minutes.
    return {
        scene("drink_water", "喝水提醒", "health", "💧", "每天按时喝水，身体棒棒",
            {hint(times("times", "提醒时间",
                      {QStringLiteral("09:00"), QStringLiteral("11:00"), QStringLiteral("14:00"),
                          QStringLiteral("16:00")}),
                "每个时间都会提醒一次")},
            drinkWater),
        scene("medicine", "按时吃药", "health", "💊", "按时按量，早日康复",
            {text("name", "药名", "比如：维生素 C", true),
                times("times", "吃药时间", {QStringLiteral("08:00"), QStringLiteral("20:00")})},
            medicine),
        scene("weekend_sport", "周末运动", "health", "🏃", "到点了就出门动一动",
            {weekdays("days", "哪几天", numbers({0, 6})), time("time", "几点", "07:30"),
                select("sport", "运动", sports, QStringLiteral("跑步"))},
            weekendSport),
        scene("stretch", "久坐起来动动", "work", "🧘", "上班时间定时提醒你站起来",
            {select("every", "间隔",
                 {option("每小时", 60), option("每两小时", 120), option("每 90 分钟", 90)}, 60),
                time("from", "开始", "09:00"), time("to", "结束", "18:00")},
            stretch),
        scene("credit_card", "信用卡还款", "life", "💳", "每月还款日前提醒，不再逾期",
            {text("bank", "银行", "比如：招商银行", false), number("day", "每月还款日", 1, 28, 10),
                number("advance", "提前几天", 0, 7, 2), time("time", "提醒时间", "10:00")},
            creditCard),
        scene("rent", "交房租", "life", "🏠", "按付款周期提醒交租",
            {select("cycle", "付款周期",
                 {option("每月", 1), option("每季度", 3), option("每半年", 6)}, 1),
                number("day", "交租日", 1, 28, 1), time("time", "提醒时间", "09:00")},
            rent),
        scene("countdown", "重要日子倒数", "life", "⏳", "考试、旅行、发布会，一天天数着",
            {text("name", "事件", "比如：考研", true), field("date", "日期", "date", true)},
            countdown),
        scene("arrive_home", "到家提醒", "life", "📍", "到了指定地点再提醒你",
            {field("place", "地点", "location", true),
                text("note", "要做的事", "比如：收快递", false)},
            arriveHome),
        scene("meeting", "每周例会", "work", "📅", "例会前提醒你准备材料",
            {weekdays("days", "每周哪几天", numbers({1})), time("time", "开会时间", "09:30"),
                text("topic", "会议名称", "比如：周会", false)},
            meeting),
        scene("report", "交报告", "work", "📝", "截止日前提醒，拖延克星",
            {text("name", "报告名称", "比如：周报", true), field("date", "截止日期", "date", true),
                time("time", "提醒时间", "17:00"), number("advance", "提前几天", 0, 7, 1)},
            report),
        scene("family_birthday", "家人生日", "family", "🎂", "公历农历都行，提前提醒准备礼物",
            {text("name", "谁的生日", "比如：妈妈", true),
                select("calendar", "历法", {option("公历", false), option("农历", true)}, false),
                hint(field("date", "生日", "date", true), "农历生日就按农历的月和日来选"),
                number("advance", "提前几天", 0, 30, 1), time("time", "提醒时间", "09:00")},
            familyBirthday),
        scene("anniversary", "恋爱纪念日", "family", "💕", "每年这一天，记得说爱你",
            {field("date", "在一起的那天", "date", true),
                text("name", "叫它什么", "比如：恋爱纪念日", false)},
            anniversary),
    };
}

} // namespace

const QList<SceneCategory> &categories()
{
    // The category ids are the cat values the scenes use.
    static const QList<SceneCategory> list {
        {QStringLiteral("health"), QStringLiteral("健康"), QStringLiteral("💪")},
        {QStringLiteral("life"), QStringLiteral("生活"), QStringLiteral("🏡")},
        {QStringLiteral("work"), QStringLiteral("工作学习"), QStringLiteral("💼")},
        {QStringLiteral("family"), QStringLiteral("家人"), QStringLiteral("❤️")},
    };
    return list;
}

const QList<Scene> &scenes()
{
    // Built on the first call; later calls share the same list.
    static const QList<Scene> list = makeScenes();
    return list;
}

const QList<SceneBanner> &banners()
{
    // Each banner names a scene by its id.
    static const QList<SceneBanner> list {
        {QStringLiteral("drink_water"), QStringLiteral("💧"), QStringLiteral("每天 8 杯水"),
            QStringLiteral("喝水提醒，一键添加")},
        {QStringLiteral("family_birthday"), QStringLiteral("🎂"), QStringLiteral("不再忘记家人生日"),
            QStringLiteral("农历生日也能提醒")},
        {QStringLiteral("credit_card"), QStringLiteral("💳"), QStringLiteral("信用卡不逾期"),
            QStringLiteral("还款日前自动提醒")},
    };
    return list;
}

const Scene *find(const QString &id)
{
    // A linear search; an unknown id gives nullptr.
    for (const Scene &scene : scenes()) {
        if (scene.id == id)
            return &scene;
    }
    return nullptr;
}

QJsonObject toJson(const Scene &scene)
{
    // The builder is not part of the JSON; the client gets only the form description.
    return {
        {QStringLiteral("id"), scene.id},
        {QStringLiteral("name"), scene.name},
        {QStringLiteral("cat"), scene.cat},
        {QStringLiteral("icon"), scene.icon},
        {QStringLiteral("desc"), scene.desc},
        {QStringLiteral("fields"), scene.fields},
    };
}

} // namespace tokala::devserver::sceneCatalogue

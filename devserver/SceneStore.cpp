/*
 * Serves the scene store over the shared Reminders store and Clock. Requests are resolved to a
 * catalogue Scene by sceneRequestOf. drafts then passes the answers through readSceneForm and the
 * scene's build function, and normalises the title and config of each draft. preview reports when
 * those drafts would fire, using firstFire. install and installScene store the drafts as reminders
 * tagged with the scene id, and mine and uninstall later find them again by installation id.
 */
#include "SceneStore.h"

#include "Clock.h"
#include "FieldReader.h"
#include "Reminders.h"
#include "SceneCatalogue.h"
#include "SceneForm.h"
#include "Titles.h"

#include <QMap>

namespace tokala::devserver {

QString fireText(const QDateTime &instant)
{
    // The instant is converted to the Beijing zone first, so the text does not depend on the zone
    // the QDateTime carries.
    return instant.toTimeZone(beijing::zone()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

qint64 firesPerCycle(const QString &type, const QJsonObject &config)
{
    // Health counts its interval entries. Annual multiplies months by days, so two months with
    // three days each fire 6 times. Weekly, unless it is in interval mode, counts its weekdays.
    // Every other type, including weekly interval mode, counts 1. A missing array counts 0.
    if (type == QLatin1String("health"))
        return config.value(QStringLiteral("intervals")).toArray().size();
    if (type == QLatin1String("annual")) {
        return config.value(QStringLiteral("months")).toArray().size()
            * config.value(QStringLiteral("days")).toArray().size();
    }
    if (type == QLatin1String("weekly")
        && config.value(QStringLiteral("mode")).toString() != QLatin1String("interval"))
        return config.value(QStringLiteral("weekdays")).toArray().size();
    return 1;
}

SceneStore::SceneStore(Reminders &reminders, const Clock &clock)
    : m_reminders(reminders)
    , m_clock(clock)
{ }

Outcome<QJsonObject> SceneStore::list(const QString &userId, const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QStringList> caps
        = reader.textList(QStringLiteral("caps"), 64, 40, Presence::required);
    if (!reader.ok())
        return reader.failure();
    QJsonArray cats;
    for (const SceneCategory &cat : sceneCatalogue::categories()) {
        cats.append(QJsonObject {{QStringLiteral("id"), cat.id}, {QStringLiteral("name"), cat.name},
            {QStringLiteral("icon"), cat.icon}});
    }
    QJsonArray banners;
    for (const SceneBanner &banner : sceneCatalogue::banners()) {
        banners.append(QJsonObject {{QStringLiteral("app_id"), banner.appId},
            {QStringLiteral("icon"), banner.icon}, {QStringLiteral("title"), banner.title},
            {QStringLiteral("sub"), banner.sub}});
    }
    QJsonArray apps;
    for (const Scene &scene : sceneCatalogue::scenes()) {
        QJsonObject app = sceneCatalogue::toJson(scene);
        bool supported = true;
        // A scene is supported only if every field type appears in the client's caps. A scene with
        // no fields is therefore supported.
        for (const QJsonValue &field : scene.fields)
            supported = supported && caps->contains(field[QStringLiteral("type")].toString());
        app.insert(QStringLiteral("supported"), supported); // extra: the client may ignore it
        apps.append(app);
    }
    QJsonArray installed;
    for (const StoredReminder &reminder : m_reminders.ofUser(userId)) {
        // Installed lists each distinct scene id among the user's reminders, in the order the
        // reminders come. Reminders without a scene id are skipped.
        if (!reminder.appId.isEmpty() && !installed.contains(reminder.appId))
            installed.append(reminder.appId);
    }
    return QJsonObject {{QStringLiteral("cats"), cats}, {QStringLiteral("banners"), banners},
        {QStringLiteral("apps"), apps}, {QStringLiteral("installed"), installed}};
}

QJsonArray SceneStore::mine(const QString &userId)
{
    // One entry per installation, shown with its first reminder.
    QMap<QString, StoredReminder> primary;
    QStringList order;
    for (const StoredReminder &reminder : m_reminders.ofUser(userId)) {
        if (reminder.installationId.isEmpty())
            continue;
        // The first reminder seen for an installation fixes its position in the list. The reminder
        // whose own id equals the installation id later replaces it, so the entry shows the
        // installation's first reminder even if others come before it.
        if (!primary.contains(reminder.installationId)) {
            order.append(reminder.installationId);
            primary.insert(reminder.installationId, reminder);
        } else if (reminder.id == reminder.installationId) {
            primary.insert(reminder.installationId, reminder);
        }
    }
    QJsonArray items;
    for (const QString &installation : order) {
        // Every key in order was inserted into primary, so operator[] here only reads an existing
        // entry.
        const StoredReminder &reminder = primary[installation];
        const Scene *scene = sceneCatalogue::find(reminder.appId);
        QJsonObject item {
            {QStringLiteral("id"), installation},
            {QStringLiteral("app_id"), reminder.appId},
            {QStringLiteral("app_name"), scene ? scene->name : reminder.appId},
            {QStringLiteral("icon"), scene ? scene->icon : QStringLiteral("📦")},
            {QStringLiteral("title"), reminder.title},
            {QStringLiteral("fire_times"), firesPerCycle(reminder.type, reminder.config)},
        };
        ReminderDraft asDraft {reminder.title, false, reminder.type, reminder.config,
            reminder.advanceDays, reminder.time, reminder.notification};
        // Only active installations get a next firing time. It is computed by rebuilding a draft
        // from the stored reminder and passing it through firstFire.
        if (reminder.status == QLatin1String("active")) {
            if (const std::optional<QDateTime> next = firstFire(asDraft))
                item.insert(QStringLiteral("next_fire_date"), fireText(*next));
        }
        items.append(item);
    }
    return items;
}

Outcome<SceneStore::SceneRequest> SceneStore::sceneRequestOf(const QJsonObject &body) const
{
    FieldReader reader(body);
    const std::optional<QString> appId
        = reader.text(QStringLiteral("app_id"), Presence::required, 64);
    if (!reader.ok())
        return reader.failure();
    const Scene *scene = sceneCatalogue::find(*appId);
    // An unknown scene fails with not-found before the input is read.
    if (!scene)
        return Failure {codes::notFound, QStringLiteral("没有这个场景")};
    // A missing input becomes an empty object, so every field takes its fallback in readSceneForm.
    QJsonObject input = reader.object(QStringLiteral("input")).value_or(QJsonObject());
    if (!reader.ok())
        return reader.failure();
    return SceneRequest {scene, std::move(input)};
}

Outcome<QList<ReminderDraft>> SceneStore::drafts(const Scene &scene, const QJsonObject &input) const
{
    // The same Beijing day feeds both the form defaults and build, so a defaulted date and the
    // scene's own date logic agree.
    const QDate today = beijing::dateOf(m_clock.now());
    const Outcome<QJsonObject> values = readSceneForm(scene.fields, input, today);
    if (!values)
        return values.failure();
    Outcome<QList<ReminderDraft>> built = scene.build(*values, today);
    if (!built)
        return built.failure();
    for (ReminderDraft &draft : *built) {
        const CleanTitle title = cleanTitle(draft.title);
        // A title that cleans to nothing takes the scene's name.
        draft.title = title.text.isEmpty() ? scene.name : title.text;
        // Each built config is re-checked for its type. The first failure discards all drafts.
        Outcome<QJsonObject> config = reminderInput::config(draft.type, draft.config);
        if (!config)
            return config.failure();
        draft.config = *config;
    }
    return built;
}

std::optional<QDateTime> SceneStore::firstFire(const ReminderDraft &draft) const
{
    const QDateTime now = m_clock.now();
    const Due due = dueOf(draft.type, draft.config, draft.advanceDays, draft.time, now);
    if (!due.nextFireDate)
        return std::nullopt;
    if (draft.type != QLatin1String("health"))
        return beijing::at(*due.nextFireDate, parseTimeOfDay(draft.time));
    std::optional<QDateTime> first;
    // Health intervals are walked in config order, and the first one later than now is returned.
    // For intervals ["08:00","20:00"] with now at 21:00 on the due day, neither is later, so 08:00
    // of that day is returned. With no intervals the result is empty.
    for (const QJsonValue &time : draft.config.value(QStringLiteral("intervals")).toArray()) {
        const QDateTime instant = beijing::at(*due.nextFireDate, parseTimeOfDay(time.toString()));
        if (!first)
            first = instant; // the earliest, should every time of the day be past
        if (instant > now)
            return instant;
    }
    return first;
}

Outcome<QJsonObject> SceneStore::preview(const QJsonObject &body)
{
    const Outcome<SceneRequest> request = sceneRequestOf(body);
    if (!request)
        return request.failure();
    const Outcome<QList<ReminderDraft>> built = drafts(*request->scene, request->input);
    if (!built)
        return built.failure();
    // Title and fire count come from the first draft only, while count covers all drafts.
    QJsonObject answer {
        {QStringLiteral("title"), built->first().title},
        {QStringLiteral("fire_times"), firesPerCycle(built->first().type, built->first().config)},
        {QStringLiteral("count"), qint64(built->size())},
    };
    std::optional<QDateTime> earliest;
    for (const ReminderDraft &draft : *built) {
        const std::optional<QDateTime> first = firstFire(draft);
        // first_fire_date is the earliest first firing across all drafts. It is left out if no
        // draft has one.
        if (first && (!earliest || *first < *earliest))
            earliest = first;
    }
    if (earliest)
        answer.insert(QStringLiteral("first_fire_date"), fireText(*earliest));
    return answer;
}

Outcome<QString> SceneStore::installScene(const QString &userId, const QString &appId,
    const QJsonObject &input, const QStringList &notification)
{
    const Scene *scene = sceneCatalogue::find(appId);
    if (!scene)
        return Failure {codes::notFound, QStringLiteral("没有这个场景")};
    Outcome<QList<ReminderDraft>> built = drafts(*scene, input);
    if (!built)
        return built.failure();
    // Every draft gets the caller's notification channels, overwriting whatever build set. The
    // channels are not validated here.
    for (ReminderDraft &draft : *built)
        draft.notification = notification;
    // The scene id is stored with each reminder, which list and mine later read back as the app
    // id. The first returned id is the installation id.
    const Outcome<QStringList> ids = m_reminders.insert(userId, *built, scene->id);
    if (!ids)
        return ids.failure();
    return ids->first();
}

Outcome<QJsonObject> SceneStore::install(const QString &userId, const QJsonObject &body)
{
    const Outcome<SceneRequest> request = sceneRequestOf(body);
    if (!request)
        return request.failure();
    // Absence and null are rejected here before the channels are parsed by
    // reminderInput::notification. The scene request is checked first, so an unknown scene reports
    // not-found ahead of a missing choice.
    const QJsonValue chosen = body.value(QStringLiteral("notification"));
    if (chosen.isUndefined() || chosen.isNull())
        return badRequest(QStringLiteral("选一个提醒方式"));
    const Outcome<QStringList> notification = reminderInput::notification(chosen);
    if (!notification)
        return notification.failure();
    const Outcome<QString> installation
        = installScene(userId, request->scene->id, request->input, *notification);
    if (!installation)
        return installation.failure();
    return QJsonObject {{QStringLiteral("id"), *installation}};
}

Outcome<QJsonObject> SceneStore::uninstall(const QString &userId, const QJsonObject &body)
{
    FieldReader reader(body);
    const std::optional<QString> id = reader.text(QStringLiteral("id"), Presence::required, 64);
    if (!reader.ok())
        return reader.failure();
    const int removed = m_reminders.removeInstallation(userId, *id);
    // Removing nothing is reported as not-found, so uninstalling the same installation twice fails
    // the second time.
    if (removed == 0)
        return Failure {codes::notFound, QStringLiteral("这个场景已经卸载了")};
    return QJsonObject {{QStringLiteral("removed"), removed}};
}

} // namespace tokala::devserver

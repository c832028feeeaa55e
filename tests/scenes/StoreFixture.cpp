/*
 * Seeds a fake reminder service with a profile, a non-member status, a store catalogue and the
 * user's added scenes, then builds the auth, reminder store and sheet model against it. When
 * signed in, the store loads once before the model exists. The request log is cleared last, so
 * tests count only their own requests. loadCatalogue and openScene then drive the model: loading
 * waits until the added scenes were requested and have arrived, and opening finds a scene by id in
 * the loaded app list. Anything missing ends the run with qFatal.
 */
#include "StoreFixture.h"

#include "AwaitTask.h"
#include "JsonText.h"

namespace tokala::test {

QByteArray storeCatalogue()
{
    // The credit card scene has a number bounded 1 to 10 with default 5; arrive_home has a
    // required location field.
    return R"({
      "cats": [{"id": "life", "name": "生活", "icon": "🏡"}, {"id": "health", "name": "健康", "icon": "💪"}],
      "banners": [{"app_id": "credit_card", "icon": "💳", "title": "信用卡不逾期", "sub": "还款日前提醒"}],
      "apps": [
        {"id": "credit_card", "name": "信用卡还款", "cat": "life", "icon": "💳", "desc": "每月还款日前提醒",
         "fields": [
           {"key": "bank", "label": "银行", "type": "text", "placeholder": "比如：招商银行"},
           {"key": "day", "label": "每月还款日", "type": "number", "required": true, "min": 1, "max": 10, "default": 5},
           {"key": "advance", "label": "提前几天", "type": "number"},
           {"key": "time", "label": "提醒时间", "type": "time", "default": "10:00", "hint": "到点提醒"}]},
        {"id": "drink_water", "name": "喝水提醒", "cat": "health", "icon": "💧", "desc": "每天按时喝水",
         "fields": [
           {"key": "times", "label": "提醒时间", "type": "times", "required": true, "default": ["09:00", "15:00"]},
           {"key": "days", "label": "哪几天", "type": "weekdays", "default": [1, 2, 3, 4, 5]},
           {"key": "size", "label": "杯子", "type": "select", "default": 300,
            "options": [{"label": "小杯", "value": 200}, {"label": "大杯", "value": 300}]}]},
        {"id": "arrive_home", "name": "到家提醒", "cat": "life", "icon": "📍", "desc": "到了再提醒你",
         "fields": [
           {"key": "place", "label": "地点", "type": "location", "required": true},
           {"key": "note", "label": "要做的事", "type": "text"}]}
      ],
      "installed": ["drink_water"]
    })";
}

QByteArray storeMine()
{
    // Only the first entry carries a next fire date and a fire count, so the second exercises
    // those fields being absent.
    return R"([
      {"id": "r1", "app_id": "drink_water", "app_name": "喝水提醒", "icon": "💧", "title": "喝水啦",
       "next_fire_date": "2026-05-07 15:00", "fire_times": 2},
      {"id": "r2", "app_id": "credit_card", "app_name": "信用卡还款", "icon": "💳", "title": "信用卡还款"}
    ])";
}

StoreFixture::StoreFixture(FakeReminderService &service, bool signedIn)
    : service(service)
{
    service.data.insert(QStringLiteral("me"),
        parseJsonObject(R"({"mp_openid":"o1","mp_follow_status":"following","email":""})"));
    service.data.insert(
        QStringLiteral("membership"), QJsonObject {{QStringLiteral("is_member"), false}});
    service.data.insert(QStringLiteral("storeList"), parseJson(storeCatalogue()));
    service.data.insert(QStringLiteral("storeMine"), parseJson(storeMine()));
    // The store is made after auth and loads with it, so auth must exist first.
    auth = service.makeAuth(signedIn);
    store = service.makeStore();
    if (signedIn)
        awaitTask(store->load(*auth, true));
    model = std::make_unique<StoreSheetModel>(
        *store, *auth, StoreSheetModel::Options {.bases = service.storeOptions().bases});
    // Requests made during setup are dropped here, so counts seen by the tests start at zero.
    service.clearRequests();
}

const StoreField &StoreFixture::fieldOf(const StoreSheetModel &model, const QString &key)
{
    // A linear search by key over the open form's app fields; an absent key ends the run, so a
    // returned reference always points into the model's form.
    for (const StoreField &field : model.form().app().fields) {
        if (field.key == key)
            return field;
    }
    qFatal("no field %s in the open form", qPrintable(key));
}

void StoreFixture::loadCatalogue()
{
    model->load();
    // Waits for both the storeMine request and a non-empty mine list; a false result from
    // waitUntil ends the run.
    if (!waitUntil([&] {
            return service.count(QStringLiteral("storeMine")) > 0 && !model->mine().isEmpty();
        }))
        qFatal("the catalogue did not load");
}

void openScene(StoreSheetModel &model, const QString &id)
{
    // data() is null until a catalogue has loaded.
    if (!model.data())
        qFatal("no catalogue loaded");
    const QList<StoreApp> &apps = model.data()->apps;
    for (qsizetype index = 0; index < apps.size(); ++index) {
        if (apps.at(index).id == id) {
            // open takes the position in the apps list, not the id.
            model.open(index);
            return;
        }
    }
    qFatal("no scene %s", qPrintable(id));
}

} // namespace tokala::test

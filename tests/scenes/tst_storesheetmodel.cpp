// The scene store's state against the loopback service: loading and its failures, the category
// filter, the channels a form starts with, the preview's debounce, installing with its failure
// texts, uninstalling, and signing out.
#include "scenes/StoreSheetModel.h"

#include "AwaitTask.h"
#include "JsonText.h"
#include "MockClock.h"
#include "Settle.h"
#include "StoreFixture.h"

#include "scenes/StoreTexts.h"

#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The fixed instant the mock clock starts from, so the preview debounce and the form's defaults
// are the same on every run.
QDateTime testStart()
{
    return QDateTime(QDate(2026, 5, 7), QTime(10, 0));
}

// Builds a canned answer from a status and a body. Despite the name, it is also used for
// successful answers, such as the removed row.
CannedResponse failure(int status, const QByteArray &body)
{
    return {status, body};
}

// Sorting lets two lists be compared regardless of order. The channels come from a QSet, whose
// order is not fixed.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestStoreSheetModel final : public QObject
{
    Q_OBJECT

private:
    // Shared by every test; it is started once and reset before each test function.
    FakeReminderService m_service;

    // Lets the debounce pass and waits for the preview it sends to be answered.
    static void settlePreview(StoreFixture &fixture, const MockClock::Guard &clock, int previews)
    {
        // Runs the mock clock by one full delay after the last edit, which fires the debounce
        // timer.
        clock->elapse(StoreSheetModel::previewDelay);
        // previews is the total number of preview requests expected so far, not the number for
        // this call. The second call in quickEditsSendOnePreview passes 2.
        QVERIFY(waitUntil([&] { return fixture.service.count(u"storePreview"_s) == previews; }));
        syncWithLoopback();
    }

    // One more turn through the network and the event loop: any answer already on its way has
    // been applied afterwards.
    static void syncWithLoopback() { runPendingEvents(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    void loadsCatalogueThenAddedScenes()
    {
        StoreFixture fixture(m_service);
        StoreSheetModel &model = *fixture.model;
        // Loading already counts as under way before loadCatalogue is called.
        QVERIFY(model.isLoading());
        fixture.loadCatalogue();
        // The catalogue is requested first and the added scenes after it. The catalogue request
        // carries the list action.
        QCOMPARE(m_service.ops(), (QStringList {u"storeList"_s, u"storeMine"_s}));
        QCOMPARE(m_service.bodyOf(u"storeList"_s).value(u"action"_s).toString(), u"list"_s);
        QVERIFY(!model.isLoading());
        QCOMPARE(model.loadError(), std::nullopt);
        QCOMPARE(model.data()->apps.size(), 3);
        QCOMPARE(model.mine().size(), 2);
        QVERIFY(model.isInstalled(u"drink_water"_s));
        QVERIFY(!model.isInstalled(u"credit_card"_s));
        // visibleApps holds indices into data()->apps, not scene ids.
        QCOMPARE(model.visibleApps(), (QList<qsizetype> {0, 1, 2}));

        QSignalSpy listChanged(&model, &StoreSheetModel::listChanged);
        model.setCategory(u"life"_s);
        QCOMPARE(model.visibleApps(), (QList<qsizetype> {0, 2}));
        model.setCategory(u"health"_s);
        QCOMPARE(model.visibleApps(), (QList<qsizetype> {1}));
        // An unknown category matches nothing, and an empty string clears the filter again.
        model.setCategory(u"nothing here"_s);
        QCOMPARE(model.visibleApps(), QList<qsizetype>());
        model.setCategory(QString());
        QCOMPARE(model.visibleApps().size(), 3);
        // Each of the four changes of category emitted listChanged once.
        QCOMPARE(listChanged.count(), 4);
    }

    void withoutTokenNothingIsSent()
    {
        // Signed out: load() sets the sign-in text at once, with no request to wait for.
        StoreFixture fixture(m_service, false);
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        model.load();
        QCOMPARE(model.loadError(), StoreTexts::signInFirst);
        StoreApp app;
        app.id = u"credit_card"_s;
        model.open(app);
        model.install();
        // The mock clock runs a second and the event loop turns once. Neither opening, installing
        // nor any preview has reached the service, and the model is not saving.
        clock->elapse(1s);
        runPendingEvents();
        QCOMPARE(m_service.ops(), QStringList());
        QVERIFY(!model.saving());
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<CannedResponse>("answer");
        QTest::addColumn<bool>("catalogue"); // whether the catalogue is shown
        QTest::addColumn<std::optional<QString>>("error");

        // Any failure of the catalogue gives the load-failed text and no data. When only the added
        // scenes fail, there is no error and the catalogue still shows.
        const std::optional<QString> failed = StoreTexts::loadFailed;
        QTest::newRow("catalogue: server error")
            << u"storeList"_s << failure(500, {}) << false << failed;
        QTest::newRow("catalogue: refused by the service")
            << u"storeList"_s << failure(200, R"({"code":500,"msg":"维护中"})") << false << failed;
        QTest::newRow("catalogue: not JSON")
            << u"storeList"_s << failure(200, "<html>") << false << failed;
        // A scene without a fields array makes the whole catalogue fail, not just that scene.
        QTest::newRow("catalogue: a scene without its fields")
            << u"storeList"_s
            << failure(200,
                   R"({"code":0,"data":{"cats":[],"apps":[{"id":"a","name":"n","cat":"c","icon":"","desc":""}]}})")
            << false << failed;
        QTest::newRow("catalogue: connection dropped")
            << u"storeList"_s << CannedResponse {.hangUp = true} << false << failed;
        // When only the added scenes fail, no error is shown and the catalogue still shows.
        QTest::newRow("added scenes alone fail")
            << u"storeMine"_s << failure(500, {}) << true << std::optional<QString>();
        // An added-scenes answer in this shape, with a list under data, is treated like a failure.
        QTest::newRow("added scenes of the wrong shape")
            << u"storeMine"_s << failure(200, R"({"code":0,"data":{"list":[]}})") << true
            << std::optional<QString>();
    }

    void loadFailures()
    {
        QFETCH(QString, op);
        QFETCH(CannedResponse, answer);
        QFETCH(bool, catalogue);
        QFETCH(std::optional<QString>, error);

        StoreFixture fixture(m_service);
        // The override is set before load() so that the very first request receives it.
        m_service.overrides.insert(op, answer);
        StoreSheetModel &model = *fixture.model;
        model.load();
        QVERIFY(waitUntil([&] { return m_service.count(op) >= 1; }));
        QVERIFY(waitUntil([&] { return !model.isLoading(); }));
        // When only the added scenes fail, both requests must have been sent before the check. The
        // event-loop turn then applies their answers.
        if (catalogue)
            QVERIFY(waitUntil([&] { return m_service.requests().size() == 2; }));
        runPendingEvents();
        QCOMPARE(model.loadError(), error);
        QCOMPARE(model.data().has_value(), catalogue);
        QVERIFY(model.mine().isEmpty());
        // None of these failures signs the user out; only a 401 does, as in rejectedTokenSignsOut.
        QCOMPARE(fixture.auth->state(), AuthStore::LoginState::loggedIn);
    }

    // Odd catalogues still load, and every scene in them can be opened.
    void oddCatalogueLoads()
    {
        StoreFixture fixture(m_service);
        QJsonArray options;
        // A select field with 5,000 options.
        for (int index = 0; index < 5'000; ++index)
            options.append(QJsonObject {{u"label"_s, QString::number(index)}, {u"value"_s, index}});
        // The odd catalogue holds duplicate category ids, duplicate scene ids, an unknown field
        // type, null options with an object default, an extra key, a select field without options,
        // and a number field whose max lies below its min.
        const QJsonObject odd = parseJsonObject(R"({
          "cats": [{"id": "c", "name": "重复", "icon": ""}, {"id": "c", "name": "重复", "icon": ""}],
          "apps": [
            {"id": "x", "name": "一", "cat": "c", "icon": "", "desc": "", "extra": [1, 2],
             "fields": [{"key": "k", "label": "甲", "type": "hologram", "options": null, "default": {"a": 1}}]},
            {"id": "x", "name": "二", "cat": "missing", "icon": "", "desc": "",
             "fields": [{"key": "k", "label": "乙", "type": "select", "options": []},
                        {"key": "k", "label": "丙", "type": "number", "min": 50, "max": 3}]}
          ]})");
        QJsonObject catalogue = odd;
        QJsonArray apps = catalogue.value(u"apps"_s).toArray();
        // A link instead of an icon (written here: moc reads two slashes in a raw string as a
        // comment).
        QJsonObject second = apps.at(1).toObject();
        second.insert(u"icon"_s, u"https://example.invalid/a.png"_s);
        apps.replace(1, second);
        QJsonObject many {{u"id"_s, u"y"_s}, {u"name"_s, u"三"_s}, {u"cat"_s, u"c"_s},
            {u"icon"_s, QString()}, {u"desc"_s, QString()},
            {u"fields"_s,
                QJsonArray {QJsonObject {{u"key"_s, u"s"_s}, {u"label"_s, u"丁"_s},
                    {u"type"_s, u"select"_s}, {u"options"_s, options}}}}};
        apps.append(many);
        catalogue.insert(u"apps"_s, apps);
        // The catalogue is put on the service before loadCatalogue is called, so the load returns
        // it.
        m_service.data.insert(u"storeList"_s, catalogue);

        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        QCOMPARE(model.loadError(), std::nullopt);
        // Both scenes with the id x are kept, which makes three scenes in all.
        QCOMPARE(model.data()->apps.size(), 3);
        QCOMPARE(model.isInstalled(u"x"_s), false); // no "installed" at all
        model.setCategory(u"c"_s);
        // Category c holds scenes 0 and 2. Scene 1 points at a category the catalogue lacks.
        QCOMPARE(model.visibleApps(), (QList<qsizetype> {0, 2}));

        for (qsizetype index = 0; index < 3; ++index) {
            // Opening by index reaches both scenes with the id x, which opening by id could not
            // tell apart.
            model.open(index);
            QVERIFY(model.isFormOpen());
            QCOMPARE(model.form().app().name, model.data()->apps.at(index).name);
        }
        // A number field whose max lies below its min holds the min.
        model.open(1);
        const StoreField &number = model.form().app().fields.at(1);
        // With min 50 and max 3, setting 7 stores 50.
        model.setNumber(number, 7);
        QCOMPARE(model.form().inputJson(), QByteArray(R"({"k":50})"));
        model.selectOption(model.form().app().fields.at(0), 0); // no options: nothing
        QCOMPARE(model.form().inputJson(), QByteArray(R"({"k":50})"));
    }

    // A user who can use WeChat only starts with exactly WeChat; a blocked chip explains itself
    // and selects nothing.
    void channelsStartWithWhatTheUserCanUse()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        fixture.openScene(u"credit_card"_s);
        // The signed-in user here can use only the first channel, so the form starts with that
        // channel alone.
        QCOMPARE(model.channels(), QSet<QString> {u"wechat"_s});
        QCOMPARE(model.formError(), std::nullopt);

        // The SMS channel is blocked for a non-member and the email channel for a user with no
        // email. Each tap sets its own error text and leaves the channels unchanged.
        model.tapChannel(u"sms"_s);
        QCOMPARE(model.formError(), u"短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员"_s);
        QCOMPARE(model.channels(), QSet<QString> {u"wechat"_s});
        model.tapChannel(u"email"_s);
        QCOMPARE(model.formError(), u"还没填邮箱，请去微信小程序「嘟卡提醒」设置"_s);
        QCOMPARE(model.channels(), QSet<QString> {u"wechat"_s});

        // The allowed channel toggles off and back on.
        model.tapChannel(u"wechat"_s);
        QCOMPARE(model.channels(), QSet<QString>());
        model.tapChannel(u"wechat"_s);
        QCOMPARE(model.channels(), QSet<QString> {u"wechat"_s});

        // Opening a scene again starts afresh.
        model.tapChannel(u"wechat"_s);
        fixture.openScene(u"drink_water"_s);
        QCOMPARE(model.channels(), QSet<QString> {u"wechat"_s});
        QCOMPARE(model.formError(), std::nullopt);
    }

    // Three edits within the delay send one preview, with the last values.
    void quickEditsSendOnePreview()
    {
        StoreFixture fixture(m_service);
        // The canned preview answer the service returns until the override below.
        m_service.data.insert(u"storePreview"_s,
            parseJson(
                R"({"title":"信用卡还款","first_fire_date":"2026-05-08 10:00","fire_times":1,"count":1})"));
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        fixture.openScene(u"credit_card"_s);
        const StoreField &day = fixture.field(u"day"_s);

        // Opening the form scheduled a preview, and each edit restarts the wait. The edits come at
        // 300, 600 and 900 ms, so no request can go before 900 ms plus the delay. One millisecond
        // short of that, nothing has been sent.
        clock->elapse(300ms); // the preview of the opening is still waiting…
        model.setNumber(day, 6); // …and starts over
        clock->elapse(300ms);
        model.setNumber(day, 7);
        clock->elapse(300ms);
        model.setNumber(day, 8);
        clock->elapse(StoreSheetModel::previewDelay - 1ms);
        runPendingEvents();
        QCOMPARE(m_service.count(u"storePreview"_s), 0);
        QCOMPARE(model.preview(), std::nullopt);

        settlePreview(fixture, clock, 1);
        const QJsonObject body = m_service.bodyOf(u"storePreview"_s);
        QCOMPARE(body.value(u"app_id"_s).toString(), u"credit_card"_s);
        // The preview sends only the edited field, with its last value.
        QCOMPARE(body.value(u"input"_s).toObject(), (QJsonObject {{u"day"_s, 8}}));
        QVERIFY(waitUntil([&] { return model.preview().has_value(); }));
        // The preview line is built from first_fire_date.
        QCOMPARE(StoreTexts::previewLine(*model.preview()), u"首次提醒：2026-05-08 10:00"_s);

        // A failed preview shows none.
        m_service.overrides.insert(u"storePreview"_s, failure(200, R"({"code":400,"msg":"不对"})"));
        model.setNumber(day, 9);
        settlePreview(fixture, clock, 2);
        QVERIFY(waitUntil([&] { return !model.preview().has_value(); }));

        // Leaving the form cancels the waiting preview.
        model.setNumber(day, 10);
        model.closeForm();
        clock->elapse(1s);
        runPendingEvents();
        QCOMPARE(m_service.count(u"storePreview"_s), 2);
    }

    void noChannelSendsNothing()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        fixture.openScene(u"credit_card"_s);
        // Tapping the only channel off leaves none. install() then sets the no-channel error at
        // once, without starting to save.
        model.tapChannel(u"wechat"_s);
        model.install();
        QCOMPARE(model.formError(), StoreTexts::noChannel);
        QVERIFY(!model.saving());
        runPendingEvents();
        QCOMPARE(m_service.count(u"storeInstall"_s), 0);
    }

    void installFailures_data()
    {
        QTest::addColumn<CannedResponse>("answer");
        QTest::addColumn<QString>("error");

        QTest::newRow("the service's own message")
            << failure(200, R"({"code":400,"msg":"「药名」应为 50 字以内的文字"})")
            << u"「药名」应为 50 字以内的文字"_s;
        // A message of only a space counts as no message, which gives the generic failure text.
        QTest::newRow("refused without a message")
            << failure(200, R"({"code":400,"msg":" "})") << StoreTexts::installFailed;
        // For an HTTP error, the status code goes into the text.
        QTest::newRow("HTTP error")
            << failure(502, {}) << u"服务暂时不可用（HTTP 502），请稍后重试"_s;
    }

    // A failed install keeps the form open with its values and says why.
    void installFailures()
    {
        QFETCH(CannedResponse, answer);
        QFETCH(QString, error);

        StoreFixture fixture(m_service);
        m_service.overrides.insert(u"storeInstall"_s, answer);
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        fixture.openScene(u"credit_card"_s);
        model.setText(fixture.field(u"bank"_s), u"招商银行"_s);
        model.install();
        // Saving starts synchronously. The second call, made while the first runs, adds no
        // request.
        QVERIFY(model.saving());
        model.install(); // ignored while one runs
        QVERIFY(waitUntil([&] { return !model.saving(); }));
        QCOMPARE(m_service.count(u"storeInstall"_s), 1);
        QCOMPARE(model.formError(), error);
        QVERIFY(model.isFormOpen());
        // The form stays open with the typed bank, so the user can retry.
        QCOMPARE(model.form().inputJson(), QByteArray(R"({"bank":"招商银行"})"));
        // No reminders request: a failed install reloads nothing.
        QCOMPARE(m_service.count(u"reminders"_s), 0); // nothing reloaded
    }

    void installSendsTheFormThenReloadsEverything()
    {
        StoreFixture fixture(m_service);
        // A profile with an email makes email usable as well. store->load applies it, and
        // clearRequests then drops those requests from the count.
        m_service.data.insert(u"me"_s,
            parseJsonObject(
                R"({"mp_openid":"o1","mp_follow_status":"following","email":"a@b.c"})"));
        awaitTask(fixture.store->load(*fixture.auth, true));
        m_service.clearRequests();
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        fixture.openScene(u"drink_water"_s);
        // Both usable channels start selected.
        QCOMPARE(model.channels(), (QSet<QString> {u"wechat"_s, u"email"_s}));
        // addTime appends 12:00 after the default 09:00 and 15:00. Toggling 0 adds Sunday after
        // Monday to Friday.
        model.addTime(fixture.field(u"times"_s));
        model.toggleWeekday(fixture.field(u"days"_s), 0);
        model.install();
        QVERIFY(waitUntil([&] { return !model.saving(); }));
        QCOMPARE(model.formError(), std::nullopt);
        QVERIFY(!model.isFormOpen());

        const QJsonObject body = m_service.bodyOf(u"storeInstall"_s);
        QCOMPARE(body.value(u"action"_s).toString(), u"install"_s);
        QCOMPARE(body.value(u"app_id"_s).toString(), u"drink_water"_s);
        QCOMPARE(body.value(u"input"_s).toObject(),
            parseJsonObject(R"({"times":["09:00","15:00","12:00"],"days":[1,2,3,4,5,0]})"));
        QStringList channels;
        for (const QJsonValue &channel : body.value(u"notification"_s).toArray())
            channels.append(channel.toString());
        QCOMPARE(sorted(channels), (QStringList {u"email"_s, u"wechat"_s}));

        // The reminders first, then the catalogue and the added scenes again.
        QVERIFY(waitUntil([&] { return m_service.count(u"storeMine"_s) == 2; }));
        const QStringList ops = m_service.ops();
        const qsizetype install = ops.indexOf(u"storeInstall"_s);
        const qsizetype reminders = ops.indexOf(u"reminders"_s, install);
        const qsizetype reload = ops.indexOf(u"storeList"_s, install);
        // After the install, the reminders are reloaded before the catalogue.
        QVERIFY(install >= 0 && reminders > install && reload > reminders);
        // Every request of a full refresh appears after the install.
        for (const QString &op : FakeReminderService::fullRefresh)
            QVERIFY2(ops.mid(install).contains(op), qPrintable(op));
    }

    void uninstallReloadsOnlyOnSuccess_data()
    {
        QTest::addColumn<CannedResponse>("answer");
        QTest::addColumn<bool>("reloads");

        QTest::newRow("removed") << failure(200, R"({"code":0,"data":{"removed":1}})") << true;
        QTest::newRow("already gone")
            << failure(200, R"({"code":404,"msg":"这个场景已经卸载了"})") << false;
        QTest::newRow("server error") << failure(500, {}) << false;
    }

    void uninstallReloadsOnlyOnSuccess()
    {
        QFETCH(CannedResponse, answer);
        QFETCH(bool, reloads);

        StoreFixture fixture(m_service);
        m_service.overrides.insert(u"storeUninstall"_s, answer);
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        m_service.clearRequests();
        // The second added scene carries the reminder id r2.
        model.uninstall(model.mine().at(1));
        QVERIFY(waitUntil([&] { return m_service.count(u"storeUninstall"_s) == 1; }));
        QCOMPARE(m_service.bodyOf(u"storeUninstall"_s).value(u"id"_s).toString(), u"r2"_s);
        if (reloads) {
            QVERIFY(waitUntil([&] { return m_service.count(u"storeMine"_s) == 1; }));
            // On success, exactly a full refresh plus the uninstall and the reload of catalogue
            // and added scenes are sent, in any order.
            QCOMPARE(sorted(m_service.ops()),
                sorted(FakeReminderService::fullRefresh
                    + QStringList {u"storeUninstall"_s, u"storeList"_s, u"storeMine"_s}));
        } else {
            // A marker request proves nothing else followed the failure.
            awaitTask(fixture.store->load(*fixture.auth, false));
            QCOMPARE(m_service.count(u"storeList"_s), 0);
            QCOMPARE(m_service.count(u"holidays"_s), 0);
            QCOMPARE(model.loadError(), std::nullopt);
        }
        QCOMPARE(model.mine().size(), 2); // the fake lists the same again
    }

    // A token the service no longer accepts signs the user out; the sheet then asks for a login.
    void rejectedTokenSignsOut()
    {
        StoreFixture fixture(m_service);
        auto clock = MockClock::install(testStart());
        StoreSheetModel &model = *fixture.model;
        fixture.loadCatalogue();
        fixture.openScene(u"credit_card"_s);
        // The spy is attached after the form opened. It still counts one emission during the
        // failed install.
        QSignalSpy opened(&model, &StoreSheetModel::formOpened);
        m_service.overrides.insert(u"storeInstall"_s, failure(401, {}));
        model.install();
        QVERIFY(waitUntil([&] { return !model.saving(); }));
        QCOMPARE(fixture.auth->state(), AuthStore::LoginState::loggedOut);
        QVERIFY(!model.isFormOpen());
        QCOMPARE(opened.count(), 1);
        // Signing out clears the catalogue and the added scenes and sets the sign-in text.
        QCOMPARE(model.loadError(), StoreTexts::signInFirst);
        QCOMPARE(model.data(), std::nullopt);
        QVERIFY(model.mine().isEmpty());
        // The token leaves the keyring in the background; the test ends once it has.
        QVERIFY(waitUntil([&] {
            // Polls the keychain until it no longer returns a token for auth_token.
            return !awaitTask(fixture.auth->keychain().get(QStringLiteral("auth_token")));
        }));
    }
};

// Runs without a GUI application, since these tests use only the model.
QTEST_GUILESS_MAIN(TestStoreSheetModel)
#include "tst_storesheetmodel.moc"

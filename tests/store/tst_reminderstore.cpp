// The reminder store against a loopback service and a real keyring: which requests a refresh
// sends, how answers and failures land in the store, signing out, the changes with their
// optimistic removal, and the views over a refreshed store with "today" taken in Beijing.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "LogCapture.h"
#include "MockClock.h"

#include "account/AuthStore.h"
#include "store/ReminderStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

using State = AuthStore::LoginState;

QByteArray compact(const QJsonValue &value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QList<Reminder> &reminders)
{
    QStringList ids;
    for (const Reminder &r : reminders)
        ids.append(r.id);
    return ids;
}

QStringList groupIds(const QList<ReminderGroup> &groups)
{
    QStringList lines;
    for (const ReminderGroup &group : groups)
        lines.append(group.id + u':' + idsOf(group.items).join(u','));
    return lines;
}

const QStringList quickSet {"completed", "reminders", "stats"};
const QStringList &slowSet = FakeReminderService::fullRefresh;

QDateTime beijing(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Starts one of the store's jobs by the operation it sends first, on reminder "a".
QCoro::Task<> startJob(ReminderStore &store, AuthStore &auth, const QString &op)
{
    Reminder reminder;
    reminder.id = QStringLiteral("a");
    const auto ignoringMessage = [](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
        co_await std::move(task);
    };
    if (op == u"create")
        return ignoringMessage(store.add(ReminderDraft {.title = "买菜"}, auth));
    if (op == u"update")
        return ignoringMessage(store.edit(reminder, ReminderChanges {.title = "x"}, auth));
    if (op == u"setStatus")
        return store.complete(reminder, auth);
    if (op == u"delete")
        return store.remove(reminder, auth);
    if (op == u"checkin")
        return store.signIn(auth);
    if (op == u"mpScheme")
        return store.openMiniProgram(QStringLiteral("pages/index"), auth);
    return store.load(auth, true);
}

} // namespace

class TestReminderStore final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;
    QList<QStringList> m_rescheduled; // the ids handed to alert scheduling, call by call
    QList<QUrl> m_opened;

    std::unique_ptr<ReminderStore> makeStore(
        std::chrono::milliseconds activeInterval = 1h, std::chrono::milliseconds inactive = 1h)
    {
        ReminderStore::Options options = m_service.storeOptions();
        options.activeInterval = activeInterval;
        options.inactiveInterval = inactive;
        options.rescheduleAlerts
            = [this](const QList<Reminder> &items) { m_rescheduled.append(idsOf(items)); };
        options.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        return std::make_unique<ReminderStore>(std::move(options));
    }

    void serveFullData()
    {
        m_service.data.insert("reminders",
            page({reminderJson("a", "2026-05-07"), reminderJson("b", "2026-05-08", "weekly")}));
        m_service.data.insert("completed", page({reminderJson("c", "2026-05-01")}));
        m_service.data.insert("stats", QJsonObject {{"total", 3}, {"active", 2}, {"completed", 1}});
        m_service.data.insert("holidays",
            QJsonObject {{"list",
                QJsonArray {
                    QJsonObject {{"date", "2026-05-08"}, {"name", "休息日"}, {"type", "rest"}}}}});
        m_service.data.insert("me",
            QJsonObject {{"register_time", "2026-05-01 00:00:00"}, {"mp_openid", "o1"},
                {"mp_follow_status", "following"}, {"email", "a@b.c"}});
        m_service.data.insert("membership",
            QJsonObject {{"is_member", true},
                {"growth", QJsonObject {{"level_name", "Lv2"}, {"quota", 30}}}});
        m_service.data.insert("logs",
            QJsonObject {{"list",
                QJsonArray {QJsonObject {{"_id", "l1"}, {"reminder_title", "提醒 a"},
                    {"channels", QJsonArray {"wechat"}}, {"sent_at", "2026-05-06 01:00:00"}}}}});
        m_service.data.insert("checkinInfo", QJsonObject {{"points", 10}, {"streak", 2}});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_rescheduled.clear();
        m_opened.clear();
        serveFullData();
    }

    // ---- refreshes -----------------------------------------------------------------------------

    void withoutTokenNothingHappens()
    {
        const auto auth = m_service.makeAuth(false);
        const auto store = makeStore();
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
        awaitTask(store->load(*auth, true));
        QVERIFY(m_service.ops().isEmpty());
        QCOMPARE(loading.count(), 0);
        QVERIFY(m_rescheduled.isEmpty());
    }

    // Found signed out at start-up (no token, a keyring that does not answer) is no sign-out:
    // the alerts saved by the last run stay. Signing out clears them.
    void foundSignedOutAtStartLeavesTheAlerts()
    {
        const auto auth = m_service.makeAuth(false, false);
        const auto store = makeStore();
        store->startAutoSync(*auth);
        auth->bootstrap();
        QVERIFY(waitUntil([&] { return auth->state() == State::loggedOut; }));
        QVERIFY(m_rescheduled.isEmpty());
    }

    void requestSet_data()
    {
        QTest::addColumn<int>("secondsAfterSlow"); // -1: no refresh before
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("first refresh") << -1 << false << slowSet;
        QTest::newRow("full") << 60 << true << slowSet;
        QTest::newRow("20 minutes after a slow one") << 1200 << false << quickSet;
        QTest::newRow("exactly 30 minutes after") << 1800 << false << quickSet;
        QTest::newRow("31 minutes after") << 1860 << false << slowSet;
    }

    void requestSet()
    {
        QFETCH(int, secondsAfterSlow);
        QFETCH(bool, full);
        QFETCH(QStringList, expected);
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        if (secondsAfterSlow >= 0) {
            awaitTask(store->load(*auth, true));
            m_service.clearRequests();
            clock->advanceSeconds(secondsAfterSlow);
        }

        awaitTask(store->load(*auth, full));

        QCOMPARE(m_service.opSet(), expected);
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tk"));
        QCOMPARE(compact(m_service.bodyOf("reminders")),
            QByteArray(R"({"action":"list","filter":{"page":1,"pageSize":100}})"));
        QCOMPARE(compact(m_service.bodyOf("completed")),
            QByteArray(
                R"({"action":"list","filter":{"page":1,"pageSize":60,"status":"completed"}})"));
        if (expected == slowSet)
            QCOMPARE(compact(m_service.bodyOf("logs")),
                QByteArray(R"({"action":"get_notification_logs","page":1})"));
    }

    void refreshAppliesEveryAnswer()
    {
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);

        awaitTask(store->load(*auth, true));

        QCOMPARE(idsOf(store->items()), (QStringList {"a", "b"}));
        QCOMPARE(idsOf(store->completed()), QStringList {"c"});
        QCOMPARE(store->stats(), std::optional(ReminderStats {3, 2, 1}));
        QCOMPARE(store->holidays().size(), 1);
        QCOMPARE(store->holidayByDay(), (QHash<QString, QString> {{"2026-05-08", "休息日"}}));
        QVERIFY(store->me());
        QCOMPARE(store->me()->email, std::optional<QString>("a@b.c"));
        QCOMPARE(store->usedDays(), qint64(7)); // 05-01 to 05-07, both counted
        QCOMPARE(store->growth(), std::optional(Growth {"Lv2", 30}));
        QVERIFY(store->isMember());
        QCOMPARE(store->logs().size(), 1);
        QCOMPARE(store->logs().first().id, QStringLiteral("l1"));
        QCOMPARE(store->checkin()->points, 10);
        QCOMPARE(idsOf(store->pendingCache()), (QStringList {"a", "b"}));
        QCOMPARE(store->dotsByDay().size(), 2);
        QCOMPARE(store->todayCount(), qsizetype(1));
        QCOMPARE(store->errorText(), std::nullopt);
        QCOMPARE(loading.count(), 2);
        QCOMPARE(loading.at(0).at(0).toBool(), true);
        QVERIFY(!store->loading());
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {"a", "b"})});
    }

    void reschedulesEveryItemWhateverTheKeyword()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        store->setKeyword(QStringLiteral("nothing matches this"));
        awaitTask(store->load(*auth, false));
        QVERIFY(store->pendingCache().isEmpty());
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {"a", "b"})});
    }

    void unchangedAnswersDoNotNotify()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        const QList<QSignalSpy *> spies {
            new QSignalSpy(store.get(), &ReminderStore::itemsChanged),
            new QSignalSpy(store.get(), &ReminderStore::completedChanged),
            new QSignalSpy(store.get(), &ReminderStore::statsChanged),
            new QSignalSpy(store.get(), &ReminderStore::holidaysChanged),
            new QSignalSpy(store.get(), &ReminderStore::meChanged),
            new QSignalSpy(store.get(), &ReminderStore::usedDaysChanged),
            new QSignalSpy(store.get(), &ReminderStore::growthChanged),
            new QSignalSpy(store.get(), &ReminderStore::isMemberChanged),
            new QSignalSpy(store.get(), &ReminderStore::logsChanged),
            new QSignalSpy(store.get(), &ReminderStore::checkinChanged),
            new QSignalSpy(store.get(), &ReminderStore::pendingCacheChanged),
            new QSignalSpy(store.get(), &ReminderStore::dotsByDayChanged),
            new QSignalSpy(store.get(), &ReminderStore::holidayByDayChanged),
            new QSignalSpy(store.get(), &ReminderStore::errorTextChanged),
            new QSignalSpy(store.get(), &ReminderStore::keywordChanged),
        };

        awaitTask(store->load(*auth, true));
        store->setKeyword(QString());

        for (QSignalSpy *spy : spies) {
            QVERIFY2(spy->isEmpty(), spy->signal().constData());
            delete spy;
        }

        QSignalSpy keyword(store.get(), &ReminderStore::keywordChanged);
        QSignalSpy pending(store.get(), &ReminderStore::pendingCacheChanged);
        store->setKeyword(QStringLiteral("提醒 b"));
        store->setKeyword(QStringLiteral("提醒 b"));
        QCOMPARE(keyword.count(), 1);
        QCOMPARE(pending.count(), 1);
        QCOMPARE(idsOf(store->pendingCache()), QStringList {"b"});
    }

    void failedRemindersFetch_data()
    {
        QTest::addColumn<CannedResponse>("failure");
        QTest::addColumn<QString>("errorText");

        QTest::newRow("HTTP 500") << CannedResponse {500, {}}
                                  << "服务暂时不可用（HTTP 500），请稍后重试";
        QTest::newRow("service refuses")
            << CannedResponse {200, R"({"code":500,"msg":"数据库忙"})"} << "数据库忙";
        QTest::newRow("not JSON") << CannedResponse {200, "<html>"} << "服务返回了预期外的内容";
    }

    void failedRemindersFetch()
    {
        QFETCH(CannedResponse, failure);
        QFETCH(QString, errorText);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        m_rescheduled.clear();
        m_service.overrides.insert("reminders", failure);
        m_service.data.insert("completed", page({}));
        m_service.data.insert("stats", QJsonObject {{"total", 9}});

        awaitTask(store->load(*auth, false));

        QCOMPARE(idsOf(store->items()), (QStringList {"a", "b"}));
        QCOMPARE(store->errorText(), std::optional(errorText));
        QVERIFY(!store->loading());
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {"a", "b"})});
        // The other two answers are not applied.
        QCOMPARE(idsOf(store->completed()), QStringList {"c"});
        QCOMPARE(store->stats()->total, 3);
        QCOMPARE(auth->state(), State::loggedIn);

        // The next good refresh clears the message.
        m_service.overrides.clear();
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->errorText(), std::nullopt);
        QCOMPARE(store->stats()->total, 9);
    }

    // Before a fetch has succeeded there is no copy to schedule from: the alerts the last run
    // saved stay as they are, as when the program starts without the service.
    void failedFirstFetchLeavesTheAlertsAlone()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.overrides.insert("reminders", CannedResponse {500, {}});

        awaitTask(store->load(*auth, true));

        QVERIFY(store->errorText());
        QVERIFY(m_rescheduled.isEmpty());
        m_service.overrides.clear();
        awaitTask(store->load(*auth, false));
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {"a", "b"})});
    }

    void remindersComePageByPage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("pages");

        QTest::newRow("none") << 0 << QList<qint64> {1};
        QTest::newRow("one page, not full") << 99 << QList<qint64> {1};
        QTest::newRow("exactly one page") << 100 << QList<qint64> {1};
        QTest::newRow("three pages") << 250 << QList<qint64> {1, 2, 3};
    }

    // Every reminder counts, not only the first page's: each page asked for as the first one
    // is, while the service says there are more.
    void remindersComePageByPage()
    {
        QFETCH(int, count);
        QFETCH(QList<qint64>, pages);
        QJsonArray list;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            ids.append(QStringLiteral("r%1").arg(i));
            list.append(reminderJson(ids.last(), "2026-05-08"));
        }
        m_service.data.insert("reminders", page(list));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();

        awaitTask(store->load(*auth, false));

        QCOMPARE(idsOf(store->items()), ids);
        QCOMPARE(m_rescheduled, QList<QStringList> {ids});
        QList<qint64> asked;
        for (const RecordedRequest &request : m_service.requests()) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QJsonObject filter = body.value("filter").toObject();
            if (body.value("action") != "list" || filter.contains("status"))
                continue;
            QCOMPARE(filter.value("pageSize").toInteger(), 100);
            QCOMPARE(filter.keys(), (QStringList {"page", "pageSize"}));
            asked.append(filter.value("page").toInteger());
        }
        QCOMPARE(asked, pages);
    }

    // A reminder that slid from one page onto the next between two requests is kept once.
    void aReminderOnTwoPagesCountsOnce()
    {
        QJsonArray list;
        for (int i = 0; i < 150; ++i)
            list.append(reminderJson(QStringLiteral("r%1").arg(i == 100 ? 99 : i), "2026-05-08"));
        m_service.data.insert("reminders", page(list));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->items().size(), 149);
        QCOMPARE(idsOf(store->items()).count("r99"), 1);
    }

    // An answer that always has more ends after 100 pages (10,000 reminders).
    void pagesEndAtTheLimit()
    {
        m_service.data.insert("reminders",
            QJsonObject {
                {"list", QJsonArray {reminderJson("a", "2026-05-08")}}, {"hasMore", true}});
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        QCOMPARE(m_service.count("reminders"), 100);
        QCOMPARE(idsOf(store->items()), QStringList {"a"});
        QVERIFY(!store->errorText());
    }

    // A page that fails fails the whole fetch: a partial list would drop reminders and their
    // alerts.
    void aFailingLaterPageKeepsTheLastCopy()
    {
        QJsonArray list;
        for (int i = 0; i < 150; ++i)
            list.append(reminderJson(QStringLiteral("r%1").arg(i), "2026-05-08"));
        m_service.data.insert("reminders", page(list));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->items().size(), 150);
        m_rescheduled.clear();
        list.append(reminderJson("new", "2026-05-08"));
        m_service.data.insert("reminders", page(list));
        m_service.overrides.insert("reminders@2", CannedResponse {503, {}});

        awaitTask(store->load(*auth, false));

        QCOMPARE(store->items().size(), 150);
        QCOMPARE(store->errorText(), std::optional(u"服务暂时不可用（HTTP 503），请稍后重试"_qs));
        QCOMPARE(m_rescheduled.size(), 1);
        QCOMPARE(m_rescheduled.constFirst().size(), 150);
    }

    void sideRequestsFailSilently()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        for (const char *op :
            {"completed", "stats", "holidays", "me", "membership", "logs", "checkinInfo"})
            m_service.overrides.insert(op, CannedResponse {500, {}});
        m_service.data.insert("reminders", page({reminderJson("z", "2026-05-09")}));

        awaitTask(store->load(*auth, true));

        QCOMPARE(idsOf(store->items()), QStringList {"z"});
        QCOMPARE(store->errorText(), std::nullopt);
        QCOMPARE(idsOf(store->completed()), QStringList {"c"});
        QCOMPARE(store->stats()->total, 3);
        QCOMPARE(store->holidays().size(), 1);
        QVERIFY(store->me());
        QVERIFY(store->isMember());
        QVERIFY(store->growth());
        QCOMPARE(store->logs().size(), 1);
        QVERIFY(store->checkin());
    }

    void membershipWithoutGrowthKeepsIt()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        m_service.data.insert("membership", QJsonObject {{"is_member", false}});
        awaitTask(store->load(*auth, true));
        QCOMPARE(store->growth(), std::optional(Growth {"Lv2", 30}));
        QVERIFY(!store->isMember());
    }

    void unauthorizedSignsOut_data()
    {
        QTest::addColumn<CannedResponse>("failure");
        QTest::newRow("HTTP 401") << CannedResponse {401, {}};
        QTest::newRow("envelope 401") << CannedResponse {200, R"({"code":401,"msg":"token"})"};
    }

    void unauthorizedSignsOut()
    {
        QFETCH(CannedResponse, failure);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        QCOMPARE(auth->state(), State::loggedIn);
        m_rescheduled.clear();
        m_service.overrides.insert("reminders", failure);

        awaitTask(store->load(*auth, false));

        QCOMPARE(auth->state(), State::loggedOut);
        QCOMPARE(auth->notice(),
            std::optional<QString>("登录已失效——可能是这台电脑被移除了，请重新扫码"));
        QCOMPARE(store->errorText(), std::nullopt);
        QVERIFY(store->items().isEmpty());
        QVERIFY(store->pendingCache().isEmpty());
        QVERIFY(!store->me());
        QVERIFY(!store->loading());
        // The sign-out cleared the local alerts, and nothing scheduled them again.
        QCOMPARE(m_rescheduled, QList<QStringList> {QStringList()});
        QVERIFY(waitUntil(
            [&] { return !awaitTask(auth->keychain().get(QStringLiteral("auth_token"))); }));
    }

    void refreshRunningAtLogoutWritesNothing_data()
    {
        QTest::addColumn<QString>("slowOp");
        QTest::newRow("reminders still loading") << "reminders";
        QTest::newRow("side data still loading") << "holidays";
    }

    void refreshRunningAtLogoutWritesNothing()
    {
        QFETCH(QString, slowOp);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        m_rescheduled.clear();
        m_service.data.insert("reminders", page({reminderJson("new", "2026-05-09")}));
        m_service.clearRequests();
        // The user signs out as the request reaches the service, before its answer is sent.
        std::optional<QStringList> itemsAtLogout;
        bool loadingAtLogout = true;
        QList<QStringList> rescheduledAtLogout;
        m_service.onRequest = [&](const QString &op) {
            if (op != slowOp || itemsAtLogout)
                return;
            auth->logout();
            itemsAtLogout = idsOf(store->items());
            loadingAtLogout = store->loading();
            rescheduledAtLogout = m_rescheduled;
        };

        awaitTask(store->load(*auth, true));

        QCOMPARE(itemsAtLogout, std::optional(QStringList()));
        QVERIFY(!loadingAtLogout);
        QCOMPARE(rescheduledAtLogout, QList<QStringList> {QStringList()});
        QVERIFY(store->items().isEmpty());
        QVERIFY(store->pendingCache().isEmpty());
        QVERIFY(store->holidays().isEmpty());
        QVERIFY(store->holidayByDay().isEmpty());
        QVERIFY(!store->me());
        QVERIFY(!store->checkin());
        QVERIFY(store->logs().isEmpty());
        QVERIFY(!store->loading());
        QCOMPARE(m_rescheduled, QList<QStringList> {QStringList()});
    }

    void workAsksTheKeychainNothing_data()
    {
        QTest::addColumn<QString>("op"); // the first request of the job

        for (const char *op :
            {"reminders", "create", "update", "setStatus", "delete", "checkin", "mpScheme"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    // The token read at start-up is held: refreshes and changes run on it, even once the
    // keychain has lost it.
    void workAsksTheKeychainNothing()
    {
        QFETCH(QString, op);
        m_service.data.insert("mpScheme", QJsonObject {{"url", "https://mp.example.com/a"}});
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(auth->keychain().remove(QStringLiteral("auth_token")));
        QCOMPARE(awaitTask(auth->keychain().get(QStringLiteral("auth_token"))), std::nullopt);

        awaitTask(startJob(*store, *auth, op));

        QVERIFY2(m_service.ops().contains(op), qPrintable(m_service.ops().join(u' ')));
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tk"));
        QCOMPARE(auth->state(), State::loggedIn);
    }

    // The user signs out while a refresh waits for its first answer and signs in again as
    // someone else before it comes: the late answer is dropped, nothing started after the
    // sign-out is sent with the old token, and the new token is used at once.
    void signingOutAndInDuringTheFirstCall()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.overrides.insert(
            "reminders", delayed(envelope(page({reminderJson("late", "2026-05-09")})), 400));
        m_service.acceptLogins(QStringLiteral("fresh"));

        QCoro::Task<> running = store->load(*auth, true);
        QVERIFY(waitUntil([&] { return m_service.opSet() == quickSet; }));
        auth->logout();
        QCOMPARE(auth->token(), std::nullopt);
        const qsizetype sentBefore = m_service.ops().size();
        awaitTask(store->load(*auth, true));
        QCOMPARE(awaitTask(store->quickAdd(QStringLiteral("倒垃圾"), *auth)),
            std::optional<QString>("未登录"));
        QCOMPARE(m_service.ops().size(), sentBefore);

        auth->beginLogin();
        QVERIFY(waitUntil([&] { return auth->state() == State::loggedIn; }));
        m_service.overrides.remove("reminders");
        m_service.clearRequests();
        awaitTask(std::move(running));
        QVERIFY(store->items().isEmpty());
        QVERIFY(store->holidays().isEmpty());
        QCOMPARE(m_rescheduled, QList<QStringList> {QStringList()}); // the sign-out's

        awaitTask(store->load(*auth, false));
        QCOMPARE(m_service.opSet(), slowSet);
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer fresh"));
        QCOMPARE(idsOf(store->items()), (QStringList {"a", "b"}));
    }

    // Becoming active while the login store still reads the keychain: the full refresh runs
    // once it has found the user signed in, and not at all when it finds nobody.
    void activationWhileCheckingWaitsForTheKeychain_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("token stored") << true;
        QTest::newRow("nothing stored") << false;
    }

    void activationWhileCheckingWaitsForTheKeychain()
    {
        QFETCH(bool, signedIn);
        const auto auth = m_service.makeAuth(signedIn, false);
        const auto store = makeStore();
        store->startAutoSync(*auth);
        auth->bootstrap();
        store->setActive(true);
        QCOMPARE(auth->state(), State::checking);

        QVERIFY(waitUntil([&] { return auth->state() != State::checking; }));
        if (signedIn) {
            QVERIFY(waitUntil([&] { return !m_rescheduled.isEmpty(); }));
            QCOMPARE(m_service.opSet(), slowSet);
            QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {"a", "b"})});
        } else {
            QCOMPARE(auth->state(), State::loggedOut);
            awaitTask(store->load(*auth, false));
            QVERIFY(m_service.ops().isEmpty());
            QVERIFY(m_rescheduled.isEmpty());
        }
    }

    void resetForgetsTheUser()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        store->setKeyword(QStringLiteral("提醒"));
        m_rescheduled.clear();

        store->reset();

        QVERIFY(store->items().isEmpty());
        QVERIFY(store->completed().isEmpty());
        QVERIFY(store->holidays().isEmpty());
        QVERIFY(store->logs().isEmpty());
        QVERIFY(!store->stats() && !store->checkin() && !store->me() && !store->growth());
        QCOMPARE(store->usedDays(), qint64(0));
        QVERIFY(store->keyword().isEmpty());
        QVERIFY(store->pendingCache().isEmpty());
        QVERIFY(store->dotsByDay().isEmpty());
        QVERIFY(store->holidayByDay().isEmpty());
        QCOMPARE(store->todayCount(), qsizetype(0));
        QCOMPARE(m_rescheduled, QList<QStringList> {QStringList()});

        // The next refresh fetches the side data again at once.
        m_service.clearRequests();
        awaitTask(store->load(*auth, false));
        QCOMPARE(m_service.opSet(), slowSet);
    }

    // ---- polling -------------------------------------------------------------------------------

    void pollingInterval_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("seconds"); // the interval of that state
        QTest::newRow("active: every minute") << true << 60;
        QTest::newRow("in the background: every five minutes") << false << 300;
    }

    void pollingInterval()
    {
        QFETCH(bool, active);
        QFETCH(int, seconds);
        const std::chrono::seconds interval(seconds);
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore(1min, 5min);
        store->setActive(active); // before auto-sync: no activation refresh

        store->startAutoSync(*auth);
        store->startAutoSync(*auth);

        clock->elapse(interval - 1ms);
        QVERIFY2(!store->loading() && m_rescheduled.isEmpty(),
            "the loop sleeps before its first refresh");
        QVERIFY(m_service.ops().isEmpty());
        clock->elapse(1ms);
        QVERIFY(store->loading());
        QVERIFY(waitUntil([&] { return !m_rescheduled.isEmpty(); }));
        QCOMPARE(m_service.opSet(), slowSet); // the first refresh of the store

        // The next one an interval after the first began.
        clock->elapse(interval - 1ms);
        QVERIFY(!store->loading());
        QCOMPARE(m_rescheduled.size(), 1);
        clock->elapse(1ms);
        QVERIFY(store->loading());
        QVERIFY(waitUntil([&] { return m_rescheduled.size() == 2; }));
        QCOMPARE(m_service.ops().size(), slowSet.size() + quickSet.size());
    }

    void intervalFollowsTheStateDuringTheWait_data()
    {
        QTest::addColumn<bool>("becomesActive");
        QTest::newRow("becoming active shortens the wait") << true;
        QTest::newRow("going to the background lengthens it") << false;
    }

    // The loop starts waiting in one state and the program changes state while it waits: the
    // interval of the new state counts.
    void intervalFollowsTheStateDuringTheWait()
    {
        QFETCH(bool, becomesActive);
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore(1min, 5min);
        store->setActive(!becomesActive);
        store->startAutoSync(*auth);
        clock->elapse(10s);
        store->setActive(becomesActive);

        if (becomesActive) {
            // The activation refresh, then a polling one a minute after it.
            QVERIFY(waitUntil([&] { return m_rescheduled.size() == 1; }));
            QCOMPARE(m_service.opSet(), slowSet);
            clock->elapse(1min - 1ms);
            QVERIFY(!store->loading());
            QCOMPARE(m_rescheduled.size(), 1);
            clock->elapse(1ms);
            QVERIFY(store->loading());
            QVERIFY(waitUntil([&] { return m_rescheduled.size() == 2; }));
            QCOMPARE(m_service.ops().size(), slowSet.size() + quickSet.size());
        } else {
            // Five minutes from the start of the wait.
            clock->elapse(5min - 10s - 1ms);
            QVERIFY2(!store->loading() && m_rescheduled.isEmpty(),
                "the short interval no longer applies");
            QVERIFY(m_service.ops().isEmpty());
            clock->elapse(1ms);
            QVERIFY(store->loading());
            QVERIFY(waitUntil([&] { return m_rescheduled.size() == 1; }));
            QCOMPARE(m_service.opSet(), slowSet);
        }
    }

    void activationRefreshesFully()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        store->setActive(true);
        store->setActive(false);
        store->startAutoSync(*auth);
        awaitTask(store->load(*auth, false));
        m_service.clearRequests();
        m_rescheduled.clear();

        store->setActive(true);
        QVERIFY(waitUntil([&] { return m_rescheduled.size() == 1; }));
        QCOMPARE(m_service.opSet(), slowSet);

        // Staying active, or another program becoming active, refreshes nothing.
        store->setActive(true);
        store->setActive(false);
        awaitTask(store->load(*auth, false));
        QCOMPARE(m_rescheduled.size(), 2);
        QCOMPARE(m_service.ops().size(), slowSet.size() + quickSet.size());
    }

    // ---- changes -------------------------------------------------------------------------------

    void optimisticRemoval_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("fails");

        QTest::newRow("complete") << false << false;
        QTest::newRow("complete fails") << false << true;
        QTest::newRow("remove") << true << false;
        QTest::newRow("remove fails") << true << true;
    }

    void optimisticRemoval()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, fails);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        const Reminder a = store->items().first();
        const QString op = deleting ? QStringLiteral("delete") : QStringLiteral("setStatus");
        m_service.overrides.insert(op,
            CannedResponse {
                200, fails ? R"({"code":500,"msg":"服务器开小差了"})" : R"({"code":0})"});
        if (!fails)
            m_service.data.insert("reminders", page({reminderJson("b", "2026-05-08", "weekly")}));
        m_service.clearRequests();
        // What the store shows while the change is on its way.
        QStringList itemsInFlight;
        QStringList pendingInFlight;
        m_service.onRequest = [&](const QString &requested) {
            if (requested != op)
                return;
            itemsInFlight = idsOf(store->items());
            pendingInFlight = idsOf(store->pendingCache());
        };

        awaitTask(deleting ? store->remove(a, *auth) : store->complete(a, *auth));

        QCOMPARE(itemsInFlight, QStringList {"b"});
        QCOMPARE(pendingInFlight, QStringList {"b"});

        QCOMPARE(compact(m_service.bodyOf(op)),
            deleting ? QByteArray(R"({"action":"delete","id":"a"})")
                     : QByteArray(R"({"action":"update","data":{"status":"completed"},"id":"a"})"));
        if (fails) {
            QCOMPARE(idsOf(store->pendingCache()), (QStringList {"a", "b"}));
            QCOMPARE(store->errorText(), std::optional<QString>("服务器开小差了"));
        } else {
            QCOMPARE(idsOf(store->pendingCache()), QStringList {"b"});
            QCOMPARE(store->errorText(), std::nullopt);
        }
        // A deletion that worked waits for the next refresh; everything else reloads.
        QCOMPARE(m_service.ops().contains("reminders"), fails || !deleting);
    }

    void completeUnauthorizedSignsOut()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        m_service.overrides.insert("setStatus", CannedResponse {401, {}});
        m_service.clearRequests();

        awaitTask(store->complete(store->items().first(), *auth));

        QCOMPARE(auth->state(), State::loggedOut);
        QCOMPARE(store->errorText(), std::nullopt);
        QVERIFY(store->items().isEmpty());
        QCOMPARE(m_service.ops(), QStringList {"setStatus"});
    }

    void checkInOncePerDay_data()
    {
        QTest::addColumn<bool>("knownBefore"); // the check-in state was fetched before
        QTest::newRow("state known") << true;
        QTest::newRow("state not fetched yet") << false;
    }

    void checkInOncePerDay()
    {
        QFETCH(bool, knownBefore);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        if (knownBefore)
            awaitTask(store->load(*auth, true));
        m_service.onRequest = [this](const QString &op) {
            if (op == u"checkin")
                m_service.data.insert(
                    "checkinInfo", QJsonObject {{"points", 15}, {"checked_today", true}});
        };
        m_service.clearRequests();

        awaitTask(store->signIn(*auth));
        awaitTask(store->signIn(*auth));

        QCOMPARE(m_service.ops(), (QStringList {"checkin", "checkinInfo"}));
        QCOMPARE(compact(m_service.bodyOf("checkin")), QByteArray(R"({"action":"checkin"})"));
        QVERIFY(store->checkin()->checkedToday);
        QCOMPARE(store->checkin()->points, 15);
    }

    void checkInFailure_data()
    {
        QTest::addColumn<CannedResponse>("failure");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("refused") << CannedResponse {200, R"({"code":3,"msg":"今天已签到"})"}
                                 << false;
        QTest::newRow("401") << CannedResponse {401, {}} << true;
    }

    void checkInFailure()
    {
        QFETCH(CannedResponse, failure);
        QFETCH(bool, signsOut);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        m_service.overrides.insert("checkin", failure);
        m_service.clearRequests();

        awaitTask(store->signIn(*auth));

        QCOMPARE(m_service.ops(), QStringList {"checkin"});
        QCOMPARE(auth->state(), signsOut ? State::loggedOut : State::loggedIn);
        QCOMPARE(
            store->errorText(), signsOut ? std::nullopt : std::optional<QString>("今天已签到"));
        QCOMPARE(store->checkin().has_value(), !signsOut); // kept, or forgotten at sign-out
    }

    void editPatch_data()
    {
        QTest::addColumn<ReminderChanges>("changes");
        QTest::addColumn<QByteArray>("data"); // empty: nothing is sent

        QTest::newRow("nothing changed") << ReminderChanges {} << QByteArray();
        QTest::newRow("only a time") << ReminderChanges {.time = "08:30"} << QByteArray();
        QTest::newRow("only advance days") << ReminderChanges {.advanceDays = 2} << QByteArray();
        QTest::newRow("advance days and time") << ReminderChanges {.advanceDays = 1,
            .time = "08:30"} << QByteArray(R"({"advance":{"days":1,"time":"08:30"}})");
        QTest::newRow("title sent untrimmed")
            << ReminderChanges {.title = "  买菜 "} << QByteArray(R"({"title":"  买菜 "})");
        QTest::newRow("empty title sent")
            << ReminderChanges {.title = ""} << QByteArray(R"({"title":""})");
        QTest::newRow("config normalised")
            << ReminderChanges {.config
                   = QVariantMap {{"months", QVariantList {1, 2}}, {"date", "2026-05-08"}}}
            << QByteArray(R"({"config":{"date":"2026-05-08","months":[1,2]}})");
        QTest::newRow("empty config still sent")
            << ReminderChanges {.config = QVariantMap {}} << QByteArray(R"({"config":{}})");
        QTest::newRow("channels") << ReminderChanges {.notification = QStringList {"email", "sms"}}
                                  << QByteArray(R"({"notification":["email","sms"]})");
        QTest::newRow("time with channels")
            << ReminderChanges {.time = "07:00", .notification = QStringList {"wechat"}}
            << QByteArray(R"({"notification":["wechat"]})");
    }

    void editPatch()
    {
        QFETCH(ReminderChanges, changes);
        QFETCH(QByteArray, data);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        Reminder reminder;
        reminder.id = QStringLiteral("r1");

        const std::optional<QString> message = awaitTask(store->edit(reminder, changes, *auth));

        QCOMPARE(message, std::nullopt);
        if (data.isEmpty()) {
            QVERIFY(m_service.ops().isEmpty());
            return;
        }
        const QJsonObject body = m_service.bodyOf("update");
        QCOMPARE(body.value("action").toString(), QStringLiteral("update"));
        QCOMPARE(body.value("id").toString(), QStringLiteral("r1"));
        QCOMPARE(compact(body.value("data")), data);
        QCOMPARE(m_service.ops().first(), QStringLiteral("update"));
        QVERIFY(m_service.ops().contains("reminders")); // reloaded
    }

    void editAndAddAnswers_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<bool>("sanitized");

        for (const bool adding : {true, false}) {
            const char *name = adding ? "add" : "edit";
            QTest::addRow("%s, title cleaned", name)
                << adding << CannedResponse {200, envelope(QJsonObject {{"title_sanitized", true}})}
                << "" << true;
            QTest::addRow("%s, title kept", name)
                << adding << CannedResponse {200, R"({"code":0,"data":{"title_sanitized":"yes"}})"}
                << "" << false;
            QTest::addRow("%s, refused", name)
                << adding << CannedResponse {200, R"({"code":9,"msg":"额度已用完"})"}
                << "额度已用完" << false;
            QTest::addRow("%s, 401", name)
                << adding << CannedResponse {401, {}} << "登录已失效" << false;
        }
    }

    void editAndAddAnswers()
    {
        QFETCH(bool, adding);
        QFETCH(CannedResponse, response);
        QFETCH(QString, message);
        QFETCH(bool, sanitized);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.overrides.insert(adding ? "create" : "update", response);
        Reminder reminder;
        reminder.id = QStringLiteral("r1");

        const std::optional<QString> result = adding
            ? awaitTask(store->add(ReminderDraft {.title = "买菜"}, *auth))
            : awaitTask(store->edit(reminder, ReminderChanges {.title = "买菜"}, *auth));

        QCOMPARE(result.value_or(QString()), message);
        QCOMPARE(store->titleSanitizedNotice(), sanitized);
        QCOMPARE(auth->state(), message == u"登录已失效" ? State::loggedOut : State::loggedIn);
        // Reloaded after success.
        QCOMPARE(m_service.ops().contains("reminders"), message.isEmpty());
    }

    void addBody_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QByteArray>("data"); // empty: nothing sent

        QTest::newRow("blank title") << "  \n "
                                     << "标题不能为空" << QByteArray();
        QTest::newRow("empty title") << ""
                                     << "标题不能为空" << QByteArray();
        QTest::newRow("title trimmed")
            << " \n 交房租\n "
            << ""
            << QByteArray(
                   R"({"advance":{"days":1,"time":"08:00"},"config":{"date":"2026-06-01"},)"
                   R"("notification":["wechat","email"],"title":"交房租","type":"countdown"})");
    }

    void addBody()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QByteArray, data);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        const ReminderDraft draft {.title = title,
            .type = ReminderType::countdown,
            .config = {{"date", "2026-06-01"}},
            .advanceDays = 1,
            .time = "08:00",
            .notification = {"wechat", "email"}};

        const std::optional<QString> result = awaitTask(store->add(draft, *auth));

        QCOMPARE(result.value_or(QString()), message);
        if (data.isEmpty()) {
            QVERIFY(m_service.ops().isEmpty());
            return;
        }
        QCOMPARE(m_service.bodyOf("create").value("action").toString(), QStringLiteral("create"));
        QCOMPARE(compact(m_service.bodyOf("create").value("data")), data);
    }

    void quickAddIsATodoForTodayInBeijing()
    {
        // Already 05-07 in Beijing, still 05-06 in New York.
        const auto clock = MockClock::install(beijing("2026-05-07T00:30:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();

        QCOMPARE(awaitTask(store->quickAdd(QStringLiteral(" 倒垃圾 "), *auth)),
            std::optional<QString>());

        QCOMPARE(compact(m_service.bodyOf("create").value("data")),
            QByteArray(R"({"advance":{"days":0,"time":"09:00"},"config":{"date":"2026-05-07"},)"
                       R"("notification":["wechat"],"title":"倒垃圾","type":"todo"})"));
        QVERIFY(m_service.ops().contains("reminders"));
    }

    void quickAddAnswers_data()
    {
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<bool>("signedIn"); // afterwards

        QTest::newRow("created") << CannedResponse {200, envelope(QJsonObject {})} << "" << true;
        QTest::newRow("refused") << CannedResponse {200, R"({"code":9,"msg":"额度已用完"})"}
                                 << "额度已用完" << true;
        QTest::newRow("HTTP 500") << CannedResponse {500, {}}
                                  << "服务暂时不可用（HTTP 500），请稍后重试" << true;
        QTest::newRow("401") << CannedResponse {401, {}} << "登录已失效" << false;
    }

    // The panel puts the text back and shows why when a quick add fails: the store hands over the
    // message it would give the form.
    void quickAddAnswers()
    {
        QFETCH(CannedResponse, response);
        QFETCH(QString, message);
        QFETCH(bool, signedIn);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.overrides.insert("create", response);

        const std::optional<QString> result
            = awaitTask(store->quickAdd(QStringLiteral("倒垃圾"), *auth));

        QCOMPARE(result, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
        QCOMPARE(m_service.count("create"), 1);
        QCOMPARE(auth->state() == State::loggedIn, signedIn);
        // Only a reminder that was created is fetched again.
        QCOMPARE(m_service.ops().contains("reminders"), message.isEmpty());
    }

    void changesWithoutToken()
    {
        const auto auth = m_service.makeAuth(false);
        const auto store = makeStore();
        Reminder reminder;
        reminder.id = QStringLiteral("r1");

        QCOMPARE(awaitTask(store->add(ReminderDraft {.title = "买菜"}, *auth)),
            std::optional<QString>("未登录"));
        QCOMPARE(awaitTask(store->edit(reminder, ReminderChanges {.title = "x"}, *auth)),
            std::optional<QString>("未登录"));
        awaitTask(store->complete(reminder, *auth));
        awaitTask(store->remove(reminder, *auth));
        awaitTask(store->signIn(*auth));
        awaitTask(store->openMiniProgram(QStringLiteral("pages/index"), *auth));
        QVERIFY(m_service.ops().isEmpty());
        QCOMPARE(store->errorText(), std::nullopt);
    }

    void openMiniProgram_data()
    {
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QString>("opened"); // empty: nothing opened
        QTest::addColumn<QString>("log"); // empty: nothing logged
        QTest::addColumn<bool>("signsOut");

        QTest::newRow("link") << CannedResponse {200,
            envelope(QJsonObject {{"url", "weixin://dl/business/?t=Ab1"}})}
                              << "weixin://dl/business/?t=Ab1"
                              << "" << false;
        QTest::newRow("web link") << CannedResponse {200,
            envelope(QJsonObject {{"url", "https://mp.example.com/a"}})}
                                  << "https://mp.example.com/a"
                                  << "" << false;
        QTest::newRow("local file")
            << CannedResponse {200, envelope(QJsonObject {{"url", "file:///usr/bin/xterm"}})} << ""
            << "" << false;
        QTest::newRow("plain http")
            << CannedResponse {200, envelope(QJsonObject {{"url", "http://example.com/"}})} << ""
            << "" << false;
        QTest::newRow("not a link")
            << CannedResponse {200, envelope(QJsonObject {{"url", "not a link"}})} << ""
            << "" << false;
        QTest::newRow("service fails")
            << CannedResponse {500, {}} << ""
            << "[mp] 打开小程序失败：服务暂时不可用（HTTP 500），请稍后重试" << false;
        QTest::newRow("401") << CannedResponse {401, {}} << ""
                             << "[mp] 打开小程序失败：登录已失效，请重新扫码" << true;
    }

    void openMiniProgram()
    {
        QFETCH(CannedResponse, response);
        QFETCH(QString, opened);
        QFETCH(QString, log);
        QFETCH(bool, signsOut);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.overrides.insert("mpScheme", response);
        const LogCapture capture;

        awaitTask(store->openMiniProgram(QStringLiteral("pages/vip/index"), *auth));

        QCOMPARE(compact(m_service.bodyOf("mpScheme")),
            QByteArray(R"({"action":"mp_scheme","page":"pages/vip/index","query":""})"));
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl> {} : QList {QUrl(opened)});
        QCOMPARE(capture.lines("tokala.mp"), log.isEmpty() ? QStringList {} : QStringList {log});
        QCOMPARE(auth->state(), signsOut ? State::loggedOut : State::loggedIn);
    }

    void channelBlockReadsTheRefreshedProfile()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        QCOMPARE(store->channelBlock(QStringLiteral("sms")), std::nullopt); // no profile yet
        m_service.data.insert("membership", QJsonObject {{"is_member", false}});
        awaitTask(store->load(*auth, true));
        QCOMPARE(store->channelBlock(QStringLiteral("wechat")), std::nullopt);
        QCOMPARE(store->channelBlock(QStringLiteral("email")), std::nullopt);
        QCOMPARE(store->channelBlock(QStringLiteral("voice")),
            std::optional<QString>("短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员"));
    }

    // ---- views ---------------------------------------------------------------------------------

    void viewsTakeTodayInBeijing()
    {
        // 01:30 on 05-07 in Beijing is still 05-06 in New York.
        const auto clock = MockClock::install(beijing("2026-05-07T01:30:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.data.insert("reminders",
            page({reminderJson("later", "2026-05-11"), reminderJson("soon", "2026-05-10", "health"),
                reminderJson("today", "2026-05-07", "weekly"), reminderJson("none", ""),
                reminderJson("yesterday", "2026-05-06"), reminderJson("today2", "2026-05-07")}));
        QJsonArray holidays;
        for (const char *date : {"2026-05-11", "2026-05-10", "2026-05-07", "2026-05-06"})
            holidays.append(QJsonObject {{"date", date}, {"name", date}, {"type", "rest"}});
        m_service.data.insert("holidays", QJsonObject {{"list", holidays}});
        m_service.data.insert("completed",
            page({reminderJson("c1", "", "todo", "Pay Rent"),
                reminderJson("c2", "", "todo", "买菜")}));

        awaitTask(store->load(*auth, true));

        QCOMPARE(idsOf(store->pendingCache()),
            (QStringList {"yesterday", "today", "today2", "soon", "later", "none"}));
        QCOMPARE(groupIds(store->upcoming()),
            (QStringList {"overdue:yesterday", "today:today,today2", "soon:soon"}));
        QCOMPARE(store->todayCount(), qsizetype(3));
        QCOMPARE(groupIds(store->groups(QStringLiteral("2026-05-07"))),
            (QStringList {"todo:today2", "weekly:today"}));
        QCOMPARE(groupIds(store->byType()),
            (QStringList {"todo:yesterday,today2,later,none", "weekly:today", "health:soon"}));
        QStringList holidayDates;
        for (const Holiday &holiday : store->upcomingHolidays())
            holidayDates.append(holiday.date);
        QCOMPARE(holidayDates, (QStringList {"2026-05-07", "2026-05-10"}));
        QCOMPARE(store->dotsByDay().value(QStringLiteral("2026-05-07")).size(), 2);

        store->setKeyword(QStringLiteral("pay rent "));
        QCOMPARE(idsOf(store->visibleCompleted()), QStringList {"c1"});
        QVERIFY(store->pendingCache().isEmpty());
        QVERIFY(store->dotsByDay().isEmpty());
        QCOMPARE(store->todayCount(), qsizetype(0));
        QVERIFY(store->upcoming().isEmpty());

        clock->set(beijing("2026-05-08T00:00:00+08:00"));
        store->setKeyword(QString());
        QCOMPARE(store->todayCount(), qsizetype(3));
        QCOMPARE(groupIds(store->upcoming()),
            (QStringList {"overdue:yesterday,today,today2", "soon:soon,later"}));
    }
};

QTEST_GUILESS_MAIN(TestReminderStore)
#include "tst_reminderstore.moc"

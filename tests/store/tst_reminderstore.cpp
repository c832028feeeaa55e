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
using namespace Qt::Literals::StringLiterals;

namespace {

using State = AuthStore::LoginState;

// Turns each group into one line of the form "id:item,item", so a whole list of groups compares as
// a plain string list. For example, a group "today" holding the reminders today and today2 becomes
// "today:today,today2".
QStringList groupIds(const QList<ReminderGroup> &groups)
{
    QStringList lines;
    for (const ReminderGroup &group : groups)
        lines.append(group.id + u':' + idsOf(group.items).join(u','));
    return lines;
}

// The three operations a quick refresh sends while the side data is still fresh. requestSet
// compares m_service.opSet() with this list as a whole, so the order written here has to match the
// order opSet reports.
const QStringList quickSet {u"completed"_s, u"reminders"_s, u"stats"_s};
// The full set of operations, as the fake service defines it. The requestSet rows show when it is
// sent: on the first refresh, on a full one, and on one that comes more than 30 minutes after the
// last slow one.
const QStringList &slowSet = FakeReminderService::fullRefresh;

// The +08:00 offset written into each call fixes the exact instant. Moments chosen around
// Beijing's midnight therefore mean the same thing whatever time zone the test machine uses.
QDateTime beijing(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Starts one of the store's jobs by the operation it sends first, on reminder "a".
QCoro::Task<> startJob(ReminderStore &store, AuthStore &auth, const QString &op)
{
    // Only the id is set. Each job below sends a request for reminder "a" and needs nothing else
    // from it.
    Reminder reminder;
    reminder.id = QStringLiteral("a");
    // add and edit yield a Task<std::optional<QString>>, while the other jobs yield a Task<>. This
    // wrapper awaits the task and drops its message, so every branch returns the same type.
    const auto ignoringMessage = [](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
        co_await std::move(task);
    };
    // Each name tested here is the operation the job sends first. workAsksTheKeychainNothing
    // checks that this operation reaches the service.
    if (op == u"create")
        return ignoringMessage(store.add(ReminderDraft {.title = u"买菜"_s}, auth));
    if (op == u"update")
        return ignoringMessage(store.edit(reminder, ReminderChanges {.title = u"x"_s}, auth));
    if (op == u"setStatus")
        return store.complete(reminder, auth);
    if (op == u"delete")
        return store.remove(reminder, auth);
    if (op == u"checkin")
        return store.signIn(auth);
    if (op == u"mpScheme")
        return store.openMiniProgram(QStringLiteral("pages/index"), auth);
    // Any other name, "reminders" among them, runs a full refresh.
    return store.load(auth, true);
}

} // namespace

// One fake service serves the whole test case. It is started once in initTestCase and reset before
// each test function in init.
class TestReminderStore final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;
    QList<QStringList> m_rescheduled; // the ids handed to alert scheduling, call by call
    // The links the store asked to open, recorded here so that nothing is launched during the
    // tests.
    QList<QUrl> m_opened;

    // Both polling intervals default to an hour, so no polling refresh fires during a test unless
    // a test passes shorter ones. The two callbacks record their calls and do nothing else.
    std::unique_ptr<ReminderStore> makeStore(
        std::chrono::milliseconds activeInterval = 1h, std::chrono::milliseconds inactive = 1h)
    {
        ReminderStore::Options options = m_service.storeOptions();
        options.activeInterval = activeInterval;
        options.inactiveInterval = inactive;
        // Each call appends one entry. An empty entry, QStringList(), is the trace that a sign-out
        // or a reset leaves, and several tests compare against exactly that.
        options.rescheduleAlerts
            = [this](const QList<Reminder> &items) { m_rescheduled.append(idsOf(items)); };
        options.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        return std::make_unique<ReminderStore>(std::move(options));
    }

private Q_SLOTS:
    // If the loopback service cannot start listening, the whole test case fails here rather than
    // in each test.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // Clearing the service first means that overrides, hooks, data and recorded requests from
        // the last test cannot leak into the next one.
        m_service.reset();
        m_rescheduled.clear();
        m_opened.clear();
        // Puts back the default answers the tests rely on: pending reminders a and b, completed c,
        // stats {3, 2, 1}, one holiday, a member profile, one log entry and a check-in state.
        m_service.serveFullData();
    }

    // ---- refreshes -----------------------------------------------------------------------------

    void withoutTokenNothingHappens()
    {
        // makeAuth(false) gives an AuthStore without a token. load then returns without sending
        // anything and without toggling loading.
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
        // startAutoSync is called before bootstrap, so the store is already listening when the
        // state moves from checking to loggedOut. The test checks that this move does not count as
        // a sign-out.
        const auto auth = m_service.makeAuth(false, false);
        const auto store = makeStore();
        store->startAutoSync(*auth);
        auth->bootstrap();
        // waitUntil keeps the event loop running until the keyring answer has been handled.
        QVERIFY(waitUntil([&] { return auth->state() == State::loggedOut; }));
        QVERIFY(m_rescheduled.isEmpty());
    }

    void requestSet_data()
    {
        // A row with -1 skips the earlier full refresh, so the refresh under test is the store's
        // first one.
        QTest::addColumn<int>("secondsAfterSlow"); // -1: no refresh before
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("first refresh") << -1 << false << slowSet;
        QTest::newRow("full") << 60 << true << slowSet;
        // The rows at 1800 and 1860 seconds pin the threshold. Exactly 30 minutes after a slow
        // refresh still gives a quick one, and a minute more gives the full set again.
        QTest::newRow("20 minutes after a slow one") << 1200 << false << quickSet;
        QTest::newRow("exactly 30 minutes after") << 1800 << false << quickSet;
        QTest::newRow("31 minutes after") << 1860 << false << slowSet;
    }

    void requestSet()
    {
        QFETCH(int, secondsAfterSlow);
        QFETCH(bool, full);
        QFETCH(QStringList, expected);
        // The mock clock fixes "now". advanceSeconds then moves the time the store reads without
        // any real waiting.
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        if (secondsAfterSlow >= 0) {
            // The earlier refresh is full, so it records when side data was last fetched.
            // clearRequests leaves only the requests of the refresh under test.
            awaitTask(store->load(*auth, true));
            m_service.clearRequests();
            clock->advanceSeconds(secondsAfterSlow);
        }

        awaitTask(store->load(*auth, full));

        QCOMPARE(m_service.opSet(), expected);
        // Every request carries the token that makeAuth put in, "tk".
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tk"));
        // compact serialises the body without spaces, with keys in QJsonObject's sorted order.
        // Pending reminders are asked for 100 per page. The completed list is asked for 60 per
        // page with a status filter.
        QCOMPARE(compact(m_service.bodyOf(u"reminders"_s)),
            QByteArray(R"({"action":"list","filter":{"page":1,"pageSize":100}})"));
        QCOMPARE(compact(m_service.bodyOf(u"completed"_s)),
            QByteArray(
                R"({"action":"list","filter":{"page":1,"pageSize":60,"status":"completed"}})"));
        // Only the slow set includes the notification logs. Its body is checked only in the rows
        // that send it.
        if (expected == slowSet)
            QCOMPARE(compact(m_service.bodyOf(u"logs"_s)),
                QByteArray(R"({"action":"get_notification_logs","page":1})"));
    }

    void refreshAppliesEveryAnswer()
    {
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);

        awaitTask(store->load(*auth, true));

        // One full refresh fills every value from its own answer: the pending and completed lists,
        // stats, holidays, profile, growth, membership, logs and check-in.
        QCOMPARE(idsOf(store->items()), (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(idsOf(store->completed()), QStringList {u"c"_s});
        QCOMPARE(store->stats(), std::optional(ReminderStats {3, 2, 1}));
        QCOMPARE(store->holidays().size(), 1);
        QCOMPARE(store->holidayByDay(),
            (QHash<DayKey, QString> {
                {DayKey(QStringLiteral("2026-05-08")), QStringLiteral("休息日")}}));
        QVERIFY(store->me());
        QCOMPARE(store->me()->email, std::optional<QString>(u"a@b.c"_s));
        QCOMPARE(store->usedDays(), qint64(7)); // 05-01 to 05-07, both counted
        QCOMPARE(store->growth(), std::optional(Growth {u"Lv2"_s, 30}));
        QVERIFY(store->isMember());
        QCOMPARE(store->logs().size(), 1);
        QCOMPARE(store->logs().first().id, QStringLiteral("l1"));
        QCOMPARE(store->checkin()->points, 10);
        // With no keyword set, the pending view holds every pending item in list order.
        QCOMPARE(idsOf(store->pendingCache()), (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(store->dotsByDay().size(), 2);
        QCOMPARE(store->todayCount(), qsizetype(1));
        QCOMPARE(store->errorText(), std::nullopt);
        // loadingChanged fires exactly twice, first with true and then with false, so loading
        // brackets the whole refresh.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(loading.at(0).at(0).toBool(), true);
        QVERIFY(!store->loading());
        // Alerts are rescheduled once per refresh, with the ids of every pending item.
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {u"a"_s, u"b"_s})});
    }

    void reschedulesEveryItemWhateverTheKeyword()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // This keyword matches nothing, so it empties the filtered pending view before the
        // refresh.
        store->setKeyword(QStringLiteral("nothing matches this"));
        awaitTask(store->load(*auth, false));
        QVERIFY(store->pendingCache().isEmpty());
        // Scheduling still gets both a and b. Alerts are built from the unfiltered list, never
        // from what the keyword leaves.
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {u"a"_s, u"b"_s})});
    }

    void unchangedAnswersDoNotNotify()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // The first refresh fills the store. The second gets the very same answers.
        awaitTask(store->load(*auth, true));
        // Spies on every change signal the store has. After an identical refresh, and after
        // setting the keyword it already has, none of them may fire: a signal goes out only when
        // its value differs.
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
            // On failure, the signal's name is printed, so it is clear which spy fired.
            QVERIFY2(spy->isEmpty(), spy->signal().constData());
            delete spy;
        }

        QSignalSpy keyword(store.get(), &ReminderStore::keywordChanged);
        QSignalSpy pending(store.get(), &ReminderStore::pendingCacheChanged);
        // Setting the same keyword twice emits keywordChanged once and recomputes the pending view
        // once. This keyword narrows the pending view down to b.
        store->setKeyword(QStringLiteral("提醒 b"));
        store->setKeyword(QStringLiteral("提醒 b"));
        QCOMPARE(keyword.count(), 1);
        QCOMPARE(pending.count(), 1);
        QCOMPARE(idsOf(store->pendingCache()), QStringList {u"b"_s});
    }

    void failedRemindersFetch_data()
    {
        QTest::addColumn<CannedResponse>("failure");
        QTest::addColumn<QString>("errorText");

        // Each kind of failure maps to its own message. An HTTP error gives a message that carries
        // the status code. A refusal in the envelope passes on the envelope's msg. A body that is
        // not JSON gives a fixed text.
        QTest::newRow("HTTP 500") << CannedResponse {500, {}}
                                  << u"服务暂时不可用（HTTP 500），请稍后重试"_s;
        QTest::newRow("service refuses")
            << CannedResponse {200, R"({"code":500,"msg":"数据库忙"})"} << u"数据库忙"_s;
        QTest::newRow("not JSON") << CannedResponse {200, "<html>"} << u"服务返回了预期外的内容"_s;
    }

    void failedRemindersFetch()
    {
        QFETCH(CannedResponse, failure);
        QFETCH(QString, errorText);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // The first refresh succeeds with a and b. Only after that is the reminders fetch made to
        // fail, while completed and stats get new answers.
        awaitTask(store->load(*auth, false));
        m_rescheduled.clear();
        m_service.overrides.insert(u"reminders"_s, failure);
        m_service.data.insert(u"completed"_s, page({}));
        m_service.data.insert(u"stats"_s, QJsonObject {{u"total"_s, 9}});

        awaitTask(store->load(*auth, false));

        QCOMPARE(idsOf(store->items()), (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(store->errorText(), std::optional(errorText));
        QVERIFY(!store->loading());
        // The failed refresh still reschedules once, from the copy it kept. This happens because
        // an earlier fetch has succeeded; failedFirstFetchLeavesTheAlertsAlone shows the case
        // where none has.
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {u"a"_s, u"b"_s})});
        // The other two answers are not applied.
        QCOMPARE(idsOf(store->completed()), QStringList {u"c"_s});
        // The service now reports a total of 9, but the store keeps 3. When the reminders fetch
        // fails, the answers of the whole refresh are dropped.
        QCOMPARE(store->stats()->total, 3);
        // A failure other than 401 leaves the user signed in.
        QCOMPARE(auth->state(), State::loggedIn);

        // The next good refresh clears the message.
        m_service.overrides.clear();
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->errorText(), std::nullopt);
        // The stats answer that was dropped before is applied now.
        QCOMPARE(store->stats()->total, 9);
    }

    // Before a fetch has succeeded there is no copy to schedule from: the alerts the last run
    // saved stay as they are, as when the program starts without the service.
    void failedFirstFetchLeavesTheAlertsAlone()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // The very first fetch fails, so the store has never held a copy of the reminders.
        m_service.overrides.insert(u"reminders"_s, CannedResponse {500, {}});

        awaitTask(store->load(*auth, true));

        QVERIFY(store->errorText());
        // Nothing is scheduled yet. An empty call here would have erased the alerts saved by the
        // last run.
        QVERIFY(m_rescheduled.isEmpty());
        m_service.overrides.clear();
        awaitTask(store->load(*auth, false));
        // The first fetch that succeeds schedules at once, even though it is only a quick refresh.
        QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {u"a"_s, u"b"_s})});
    }

    void remindersComePageByPage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("pages");

        // 100 reminders still fit the first page, so no second page is asked for. 250 reminders
        // need pages 1, 2 and 3, holding 100, 100 and 50.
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
        // Ids run from r0 upward, and every reminder is due on 05-08. The order of the ids is what
        // the store has to keep across pages.
        for (int i = 0; i < count; ++i) {
            ids.append(QStringLiteral("r%1").arg(i));
            list.append(reminderJson(ids.last(), u"2026-05-08"_s));
        }
        m_service.data.insert(u"reminders"_s, page(list));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();

        awaitTask(store->load(*auth, false));

        QCOMPARE(idsOf(store->items()), ids);
        // The reminders of every page are scheduled in one call, not one call per page.
        QCOMPARE(m_rescheduled, QList<QStringList> {ids});
        QList<qint64> asked;
        for (const RecordedRequest &request : m_service.requests()) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QJsonObject filter = body.value(u"filter"_s).toObject();
            // This skips other actions and the completed list, which has a status filter. Only
            // requests for pages of pending reminders remain.
            if (body.value(u"action"_s) != u"list"_s || filter.contains(u"status"_s))
                continue;
            QCOMPARE(filter.value(u"pageSize"_s).toInteger(), 100);
            // Every page is asked for exactly as the first page is: only page and pageSize, with
            // no other filter key.
            QCOMPARE(filter.keys(), (QStringList {u"page"_s, u"pageSize"_s}));
            asked.append(filter.value(u"page"_s).toInteger());
        }
        QCOMPARE(asked, pages);
    }

    // A reminder that slid from one page onto the next between two requests is kept once.
    void aReminderOnTwoPagesCountsOnce()
    {
        QJsonArray list;
        // Entry 100, the first item on page 2, repeats r99, the last item on page 1. That makes
        // 150 entries but 149 distinct ids.
        for (int i = 0; i < 150; ++i)
            list.append(
                reminderJson(QStringLiteral("r%1").arg(i == 100 ? 99 : i), u"2026-05-08"_s));
        m_service.data.insert(u"reminders"_s, page(list));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->items().size(), 149);
        QCOMPARE(idsOf(store->items()).count(u"r99"_s), 1);
    }

    // An answer that always has more ends after 100 pages (10,000 reminders).
    void pagesEndAtTheLimit()
    {
        // The answer always says there is more and always holds the same single reminder. This is
        // the case of a paging loop that would never end by itself.
        m_service.data.insert(u"reminders"_s,
            QJsonObject {{u"list"_s, QJsonArray {reminderJson(u"a"_s, u"2026-05-08"_s)}},
                {u"hasMore"_s, true}});
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        // The fetch stops after 100 requests. It reports no error and keeps "a" only once.
        QCOMPARE(m_service.count(u"reminders"_s), 100);
        QCOMPARE(idsOf(store->items()), QStringList {u"a"_s});
        QVERIFY(!store->errorText());
    }

    // A page that fails fails the whole fetch: a partial list would drop reminders and their
    // alerts.
    void aFailingLaterPageKeepsTheLastCopy()
    {
        QJsonArray list;
        for (int i = 0; i < 150; ++i)
            list.append(reminderJson(QStringLiteral("r%1").arg(i), u"2026-05-08"_s));
        m_service.data.insert(u"reminders"_s, page(list));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->items().size(), 150);
        // The first copy holds 150 reminders, so the second refresh needs two pages.
        m_rescheduled.clear();
        list.append(reminderJson(u"new"_s, u"2026-05-08"_s));
        m_service.data.insert(u"reminders"_s, page(list));
        // The override key names page 2 of the reminders fetch. Page 1 of the longer list is
        // answered normally, and only the second page fails.
        m_service.overrides.insert(u"reminders@2"_s, CannedResponse {503, {}});

        awaitTask(store->load(*auth, false));

        // The store still holds the earlier 150. It does not hold the first 100 of the new list,
        // and it does not hold 151.
        QCOMPARE(store->items().size(), 150);
        QCOMPARE(store->errorText(), std::optional(u"服务暂时不可用（HTTP 503），请稍后重试"_s));
        // The one reschedule after the failure hands over the 150 reminders of the kept copy.
        QCOMPARE(m_rescheduled.size(), 1);
        QCOMPARE(m_rescheduled.constFirst().size(), 150);
    }

    void sideRequestsFailSilently()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        // Every side operation fails with HTTP 500, while the reminders fetch succeeds with the
        // single new item z.
        for (const QString &op : {u"completed"_s, u"stats"_s, u"holidays"_s, u"me"_s,
                 u"membership"_s, u"logs"_s, u"checkinInfo"_s})
            m_service.overrides.insert(op, CannedResponse {500, {}});
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"z"_s, u"2026-05-09"_s)}));

        awaitTask(store->load(*auth, true));

        QCOMPARE(idsOf(store->items()), QStringList {u"z"_s});
        // A failed side request sets no error text and leaves its earlier value in place. Only the
        // list of reminders changes.
        QCOMPARE(store->errorText(), std::nullopt);
        QCOMPARE(idsOf(store->completed()), QStringList {u"c"_s});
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
        // A membership answer without a growth field turns isMember off but leaves the growth from
        // the previous answer.
        m_service.data.insert(u"membership"_s, QJsonObject {{u"is_member"_s, false}});
        awaitTask(store->load(*auth, true));
        QCOMPARE(store->growth(), std::optional(Growth {u"Lv2"_s, 30}));
        QVERIFY(!store->isMember());
    }

    void unauthorizedSignsOut_data()
    {
        QTest::addColumn<CannedResponse>("failure");
        // A 401 can come two ways, as the HTTP status or as the envelope's code. Both rows must
        // sign the user out.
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
        m_service.overrides.insert(u"reminders"_s, failure);

        // A quick refresh is enough. The 401 answer to the reminders fetch ends the session.
        awaitTask(store->load(*auth, false));

        QCOMPARE(auth->state(), State::loggedOut);
        QCOMPARE(auth->notice(),
            std::optional<QString>(u"登录已失效——可能是这台电脑被移除了，请重新扫码"_s));
        // The sign-out replaces the error. No message is shown, only the notice asking the user to
        // scan again.
        QCOMPARE(store->errorText(), std::nullopt);
        QVERIFY(store->items().isEmpty());
        QVERIFY(store->pendingCache().isEmpty());
        QVERIFY(!store->me());
        QVERIFY(!store->loading());
        // The sign-out cleared the local alerts, and nothing scheduled them again.
        QCOMPARE(m_rescheduled, QList<QStringList> {QStringList()});
        // The token is removed from the keychain in the background, so the test polls until the
        // read finds nothing.
        QVERIFY(waitUntil(
            [&] { return !awaitTask(auth->keychain().get(QStringLiteral("auth_token"))); }));
    }

    void refreshRunningAtLogoutWritesNothing_data()
    {
        QTest::addColumn<QString>("slowOp");
        QTest::newRow("reminders still loading") << u"reminders"_s;
        QTest::newRow("side data still loading") << u"holidays"_s;
    }

    void refreshRunningAtLogoutWritesNothing()
    {
        QFETCH(QString, slowOp);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        m_rescheduled.clear();
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"new"_s, u"2026-05-09"_s)}));
        m_service.clearRequests();
        // The user signs out as the request reaches the service, before its answer is sent.
        std::optional<QStringList> itemsAtLogout;
        // This starts as true, so the check below cannot pass if the hook never ran.
        bool loadingAtLogout = true;
        QList<QStringList> rescheduledAtLogout;
        // The hook runs once, when the first request of the chosen kind arrives and before its
        // answer is sent. itemsAtLogout being set stops it from running again.
        m_service.onRequest = [&](const QString &op) {
            if (op != slowOp || itemsAtLogout)
                return;
            auth->logout();
            itemsAtLogout = idsOf(store->items());
            loadingAtLogout = store->loading();
            rescheduledAtLogout = m_rescheduled;
        };

        awaitTask(store->load(*auth, true));

        // Signing out empties the store at once, even while a refresh is still running.
        QCOMPARE(itemsAtLogout, std::optional(QStringList()));
        // Signing out also clears loading at once, without waiting for the refresh to end.
        QVERIFY(!loadingAtLogout);
        QCOMPARE(rescheduledAtLogout, QList<QStringList> {QStringList()});
        // When the refresh's answers finally arrive, none of them are written back. Every value
        // stays empty.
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

        // Each row names the first operation that the matching branch of startJob sends.
        for (const char *op :
            {"reminders", "create", "update", "setStatus", "delete", "checkin", "mpScheme"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    // The token read at start-up is held: refreshes and changes run on it, even once the
    // keychain has lost it.
    void workAsksTheKeychainNothing()
    {
        QFETCH(QString, op);
        // Gives the mini-program job a link it can open, so that its row runs to the end.
        m_service.data.insert(
            u"mpScheme"_s, QJsonObject {{u"url"_s, u"https://mp.example.com/a"_s}});
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // The token is deleted from the keychain and checked to be gone before the job starts. Any
        // job that went back to the keychain would then find nothing.
        awaitTask(auth->keychain().remove(QStringLiteral("auth_token")));
        QCOMPARE(awaitTask(auth->keychain().get(QStringLiteral("auth_token"))), std::nullopt);

        awaitTask(startJob(*store, *auth, op));

        // On failure, the operations that were sent are printed.
        QVERIFY2(m_service.ops().contains(op), qPrintable(m_service.ops().join(u' ')));
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tk"));
        QCOMPARE(auth->state(), State::loggedIn);
    }

    // A refresh asked for while one runs that fetches at least as much waits for that one's
    // answer instead of asking the service everything again; a fuller one still runs itself.
    void overlappingRefreshesAskOnce_data()
    {
        QTest::addColumn<bool>("firstFull");
        QTest::addColumn<bool>("secondFull");
        QTest::addColumn<int>("listRequests");

        // The second refresh waits for the first whenever the first fetches at least as much as it
        // would. Only a full refresh asked for during a quick one sends a second list request.
        QTest::newRow("full, then full") << true << true << 1;
        QTest::newRow("full, then quick") << true << false << 1;
        QTest::newRow("quick, then quick") << false << false << 1;
        QTest::newRow("quick, then full") << false << true << 2;
    }

    void overlappingRefreshesAskOnce()
    {
        QFETCH(bool, firstFull);
        QFETCH(bool, secondFull);
        QFETCH(int, listRequests);
        const auto clock = MockClock::install(beijing("2026-05-07T10:00:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true)); // the side data is fresh: a quick refresh stays quick
        m_service.clearRequests();
        // The 200 ms delay keeps the first fetch of reminders in flight while the second refresh
        // is asked for.
        m_service.overrides.insert(
            u"reminders"_s, delayed(envelope(page({reminderJson(u"a"_s, u"2026-05-09"_s)})), 200));

        QCoro::Task<> first = store->load(*auth, firstFull);
        // The second refresh is started only once the first one's fetch has reached the service.
        QVERIFY(waitUntil([&] { return m_service.count(u"reminders"_s) == 1; }));
        awaitTask(store->load(*auth, secondFull));
        // The second returns only once the answer it waited for is in.
        QCOMPARE(idsOf(store->items()), QStringList {u"a"_s});
        awaitTask(std::move(first));
        QCOMPARE(m_service.count(u"reminders"_s), listRequests);
        // After both refreshes have ended, nothing is left loading.
        QVERIFY(!store->loading());

        // Once it has ended, the next refresh asks again.
        m_service.overrides.remove(u"reminders"_s);
        awaitTask(store->load(*auth, false));
        QCOMPARE(m_service.count(u"reminders"_s), listRequests + 1);
    }

    // The user signs out while a refresh waits for its first answer and signs in again as
    // someone else before it comes: the late answer is dropped, nothing started after the
    // sign-out is sent with the old token, and the new token is used at once.
    void signingOutAndInDuringTheFirstCall()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // The 400 ms delay holds the first answer until after the user has signed out and signed
        // in again.
        m_service.overrides.insert(u"reminders"_s,
            delayed(envelope(page({reminderJson(u"late"_s, u"2026-05-09"_s)})), 400));
        // A login started later will receive the token "fresh".
        m_service.acceptLogins(QStringLiteral("fresh"));

        QCoro::Task<> running = store->load(*auth, true);
        // Waits until the requests sent so far are exactly the quick set. At that point the
        // refresh is under way and its reminders answer is held back by the delay.
        QVERIFY(waitUntil([&] { return m_service.opSet() == quickSet; }));
        auth->logout();
        QCOMPARE(auth->token(), std::nullopt);
        // Counts the requests sent so far. The refresh and the quick add after the sign-out must
        // add none.
        const qsizetype sentBefore = m_service.ops().size();
        awaitTask(store->load(*auth, true));
        QCOMPARE(awaitTask(store->quickAdd(QStringLiteral("倒垃圾"), *auth)),
            std::optional<QString>(u"未登录"_s));
        QCOMPARE(m_service.ops().size(), sentBefore);

        auth->beginLogin();
        QVERIFY(waitUntil([&] { return auth->state() == State::loggedIn; }));
        m_service.overrides.remove(u"reminders"_s);
        m_service.clearRequests();
        // The old refresh now gets its late answer. It writes nothing, so items and holidays stay
        // empty.
        awaitTask(std::move(running));
        QVERIFY(store->items().isEmpty());
        QVERIFY(store->holidays().isEmpty());
        QCOMPARE(m_rescheduled, QList<QStringList> {QStringList()}); // the sign-out's

        // A quick refresh under the new login sends the whole slow set, because the sign-out made
        // the store forget when side data was last fetched.
        awaitTask(store->load(*auth, false));
        QCOMPARE(m_service.opSet(), slowSet);
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer fresh"));
        QCOMPARE(idsOf(store->items()), (QStringList {u"a"_s, u"b"_s}));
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
        // The second argument false holds the keyring's answer back, which keeps the login store
        // in checking.
        const auto auth = m_service.makeAuth(signedIn, false);
        const auto store = makeStore();
        store->startAutoSync(*auth);
        auth->bootstrap();
        // Becoming active while the state is still checking must not send anything yet.
        store->setActive(true);
        QCOMPARE(auth->state(), State::checking);

        QVERIFY(waitUntil([&] { return auth->state() != State::checking; }));
        if (signedIn) {
            // Once the stored token has been found, the refresh that activation asked for runs as
            // a full one.
            QVERIFY(waitUntil([&] { return !m_rescheduled.isEmpty(); }));
            QCOMPARE(m_service.opSet(), slowSet);
            QCOMPARE(m_rescheduled, QList<QStringList> {(QStringList {u"a"_s, u"b"_s})});
        } else {
            QCOMPARE(auth->state(), State::loggedOut);
            // With nobody signed in, neither the pending activation nor a direct refresh sends any
            // request.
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

        // reset clears every value and the keyword, and hands scheduling an empty list.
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
        // reset also forgets when side data was fetched, so even a quick refresh afterwards sends
        // the slow set.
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

        // Calling startAutoSync twice starts only one loop. The request count at the end would
        // double if there were two.
        store->startAutoSync(*auth);
        store->startAutoSync(*auth);

        // The loop waits a full interval before its first refresh. A millisecond short of it,
        // nothing has started.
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
        // The second refresh is quick, because the side data from the first one is still fresh.
        // The total is one slow set plus one quick set.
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
        // The loop starts waiting in the opposite state, 10 seconds before the state changes.
        store->setActive(!becomesActive);
        store->startAutoSync(*auth);
        clock->elapse(10s);
        // Becoming active triggers a full refresh at once. Going to the background sends nothing,
        // but lengthens the current wait.
        store->setActive(becomesActive);

        if (becomesActive) {
            // The activation refresh, then a polling one a minute after it.
            QVERIFY(waitUntil([&] { return m_rescheduled.size() == 1; }));
            QCOMPARE(m_service.opSet(), slowSet);
            // The next polling refresh comes one minute after the activation refresh.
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
        // These switches happen before auto-sync has started, so they cause no refresh.
        store->setActive(true);
        store->setActive(false);
        store->startAutoSync(*auth);
        // A quick refresh gives the store a copy before activation is tested.
        awaitTask(store->load(*auth, false));
        m_service.clearRequests();
        m_rescheduled.clear();

        // Switching from inactive to active asks for a full refresh.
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
        // The change is answered in the envelope, either with code 0 or with a refusal that
        // carries a message.
        m_service.overrides.insert(op,
            CannedResponse {
                200, fails ? R"({"code":500,"msg":"服务器开小差了"})" : R"({"code":0})"});
        // On success, the reload that follows returns only b.
        if (!fails)
            m_service.data.insert(
                u"reminders"_s, page({reminderJson(u"b"_s, u"2026-05-08"_s, u"weekly"_s)}));
        m_service.clearRequests();
        // What the store shows while the change is on its way.
        QStringList itemsInFlight;
        QStringList pendingInFlight;
        // Records what the store shows at the moment its change request reaches the service.
        m_service.onRequest = [&](const QString &requested) {
            if (requested != op)
                return;
            itemsInFlight = idsOf(store->items());
            pendingInFlight = idsOf(store->pendingCache());
        };

        awaitTask(deleting ? store->remove(a, *auth) : store->complete(a, *auth));

        // Reminder a has already left both the list and the pending view while the request is in
        // flight, whether the change will succeed or fail.
        QCOMPARE(itemsInFlight, QStringList {u"b"_s});
        QCOMPARE(pendingInFlight, QStringList {u"b"_s});

        // Completing is sent as an update that sets status to completed. Deleting sends only the
        // id.
        QCOMPARE(compact(m_service.bodyOf(op)),
            deleting ? QByteArray(R"({"action":"delete","id":"a"})")
                     : QByteArray(R"({"action":"update","data":{"status":"completed"},"id":"a"})"));
        if (fails) {
            // When the change is refused, a comes back into the pending view and the service's
            // message is shown.
            QCOMPARE(idsOf(store->pendingCache()), (QStringList {u"a"_s, u"b"_s}));
            QCOMPARE(store->errorText(), std::optional<QString>(u"服务器开小差了"_s));
        } else {
            QCOMPARE(idsOf(store->pendingCache()), QStringList {u"b"_s});
            QCOMPARE(store->errorText(), std::nullopt);
        }
        // A deletion that worked waits for the next refresh; everything else reloads.
        QCOMPARE(m_service.ops().contains(u"reminders"_s), fails || !deleting);
    }

    void completeUnauthorizedSignsOut()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        // Completing is answered with 401.
        m_service.overrides.insert(u"setStatus"_s, CannedResponse {401, {}});
        m_service.clearRequests();

        awaitTask(store->complete(store->items().first(), *auth));

        // The 401 answer to a change signs the user out in the same way a 401 during a refresh
        // does.
        QCOMPARE(auth->state(), State::loggedOut);
        QCOMPARE(store->errorText(), std::nullopt);
        QVERIFY(store->items().isEmpty());
        // After the sign-out, no reload follows the change.
        QCOMPARE(m_service.ops(), QStringList {u"setStatus"_s});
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
        // Once the check-in request arrives, the service's check-in state becomes "checked today"
        // with 15 points.
        m_service.onRequest = [this](const QString &op) {
            if (op == u"checkin")
                m_service.data.insert(
                    u"checkinInfo"_s, QJsonObject {{u"points"_s, 15}, {u"checked_today"_s, true}});
        };
        m_service.clearRequests();

        // Calling signIn twice sends one check-in and then one state fetch. The second call sends
        // nothing because the state now says checked today. In the row where the state was never
        // fetched, no fetch is sent before the check-in either.
        awaitTask(store->signIn(*auth));
        awaitTask(store->signIn(*auth));

        QCOMPARE(m_service.ops(), (QStringList {u"checkin"_s, u"checkinInfo"_s}));
        QCOMPARE(compact(m_service.bodyOf(u"checkin"_s)), QByteArray(R"({"action":"checkin"})"));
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
        m_service.overrides.insert(u"checkin"_s, failure);
        m_service.clearRequests();

        awaitTask(store->signIn(*auth));

        // After a failure, only the check-in request is sent. The check-in state is not fetched
        // again.
        QCOMPARE(m_service.ops(), QStringList {u"checkin"_s});
        QCOMPARE(auth->state(), signsOut ? State::loggedOut : State::loggedIn);
        QCOMPARE(
            store->errorText(), signsOut ? std::nullopt : std::optional<QString>(u"今天已签到"_s));
        // A refusal keeps the earlier check-in state and shows the message. A 401 signs the user
        // out, and the state is forgotten with everything else.
        QCOMPARE(store->checkin().has_value(), !signsOut); // kept, or forgotten at sign-out
    }

    void editPatch_data()
    {
        QTest::addColumn<ReminderChanges>("changes");
        QTest::addColumn<QByteArray>("data"); // empty: nothing is sent

        QTest::newRow("nothing changed") << ReminderChanges {} << QByteArray();
        // A time alone, or advance days alone, sends nothing. The two are sent only together, as
        // one advance object.
        QTest::newRow("only a time") << ReminderChanges {.time = u"08:30"_s} << QByteArray();
        QTest::newRow("only advance days") << ReminderChanges {.advanceDays = 2} << QByteArray();
        QTest::newRow("advance days and time") << ReminderChanges {.advanceDays = 1,
            .time = u"08:30"_s} << QByteArray(R"({"advance":{"days":1,"time":"08:30"}})");
        // Unlike adding, editing passes the title on as it is, untrimmed and even when empty.
        QTest::newRow("title sent untrimmed")
            << ReminderChanges {.title = u"  买菜 "_s} << QByteArray(R"({"title":"  买菜 "})");
        QTest::newRow("empty title sent")
            << ReminderChanges {.title = u""_s} << QByteArray(R"({"title":""})");
        // The config keys come out in sorted order in the JSON that is sent.
        QTest::newRow("config normalised")
            << ReminderChanges {.config
                   = QVariantMap {{u"months"_s, QVariantList {1, 2}}, {u"date"_s, u"2026-05-08"_s}}}
            << QByteArray(R"({"config":{"date":"2026-05-08","months":[1,2]}})");
        QTest::newRow("empty config still sent")
            << ReminderChanges {.config = QVariantMap {}} << QByteArray(R"({"config":{}})");
        QTest::newRow("channels") << ReminderChanges {.notification
            = QStringList {u"email"_s, u"sms"_s}}
                                  << QByteArray(R"({"notification":["email","sms"]})");
        // Without advance days, a time is dropped even when channels go with it.
        QTest::newRow("time with channels")
            << ReminderChanges {.time = u"07:00"_s, .notification = QStringList {u"wechat"_s}}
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

        // The edit reports no message whether or not anything was sent.
        const std::optional<QString> message = awaitTask(store->edit(reminder, changes, *auth));

        QCOMPARE(message, std::nullopt);
        if (data.isEmpty()) {
            // When there is nothing to send, there is no request at all, and no reload either.
            QVERIFY(m_service.ops().isEmpty());
            return;
        }
        const QJsonObject body = m_service.bodyOf(u"update"_s);
        QCOMPARE(body.value(u"action"_s).toString(), QStringLiteral("update"));
        QCOMPARE(body.value(u"id"_s).toString(), QStringLiteral("r1"));
        QCOMPARE(compact(body.value(u"data"_s)), data);
        // The update goes out first, and the reload of reminders follows it.
        QCOMPARE(m_service.ops().first(), QStringLiteral("update"));
        QVERIFY(m_service.ops().contains(u"reminders"_s)); // reloaded
    }

    void editAndAddAnswers_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<bool>("sanitized");

        for (const bool adding : {true, false}) {
            const char *name = adding ? "add" : "edit";
            // Only a real JSON true in title_sanitized raises the notice. The string "yes" leaves
            // it off.
            QTest::addRow("%s, title cleaned", name)
                << adding
                << CannedResponse {200, envelope(QJsonObject {{u"title_sanitized"_s, true}})}
                << u""_s << true;
            QTest::addRow("%s, title kept", name)
                << adding << CannedResponse {200, R"({"code":0,"data":{"title_sanitized":"yes"}})"}
                << u""_s << false;
            QTest::addRow("%s, refused", name)
                << adding << CannedResponse {200, R"({"code":9,"msg":"额度已用完"})"}
                << u"额度已用完"_s << false;
            // A 401 answers with the expired-login message and signs the user out.
            QTest::addRow("%s, 401", name)
                << adding << CannedResponse {401, {}} << u"登录已失效"_s << false;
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
        m_service.overrides.insert(adding ? u"create"_s : u"update"_s, response);
        Reminder reminder;
        reminder.id = QStringLiteral("r1");

        const std::optional<QString> result = adding
            ? awaitTask(store->add(ReminderDraft {.title = u"买菜"_s}, *auth))
            : awaitTask(store->edit(reminder, ReminderChanges {.title = u"买菜"_s}, *auth));

        QCOMPARE(result.value_or(QString()), message);
        QCOMPARE(store->titleSanitizedNotice(), sanitized);
        // Only the 401 row signs the user out.
        QCOMPARE(auth->state(), message == u"登录已失效" ? State::loggedOut : State::loggedIn);
        // Reloaded after success.
        QCOMPARE(m_service.ops().contains(u"reminders"_s), message.isEmpty());
    }

    void addBody_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QByteArray>("data"); // empty: nothing sent

        // A title that is empty, or only spaces and newlines, is refused before any request, with
        // the empty-title message.
        QTest::newRow("blank title") << u"  \n "_s << u"标题不能为空"_s << QByteArray();
        QTest::newRow("empty title") << u""_s << u"标题不能为空"_s << QByteArray();
        // The title is sent trimmed, and every other field of the draft is sent as given, with
        // keys in sorted order.
        QTest::newRow("title trimmed")
            << u" \n 交房租\n "_s << u""_s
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
            .config = {{u"date"_s, u"2026-06-01"_s}},
            .advanceDays = 1,
            .time = u"08:00"_s,
            .notification = {u"wechat"_s, u"email"_s}};

        const std::optional<QString> result = awaitTask(store->add(draft, *auth));

        QCOMPARE(result.value_or(QString()), message);
        if (data.isEmpty()) {
            QVERIFY(m_service.ops().isEmpty());
            return;
        }
        QCOMPARE(
            m_service.bodyOf(u"create"_s).value(u"action"_s).toString(), QStringLiteral("create"));
        QCOMPARE(compact(m_service.bodyOf(u"create"_s).value(u"data"_s)), data);
    }

    void quickAddIsATodoForTodayInBeijing()
    {
        // Already 05-07 in Beijing, still 05-06 in New York.
        const auto clock = MockClock::install(beijing("2026-05-07T00:30:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();

        // A quick add with no day or time words trims the text and reports no message.
        QCOMPARE(awaitTask(store->quickAdd(QStringLiteral(" 倒垃圾 "), *auth)),
            std::optional<QString>());

        QCOMPARE(compact(m_service.bodyOf(u"create"_s).value(u"data"_s)),
            QByteArray(R"({"advance":{"days":0,"time":"09:00"},"config":{"date":"2026-05-07"},)"
                       R"("notification":["wechat"],"title":"倒垃圾","type":"todo"})"));
        QVERIFY(m_service.ops().contains(u"reminders"_s));
    }

    void quickAddAnswers_data()
    {
        QTest::addColumn<CannedResponse>("response");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<bool>("signedIn"); // afterwards

        QTest::newRow("created") << CannedResponse {200, envelope(QJsonObject {})} << u""_s << true;
        QTest::newRow("refused") << CannedResponse {200, R"({"code":9,"msg":"额度已用完"})"}
                                 << u"额度已用完"_s << true;
        QTest::newRow("HTTP 500") << CannedResponse {500, {}}
                                  << u"服务暂时不可用（HTTP 500），请稍后重试"_s << true;
        QTest::newRow("401") << CannedResponse {401, {}} << u"登录已失效"_s << false;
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
        m_service.overrides.insert(u"create"_s, response);

        const std::optional<QString> result
            = awaitTask(store->quickAdd(QStringLiteral("倒垃圾"), *auth));

        QCOMPARE(result, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
        // Each row sends exactly one create, so a failure is not retried.
        QCOMPARE(m_service.count(u"create"_s), 1);
        QCOMPARE(auth->state() == State::loggedIn, signedIn);
        // Only a reminder that was created is fetched again.
        QCOMPARE(m_service.ops().contains(u"reminders"_s), message.isEmpty());
    }

    void changesWithoutToken()
    {
        const auto auth = m_service.makeAuth(false);
        const auto store = makeStore();
        Reminder reminder;
        reminder.id = QStringLiteral("r1");

        // add and edit answer with the not-signed-in message.
        QCOMPARE(awaitTask(store->add(ReminderDraft {.title = u"买菜"_s}, *auth)),
            std::optional<QString>(u"未登录"_s));
        QCOMPARE(awaitTask(store->edit(reminder, ReminderChanges {.title = u"x"_s}, *auth)),
            std::optional<QString>(u"未登录"_s));
        // The other jobs have no message to return. They send nothing and set no error text.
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

        // Only a weixin link or an https link is handed to openUrl.
        QTest::newRow("link") << CannedResponse {200,
            envelope(QJsonObject {{u"url"_s, u"weixin://dl/business/?t=Ab1"_s}})}
                              << u"weixin://dl/business/?t=Ab1"_s << u""_s << false;
        QTest::newRow("web link") << CannedResponse {200,
            envelope(QJsonObject {{u"url"_s, u"https://mp.example.com/a"_s}})}
                                  << u"https://mp.example.com/a"_s << u""_s << false;
        // A local file, a plain http link and text that is not a link are all dropped. Nothing is
        // opened and nothing is logged.
        QTest::newRow("local file")
            << CannedResponse {200, envelope(QJsonObject {{u"url"_s, u"file:///usr/bin/xterm"_s}})}
            << u""_s << u""_s << false;
        QTest::newRow("plain http")
            << CannedResponse {200, envelope(QJsonObject {{u"url"_s, u"http://example.com/"_s}})}
            << u""_s << u""_s << false;
        QTest::newRow("not a link")
            << CannedResponse {200, envelope(QJsonObject {{u"url"_s, u"not a link"_s}})} << u""_s
            << u""_s << false;
        // A failure is logged under tokala.mp with the usual message, not shown in errorText. A
        // 401 also signs the user out.
        QTest::newRow("service fails")
            << CannedResponse {500, {}} << u""_s
            << u"[mp] 打开小程序失败：服务暂时不可用（HTTP 500），请稍后重试"_s << false;
        QTest::newRow("401") << CannedResponse {401, {}} << u""_s
                             << u"[mp] 打开小程序失败：登录已失效，请重新扫码"_s << true;
    }

    void openMiniProgram()
    {
        QFETCH(CannedResponse, response);
        QFETCH(QString, opened);
        QFETCH(QString, log);
        QFETCH(bool, signsOut);
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        m_service.overrides.insert(u"mpScheme"_s, response);
        // Collects the log lines written while the job runs, so they can be checked below.
        const LogCapture capture;

        awaitTask(store->openMiniProgram(QStringLiteral("pages/vip/index"), *auth));

        // The page goes into the body, and the query is always sent as an empty string.
        QCOMPARE(compact(m_service.bodyOf(u"mpScheme"_s)),
            QByteArray(R"({"action":"mp_scheme","page":"pages/vip/index","query":""})"));
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl> {} : QList {QUrl(opened)});
        QCOMPARE(capture.lines("tokala.mp"), log.isEmpty() ? QStringList {} : QStringList {log});
        QCOMPARE(auth->state(), signsOut ? State::loggedOut : State::loggedIn);
    }

    void channelBlockReadsTheRefreshedProfile()
    {
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // Before any profile has been fetched, there is no block, not even for sms.
        QCOMPARE(store->channelBlock(QStringLiteral("sms")), std::nullopt); // no profile yet
        m_service.data.insert(u"membership"_s, QJsonObject {{u"is_member"_s, false}});
        awaitTask(store->load(*auth, true));
        // Once the profile says the user is not a member, wechat and email stay open and voice is
        // blocked with the membership message.
        QCOMPARE(store->channelBlock(QStringLiteral("wechat")), std::nullopt);
        QCOMPARE(store->channelBlock(QStringLiteral("email")), std::nullopt);
        QCOMPARE(store->channelBlock(QStringLiteral("voice")),
            std::optional<QString>(u"短信和电话是会员权益，请去微信小程序「嘟卡提醒」开通会员"_s));
    }

    // ---- views ---------------------------------------------------------------------------------

    void viewsTakeTodayInBeijing()
    {
        // 01:30 on 05-07 in Beijing is still 05-06 in New York.
        const auto clock = MockClock::install(beijing("2026-05-07T01:30:00+08:00"));
        const auto auth = m_service.makeAuth();
        const auto store = makeStore();
        // The reminders arrive out of date order. One has no date, one is a day late, and two are
        // due today. The types are weekly and health where given; the others use reminderJson's
        // default type.
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"later"_s, u"2026-05-11"_s),
                reminderJson(u"soon"_s, u"2026-05-10"_s, u"health"_s),
                reminderJson(u"today"_s, u"2026-05-07"_s, u"weekly"_s),
                reminderJson(u"none"_s, u""_s), reminderJson(u"yesterday"_s, u"2026-05-06"_s),
                reminderJson(u"today2"_s, u"2026-05-07"_s)}));
        // Holidays arrive out of order, one of them already past, to test the filtering and
        // sorting of upcomingHolidays.
        QJsonArray holidays;
        for (const QString &date :
            {u"2026-05-11"_s, u"2026-05-10"_s, u"2026-05-07"_s, u"2026-05-06"_s})
            holidays.append(
                QJsonObject {{u"date"_s, date}, {u"name"_s, date}, {u"type"_s, u"rest"_s}});
        m_service.data.insert(u"holidays"_s, QJsonObject {{u"list"_s, holidays}});
        // The completed titles differ in case and language, for the keyword checks below.
        m_service.data.insert(u"completed"_s,
            page({reminderJson(u"c1"_s, u""_s, u"todo"_s, u"Pay Rent"_s),
                reminderJson(u"c2"_s, u""_s, u"todo"_s, u"买菜"_s)}));

        awaitTask(store->load(*auth, true));

        // The pending view is sorted by date, with items on the same day kept in their arrival
        // order and the dateless item last.
        QCOMPARE(idsOf(store->pendingCache()),
            (QStringList {
                u"yesterday"_s, u"today"_s, u"today2"_s, u"soon"_s, u"later"_s, u"none"_s}));
        // upcoming groups what is overdue, what is due today, and what is due soon. 05-10 is three
        // days out and counts as soon. 05-11 is four days out and appears in no group.
        QCOMPARE(groupIds(store->upcoming()),
            (QStringList {u"overdue:yesterday"_s, u"today:today,today2"_s, u"soon:soon"_s}));
        // The today count adds the overdue items to today's: 1 + 2 = 3.
        QCOMPARE(store->todayCount(), qsizetype(3));
        QCOMPARE(groupIds(store->groups(DayKey(u"2026-05-07"_s))),
            (QStringList {u"todo:today2"_s, u"weekly:today"_s}));
        // Grouping by type keeps the pending order inside each group. Health comes last, even
        // though it appears before weekly in the input.
        QCOMPARE(groupIds(store->byType()),
            (QStringList {
                u"todo:yesterday,today2,later,none"_s, u"weekly:today"_s, u"health:soon"_s}));
        QStringList holidayDates;
        for (const Holiday &holiday : store->upcomingHolidays())
            holidayDates.append(holiday.date);
        // Only holidays from today to three days ahead are listed, in date order. 05-06 is past
        // and 05-11 is four days out.
        QCOMPARE(holidayDates, (QStringList {u"2026-05-07"_s, u"2026-05-10"_s}));
        // The dot for 05-07 holds the two reminders due that day.
        QCOMPARE(store->dotsByDay().value(DayKey(QStringLiteral("2026-05-07"))).size(), 2);

        // The keyword matches "Pay Rent" regardless of case and of the trailing space. It keeps
        // only c1 among the completed items and leaves every pending view empty.
        store->setKeyword(QStringLiteral("pay rent "));
        QCOMPARE(idsOf(store->visibleCompleted()), QStringList {u"c1"_s});
        QVERIFY(store->pendingCache().isEmpty());
        QVERIFY(store->dotsByDay().isEmpty());
        QCOMPARE(store->todayCount(), qsizetype(0));
        QVERIFY(store->upcoming().isEmpty());

        // Moving to the next midnight and clearing the keyword recomputes the views for 05-08.
        clock->set(beijing("2026-05-08T00:00:00+08:00"));
        store->setKeyword(QString());
        // Now yesterday, today and today2 are all overdue, which again makes 3.
        QCOMPARE(store->todayCount(), qsizetype(3));
        // At 05-08, both 05-10 and 05-11 fall within the three-day window, so later joins soon.
        QCOMPARE(groupIds(store->upcoming()),
            (QStringList {u"overdue:yesterday,today,today2"_s, u"soon:soon,later"_s}));
    }
};

QTEST_GUILESS_MAIN(TestReminderStore)
#include "tst_reminderstore.moc"

// The desktop client's own transport and decoders against the stand-in service: every operation
// the client makes, with the demo data, decodes into the client's records.
#include "AwaitTask.h"
#include "DevServerHarness.h"

#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/OperationRecords.h"
#include "service/ReminderRecords.h"
#include "service/StoreRecords.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace tokala;
using tokala::test::awaitTask;

class TestDevServerEndToEnd final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void loginAndEverySideCall();
    void remindersRoundTrip();
    void sceneStoreRoundTrip();
    void failuresReachTheClientAsItsErrors_data();
    void failuresReachTheClientAsItsErrors();
    void removedComputerIsSignedOut();

private:
    [[nodiscard]] QString signIn();

    // Restarted for each test function with demo data seeded, so every test sees the same
    // accounts, reminders, logs and store apps.
    std::unique_ptr<devserver::test::DevServerHarness> m_harness;
    // The client under test, pointed at the harness's base URL.
    std::unique_ptr<APIClient> m_client;
};

void TestDevServerEndToEnd::init()
{
    devserver::ServerOptions options;
    options.seedDemo = true;
    m_harness = std::make_unique<devserver::test::DevServerHarness>(options);
    QVERIFY(m_harness->start());
    const QString base = m_harness->base();
    // The client reads its service bases through a callable; this one always returns the harness
    // base and no second base.
    m_client = std::make_unique<APIClient>([base] { return ServiceBases {base, std::nullopt}; });
}

void TestDevServerEndToEnd::cleanup()
{
    // The client is reset before the harness, so the server is still up while the client is torn
    // down.
    m_client.reset();
    m_harness.reset();
}

// Runs the desktop sign-in: create a session, approve its ticket directly on the server as the
// demo account, then poll once for the token. Any failed step returns an empty string, which
// callers reject with QVERIFY.
QString TestDevServerEndToEnd::signIn()
{
    const APIResult<DesktopSession> session = awaitTask(m_client->createDesktopSession());
    if (!session)
        return {};
    if (m_harness->server().sessions().approve(session->ticket, QStringLiteral("demo")))
        return {};
    const APIResult<PollResult> poll
        = awaitTask(m_client->pollDesktopSession(session->ticket, session->pollSecret));
    if (!poll || poll->status != PollStatus::ok || !poll->token)
        return {};
    return *poll->token;
}

void TestDevServerEndToEnd::loginAndEverySideCall()
{
    const APIResult<DesktopSession> session = awaitTask(m_client->createDesktopSession());
    QVERIFY(session);
    QVERIFY(session->qrcode.startsWith(QStringLiteral("data:image/png;base64,")));
    QCOMPARE(session->expiresIn, 300);
    // Before approval, a poll succeeds with status pending rather than failing.
    const APIResult<PollResult> pending
        = awaitTask(m_client->pollDesktopSession(session->ticket, session->pollSecret));
    QVERIFY(pending);
    QCOMPARE(pending->status, PollStatus::pending);

    const QString token = signIn();
    QVERIFY(!token.isEmpty());

    const APIResult<UserInfo> me = awaitTask(m_client->me(token));
    QVERIFY(me);
    // The demo account has WeChat ready and a register time, and its phone is present but empty;
    // value_or with "x" tells an empty value apart from a missing one.
    QVERIFY(me->wechatReady());
    QVERIFY(me->registerTime.has_value());
    QCOMPARE(me->phone.value_or(u"x"_qs), QString());

    const APIResult<MembershipStatus> membership = awaitTask(m_client->membership(token));
    QVERIFY(membership);
    QVERIFY(!membership->isMember);
    QVERIFY(membership->growth.has_value());
    // The demo account sits at level 3 with quota 100, the same tier the account tests reach with
    // 350 points.
    QVERIFY(membership->growth->levelName.contains(QLatin1Char('3')));
    QCOMPARE(membership->growth->quota, 100);

    const APIResult<CheckinInfo> before = awaitTask(m_client->checkinInfo(token));
    QVERIFY(before);
    QVERIFY(!before->checkedToday);
    // The demo account starts unchecked with a three-day streak. Checking in makes it 4, and a
    // second check-in reaches the client as an error carrying the server's message.
    QCOMPARE(before->streak, 3);
    QVERIFY(awaitTask(m_client->checkin(token)));
    const APIResult<void> twice = awaitTask(m_client->checkin(token));
    QVERIFY(!twice);
    QCOMPARE(twice.error().text(), QStringLiteral("今天已经签到过了"));
    const APIResult<CheckinInfo> after = awaitTask(m_client->checkinInfo(token));
    QVERIFY(after && after->checkedToday && after->streak == 4);
    // Each award is at least the day's minimum, so points grow by no less than before->todayMin.
    QVERIFY(after->points >= before->points + before->todayMin);

    // The first page of the demo log has at least five entries, and each decodes results,
    // all_success and a send time. At least one entry reports a failed channel, so the failure
    // path of the decoded record is also exercised.
    const APIResult<SendLogPage> logs = awaitTask(m_client->sendLogs(token, 1));
    QVERIFY(logs);
    QVERIFY(logs->list.size() >= 5);
    bool sawFailure = false;
    for (const SendLog &log : logs->list) {
        QVERIFY(!log.results.isEmpty());
        QVERIFY(log.allSuccess.has_value());
        QVERIFY(!log.sentAtBeijing().isEmpty());
        sawFailure = sawFailure || !log.failedChannels().isEmpty();
    }
    QVERIFY(sawFailure);

    const APIResult<HolidayList> holidays = awaitTask(m_client->holidays(token));
    QVERIFY(holidays);
    QVERIFY(holidays->list.size() >= 2 * 24);

    // mpQrcode is called without a token.
    const APIResult<QString> code = awaitTask(m_client->mpQrcode());
    QVERIFY(code && code->startsWith(QStringLiteral("data:image/png;base64,")));
    const APIResult<QString> link
        = awaitTask(m_client->mpScheme(token, QStringLiteral("pages/member/index"), {}));
    QVERIFY(link && link->startsWith(QStringLiteral("weixin://")));
}

void TestDevServerEndToEnd::remindersRoundTrip()
{
    const QString token = signIn();
    QVERIFY(!token.isEmpty());

    // A page of 100 holds every active demo reminder, so hasMore is false and the loop sees them
    // all.
    const APIResult<ReminderPage> page = awaitTask(m_client->reminders(token, 1, 100));
    QVERIFY(page);
    QVERIFY(!page->hasMore);
    QSet<int> kinds;
    QSet<QString> days;
    for (const Reminder &reminder : page->list) {
        QVERIFY(reminder.type.has_value());
        kinds.insert(static_cast<int>(*reminder.type));
        QVERIFY(reminder.nextDate.has_value());
        days.insert(*reminder.nextDate);
        QVERIFY(reminder.status != QLatin1String("completed"));
    }
    // The active list covers six reminder kinds, holds no completed reminder, and its next dates
    // include an overdue day, today and one within three days.
    QCOMPARE(kinds.size(), 6);
    QVERIFY(days.contains(QStringLiteral("2026-05-05"))); // overdue
    QVERIFY(days.contains(QStringLiteral("2026-05-07"))); // today
    QVERIFY(days.contains(QStringLiteral("2026-05-10"))); // within three days

    const APIResult<ReminderPage> completed = awaitTask(m_client->completed(token, 60));
    QVERIFY(completed);
    QCOMPARE(completed->list.size(), 2);
    const APIResult<ReminderStats> stats = awaitTask(m_client->stats(token));
    QVERIFY(stats);
    // The total counts the active reminders plus the two completed ones returned by completed().
    QCOMPARE(stats->total, page->list.size() + 2);

    // The server strips the emoji from the title and reports titleSanitized, so the new reminder
    // is looked up below by the stripped title.
    const APIResult<TitleAck> created = awaitTask(m_client->createReminder(token,
        QJsonDocument::fromJson(
            R"({"type":"todo","title":"开会🎉","config":{"date":"2026-05-08"},"advance":{"days":0,"time":"14:00"},"notification":["wechat"]})")
            .object()));
    QVERIFY(created);
    QVERIFY(created->titleSanitized);
    const APIResult<ReminderPage> withNew = awaitTask(m_client->reminders(token, 1, 100));
    QVERIFY(withNew);
    QString id;
    for (const Reminder &reminder : withNew->list) {
        if (reminder.title == QStringLiteral("开会"))
            id = reminder.id;
    }
    QVERIFY(!id.isEmpty());
    // A plain-text title passes unchanged, so titleSanitized is false.
    const APIResult<TitleAck> renamed = awaitTask(
        m_client->updateReminder(token, id, {{QStringLiteral("title"), QStringLiteral("开周会")}}));
    QVERIFY(renamed && !renamed->titleSanitized);
    QVERIFY(awaitTask(m_client->setStatus(token, id, QStringLiteral("completed"))));
    QVERIFY(awaitTask(m_client->remove(token, id)));
    // Removing the same id a second time fails, and the server's message becomes the client's
    // error text.
    const APIResult<void> again = awaitTask(m_client->remove(token, id));
    QVERIFY(!again);
    QCOMPARE(again.error().text(), QStringLiteral("提醒不存在"));
}

void TestDevServerEndToEnd::sceneStoreRoundTrip()
{
    const QString token = signIn();
    QVERIFY(!token.isEmpty());

    const APIResult<StoreList> list = awaitTask(m_client->storeList(token));
    QVERIFY(list);
    // The demo store lists at least eight apps, some banners, and an installed medicine app.
    QVERIFY(list->apps.size() >= 8);
    QVERIFY(list->banners && !list->banners->isEmpty());
    QVERIFY(list->installed && list->installed->contains(QStringLiteral("medicine")));

    // Form bytes are sent as JSON; a single 21:00 time gives that title and a first fire time at
    // 21:00 on the harness's current day.
    const APIResult<StorePreview> preview = awaitTask(
        m_client->storePreview(token, QStringLiteral("drink_water"), "{\"times\":[\"21:00\"]}"));
    QVERIFY(preview);
    QCOMPARE(preview->title, QStringLiteral("喝水啦"));
    QCOMPARE(preview->firstFireDate.value_or(QString()), QStringLiteral("2026-05-07 21:00"));
    // Bytes that are not JSON are sent as an empty form: the defaults.
    const APIResult<StorePreview> defaults
        = awaitTask(m_client->storePreview(token, QStringLiteral("drink_water"), "not json"));
    QVERIFY(defaults);
    QCOMPARE(defaults->fireTimes.value_or(0), 4);

    QVERIFY(awaitTask(m_client->storeInstall(
        token, QStringLiteral("drink_water"), "{}", {QStringLiteral("wechat")})));
    // The medicine app already installed plus the new install make two. The uninstall takes the
    // installation's own id, not the app id, and leaves one.
    const APIResult<QList<StoreInstalled>> mine = awaitTask(m_client->storeMine(token));
    QVERIFY(mine);
    QCOMPARE(mine->size(), 2);
    QString installed;
    for (const StoreInstalled &item : *mine) {
        if (item.appId == QLatin1String("drink_water"))
            installed = item.id;
    }
    QVERIFY(!installed.isEmpty());
    QVERIFY(awaitTask(m_client->storeUninstall(token, installed)));
    QCOMPARE(awaitTask(m_client->storeMine(token))->size(), 1);
}

// Each fault spec, applied to the reminder-crud route, maps to one client error text: an HTTP
// status, a non-zero envelope code, and a body that is not JSON.
void TestDevServerEndToEnd::failuresReachTheClientAsItsErrors_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");

    QTest::newRow("HTTP 503") << "http:503"
                              << "服务暂时不可用（HTTP 503），请稍后重试";
    QTest::newRow("envelope code") << "code:500"
                                   << "模拟故障（code 500）";
    QTest::newRow("not JSON") << "notjson"
                              << "服务返回了预期外的内容";
}

void TestDevServerEndToEnd::failuresReachTheClientAsItsErrors()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);

    const QString token = signIn();
    QVERIFY(!token.isEmpty());
    // The result of Fault::parse is dereferenced directly, so each row's spec must parse.
    m_harness->server().faults().set(
        QStringLiteral("reminder-crud"), *devserver::Fault::parse(fault));
    const APIResult<ReminderStats> stats = awaitTask(m_client->stats(token));
    QVERIFY(!stats);
    QCOMPARE(stats.error().text(), text);
    QVERIFY(awaitTask(m_client->me(token))); // other paths are unaffected
}

void TestDevServerEndToEnd::removedComputerIsSignedOut()
{
    const QString token = signIn();
    QVERIFY(!token.isEmpty());
    QVERIFY(awaitTask(m_client->me(token)));
    // Revoking the token on the server makes the next call fail with an error the client classes
    // as unauthorized, even though the same token worked just before.
    QVERIFY(m_harness->server().tokens().revokeToken(token));
    const APIResult<ReminderPage> page = awaitTask(m_client->reminders(token, 1, 100));
    QVERIFY(!page);
    QVERIFY(page.error().isUnauthorized());
}

QTEST_GUILESS_MAIN(TestDevServerEndToEnd)
#include "tst_devserver_endtoend.moc"

// Taking back a complete or delete against a loopback service: the store offers every change that
// worked (and none that failed), and undo sets the reminder active again or creates it anew with
// the same fields, showing it at once and again after the refresh, or reloads and keeps the
// reason when the service refuses.
#include "AwaitTask.h"
#include "FakeReminderService.h"

#include "account/AuthStore.h"
#include "store/ReminderRestore.h"
#include "store/ReminderStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = ReminderStore::UndoKind;

// The config blocks are written as raw JSON text and turned into objects here.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A reminder due today with every field the user can choose set away from its default.
QJsonObject chosen(const QString &id, const QString &type, const char *config)
{
    // Besides an advance of 3 days at 08:30 and two notification channels, next_date is
    // 2026-05-07, today for these tests.
    return {
        {u"_id"_s, id},
        {u"type"_s, type},
        {u"title"_s, u"妈妈生日"_s},
        {u"status"_s, u"active"_s},
        {u"next_date"_s, u"2026-05-07"_s},
        {u"advance"_s, QJsonObject {{u"days"_s, 3}, {u"time"_s, u"08:30"_s}}},
        {u"notification"_s, QJsonArray {u"wechat"_s, u"email"_s}},
        {u"config"_s, parsed(config)},
    };
}

// Stays listed in every test, so the pending cache always holds a reminder besides the one being
// changed.
const QJsonObject other = reminderJson(u"b"_s, u"2026-05-08"_s, u"weekly"_s);
// The HTTP status is 200, but the body's code marks a failure. Its msg is what the store must show
// as errorText after a refused undo.
const CannedResponse refused {200, R"({"code":500,"msg":"服务器开小差了"})"};

} // namespace

class TestUndo final : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and reset before every test in init, so overrides and listings
    // do not leak from one test to the next.
    FakeReminderService m_service;

    // Replaces what the reminders listing returns, wrapped by page, for every load that follows.
    void serve(const QJsonArray &reminders)
    {
        m_service.data.insert(u"reminders"_s, page(reminders));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    void offeredOnlyAfterSuccess_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("fails");

        QTest::newRow("complete") << Kind::complete << false;
        QTest::newRow("complete fails") << Kind::complete << true;
        QTest::newRow("delete") << Kind::remove << false;
        QTest::newRow("delete fails") << Kind::remove << true;
    }

    void offeredOnlyAfterSuccess()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, fails);
        serve({reminderJson(u"a"_s, u"2026-05-07"_s), other});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        awaitTask(store->load(*auth, true));
        const Reminder a = store->items().first();
        // A failure is forced on the operation that the action sends, setStatus for complete and
        // delete for remove.
        if (fails)
            m_service.overrides.insert(
                kind == Kind::complete ? u"setStatus"_s : u"delete"_s, refused);
        QList<std::pair<Kind, Reminder>> offered;
        // Connected after load, so only emissions caused by the complete or remove are gathered.
        connect(store.get(), &ReminderStore::undoable, this,
            [&](Kind offeredKind, const Reminder &reminder) {
                offered.append({offeredKind, reminder});
            });

        awaitTask(kind == Kind::complete ? store->complete(a, *auth) : store->remove(a, *auth));

        if (fails) {
            QVERIFY(offered.isEmpty());
            return;
        }
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered.first().first, kind);
        QCOMPARE(offered.first().second, a);
    }

    void undo_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QJsonObject>("reminder");
        QTest::addColumn<bool>("fails");
        // Completing is undone by sending only the active status. Deleting is undone by a create
        // whose data carries the chosen fields but no _id, status or next_date.
        QTest::addColumn<QByteArray>("sent"); // the data of the undo's request

        const QJsonObject birthday = chosen(u"a"_s, u"birthday"_s,
            R"({"is_lunar":true,"lunar_month":3,"lunar_day":21,"birth_year":1960})");
        const QJsonObject weekly = chosen(u"a"_s, u"weekly"_s,
            R"({"mode":"custom","weekdays":[1,3,5],"start_date":"2026-05-04"})");
        const QByteArray active = R"({"status":"active"})";

        QTest::newRow("complete") << Kind::complete << birthday << false << active;
        QTest::newRow("complete, undo refused") << Kind::complete << birthday << true << active;
        QTest::newRow("delete a lunar birthday")
            << Kind::remove << birthday << false
            << QByteArray(R"({"advance":{"days":3,"time":"08:30"},)"
                          R"("config":{"birth_year":1960,"is_lunar":true,"lunar_day":21,)"
                          R"("lunar_month":3},"notification":["wechat","email"],)"
                          R"("title":"妈妈生日","type":"birthday"})");
        QTest::newRow("delete a weekly reminder")
            << Kind::remove << weekly << false
            << QByteArray(R"({"advance":{"days":3,"time":"08:30"},)"
                          R"("config":{"mode":"custom","start_date":"2026-05-04",)"
                          R"("weekdays":[1,3,5]},"notification":["wechat","email"],)"
                          R"("title":"妈妈生日","type":"weekly"})");
        QTest::newRow("delete, undo refused")
            << Kind::remove << weekly << true
            << QByteArray(R"({"advance":{"days":3,"time":"08:30"},)"
                          R"("config":{"mode":"custom","start_date":"2026-05-04",)"
                          R"("weekdays":[1,3,5]},"notification":["wechat","email"],)"
                          R"("title":"妈妈生日","type":"weekly"})");
    }

    void undo()
    {
        QFETCH(Kind, kind);
        QFETCH(QJsonObject, reminder);
        QFETCH(bool, fails);
        QFETCH(QByteArray, sent);
        serve({reminder, other});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        awaitTask(store->load(*auth, true));
        std::optional<Reminder> offered;
        connect(store.get(), &ReminderStore::undoable, this,
            [&](Kind, const Reminder &done) { offered = done; });
        // The service no longer lists it once the change is made.
        serve({other});
        // a comes first because it was served before b.
        const Reminder a = store->items().first();
        awaitTask(kind == Kind::complete ? store->complete(a, *auth) : store->remove(a, *auth));
        QVERIFY(offered);
        QCOMPARE(idsOf(store->pendingCache()), QStringList {u"b"_s});

        const QString op = kind == Kind::complete ? u"setStatus"_s : u"create"_s;
        // Set active again the service lists it as before; created again, under a new id.
        QJsonObject restored = reminder;
        // A reminder created again comes back under a new id, so the listing after a successful
        // undo names a2.
        if (kind == Kind::remove)
            restored.insert(u"_id"_s, u"a2"_s);
        // On failure the listing still lacks a. On success it shows the restored reminder, which
        // the final cache must match.
        if (fails)
            m_service.overrides.insert(op, refused);
        else
            serve({restored, other});
        // Cleared so that bodyOf and ops see only the requests sent by the undo.
        m_service.clearRequests();
        QStringList pendingInFlight;
        // Records the pending cache at the moment the service receives the undo's request, before
        // it answers, to show the reminder was put back at once.
        m_service.onRequest = [&](const QString &requested) {
            if (requested == op)
                pendingInFlight = idsOf(store->pendingCache());
        };

        awaitTask(store->undo(kind, *offered, *auth));

        // Back at once, before the service answers.
        QCOMPARE(pendingInFlight, (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(compact(m_service.bodyOf(op).value(u"data"_s)), sent);
        if (kind == Kind::complete)
            QCOMPARE(m_service.bodyOf(op).value(u"id"_s).toString(), u"a"_s);
        QVERIFY(m_service.ops().contains(u"reminders"_s)); // reloaded either way
        if (fails) {
            // After a refusal, the reload drops the reminder that was put back at once, and the
            // service's message is kept.
            QCOMPARE(idsOf(store->pendingCache()), QStringList {u"b"_s});
            QCOMPARE(store->errorText(), std::optional<QString>(u"服务器开小差了"_s));
        } else {
            QCOMPARE(idsOf(store->pendingCache()),
                (QStringList {kind == Kind::complete ? u"a"_s : u"a2"_s, u"b"_s}));
            QCOMPARE(store->errorText(), std::nullopt);
        }
    }

    void undoWithoutTokenSendsNothing()
    {
        // The auth is made with false. Neither kind of undo may reach the service, and the store
        // stays empty.
        const auto auth = m_service.makeAuth(false);
        const auto store = m_service.makeStore();
        Reminder reminder;
        reminder.id = u"a"_s;

        awaitTask(store->undo(Kind::complete, reminder, *auth));
        awaitTask(store->undo(Kind::remove, reminder, *auth));

        QVERIFY(m_service.ops().isEmpty());
        QVERIFY(store->items().isEmpty());
    }

    void aReminderOfNoKnownKindComesBackAsATodo()
    {
        Reminder reminder = Reminder::fromJson(chosen(u"a"_s, u"mystery"_s, "{}")).value();
        QCOMPARE(reminder.type, std::nullopt);

        const ReminderDraft draft = ReminderRestore::draftOf(reminder);

        QCOMPARE(draft.type, ReminderType::todo);
        QCOMPARE(draft.title, u"妈妈生日"_s);
        QCOMPARE(draft.time, u"08:30"_s);
        QCOMPARE(draft.advanceDays, qint64(3));
        QVERIFY(draft.config.isEmpty());
    }
};

// The entry point runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"

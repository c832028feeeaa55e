// What survives a restart of the server on the same data file.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;
using namespace Qt::Literals::StringLiterals;

// Each slot builds its own DevServerHarness, records what the server answers, calls stop() and
// then start() on the same harness, and compares the answers from the restarted server with those
// recorded before.
class TestDevServerPersistence final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers tokens, a completed recurring reminder, the day's check-in and an installed app, all
    // read back after the restart.
    void dataSurvivesARestart();
    // With seedDemo set, a restart must add no second copy of the demo data: only the one reminder
    // created by hand is added.
    void demoSeedRunsOnce();
    // Writes data with the current server, rewrites the file to the version-1 schema, then starts
    // again and expects the same lists, which the server can only give if it rebuilds what was
    // dropped.
    void firstVersionDataFileIsUpgraded();
};

namespace {

// Takes a data file back to version 1, before the reminder lists were read a page at a time.
bool downgradeToFirstVersion(const QString &path)
{
    bool done = true;
    {
        // A named connection leaves the default connection alone; the inner block ends db and
        // query before removeDatabase, since Qt warns about removing a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), u"downgrade"_s);
        db.setDatabaseName(path);
        done = db.open();
        QSqlQuery query(db);
        // Indexes go before the columns they cover, because SQLite will not drop an indexed
        // column; user_version = 1 comes last, so the file only claims version 1 once everything
        // else is gone.
        for (const char *statement :
            {"DROP INDEX reminders_by_due", "DROP INDEX reminders_pending_by_due",
                "DROP INDEX reminders_completed_by_update", "DROP INDEX reminders_by_due_until",
                "DROP INDEX reminders_by_due_from", "DROP TRIGGER reminders_counted",
                "DROP TRIGGER reminders_uncounted", "DROP TRIGGER reminders_recounted",
                "DROP TABLE reminder_counts", "ALTER TABLE reminders DROP COLUMN due_day",
                "ALTER TABLE reminders DROP COLUMN due_from",
                "ALTER TABLE reminders DROP COLUMN due_until", "PRAGMA user_version = 1"}) {
            if (done && !query.exec(QString::fromLatin1(statement))) {
                qWarning("%s failed", statement);
                done = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"downgrade"_s);
    return done;
}

// One page of 200 holds the whole list as long as the user has fewer than 200 reminders; status is
// passed through, "active" or "all".
QJsonObject wholeList(DevServerHarness &harness, const QString &token, const QString &status)
{
    return harness.call(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"list"_s},
            {u"filter"_s,
                QJsonObject {{u"page"_s, 1}, {u"pageSize"_s, 200}, {u"status"_s, status}}}},
        token);
}

} // namespace

void TestDevServerPersistence::dataSurvivesARestart()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString kept = harness.login();
    const QString revoked = harness.login();
    QVERIFY(harness.server().tokens().revokeToken(revoked));
    const QString id
        = harness
              .call(QStringLiteral("reminder-crud"),
                  {{u"action"_s, u"create"_s},
                      {u"data"_s,
                          QJsonDocument::fromJson(
                              R"({"type":"weekly","title":"周会","config":{"mode":"custom","weekdays":[1]}})")
                              .object()}},
                  kept)
              .value(u"_id"_s)
              .toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(harness
                 .post(QStringLiteral("reminder-crud"),
                     {{u"action"_s, u"update"_s}, {u"id"_s, id},
                         {u"data"_s, QJsonObject {{u"status"_s, u"completed"_s}}}},
                     kept)
                 .code(),
        0);
    QCOMPARE(
        harness.post(QStringLiteral("checkin"), {{u"action"_s, u"checkin"_s}}, kept).code(), 0);
    // Snapshot taken before the app install; its first entry is the weekly reminder.
    const QJsonObject before = harness.call(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"list"_s},
            {u"filter"_s, QJsonObject {{u"page"_s, 1}, {u"pageSize"_s, 10}}}},
        kept);
    const QJsonObject checkin
        = harness.call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, kept);
    const QJsonObject installed = harness.call(QStringLiteral("apps"),
        {{u"action"_s, u"install"_s}, {u"app_id"_s, u"drink_water"_s}, {u"input"_s, QJsonObject()},
            {u"notification"_s, QJsonArray {u"wechat"_s}}},
        kept);
    QVERIFY(!installed.value(u"id"_s).toString().isEmpty());

    // Everything after this line reads state the new server loaded from the data file.
    harness.stop();
    QVERIFY(harness.start());

    QCOMPARE(harness.post(QStringLiteral("user-login"), {}, revoked).status, 401);
    const QJsonObject after = harness.call(QStringLiteral("reminder-crud"),
        {{u"action"_s, u"list"_s},
            {u"filter"_s, QJsonObject {{u"page"_s, 1}, {u"pageSize"_s, 10}}}},
        kept);
    // Two entries are expected now, so the weekly reminder is looked up by id rather than by
    // position.
    QCOMPARE(after.value(u"list"_s).toArray().size(), 2);
    QJsonObject weekly;
    for (const QJsonValue &entry : after.value(u"list"_s).toArray()) {
        if (entry.toObject().value(u"_id"_s).toString() == id)
            weekly = entry.toObject();
    }
    // The whole stored entry must match the one seen before the restart, field for field.
    QCOMPARE(weekly, before.value(u"list"_s).toArray().first().toObject());
    // The completed occurrence stays completed: still the week after.
    QCOMPARE(weekly.value(u"next_date"_s).toString(), QStringLiteral("2026-05-18"));
    QCOMPARE(harness.call(QStringLiteral("checkin"), {{u"action"_s, u"info"_s}}, kept), checkin);
    QCOMPARE(
        harness.post(QStringLiteral("checkin"), {{u"action"_s, u"checkin"_s}}, kept).code(), 409);
    // The app installed before the restart is still the only one listed by "mine".
    QCOMPARE(harness.post(QStringLiteral("apps"), {{u"action"_s, u"mine"_s}}, kept)
                 .data()
                 .toArray()
                 .size(),
        1);
}

void TestDevServerPersistence::demoSeedRunsOnce()
{
    ServerOptions options;
    // Seeding is asked for on both starts, since the same options go to the one harness.
    options.seedDemo = true;
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    const QString token = harness.login();
    const QJsonObject stats
        = harness.call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, token);
    // Only lower bounds, so the test does not depend on the exact size of the demo set.
    QVERIFY(stats.value(u"total"_s).toInteger() >= 10);
    QVERIFY(stats.value(u"completed"_s).toInteger() >= 1);
    const QString extra
        = harness
              .call(QStringLiteral("reminder-crud"),
                  {{u"action"_s, u"create"_s},
                      {u"data"_s,
                          QJsonDocument::fromJson(
                              R"({"type":"todo","title":"新加的","config":{"date":"2026-05-09"}})")
                              .object()}},
                  token)
              .value(u"_id"_s)
              .toString();
    QVERIFY(!extra.isEmpty());

    harness.stop();
    QVERIFY(harness.start());
    const QJsonObject again
        = harness.call(QStringLiteral("reminder-crud"), {{u"action"_s, u"stats"_s}}, token);
    // Exactly one more: had seeding run again on the second start, the total would also grow by
    // the seed's reminders; the old token still working shows logins survive too.
    QCOMPARE(again.value(u"total"_s).toInteger(), stats.value(u"total"_s).toInteger() + 1);
}

void TestDevServerPersistence::firstVersionDataFileIsUpgraded()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString token = harness.login();
    QStringList ids;
    // Two to-dos out of due order, a weekly reminder and a birthday, so the ordering and counts
    // depend on the dates the upgrade has to rebuild.
    for (const char *data : {R"({"type":"todo","title":"交房租","config":{"date":"2026-05-20"}})",
             R"({"type":"weekly","title":"周会","config":{"mode":"custom","weekdays":[1]}})",
             R"({"type":"todo","title":"买菜","config":{"date":"2026-05-08"}})",
             R"({"type":"birthday","title":"妈妈生日","config":{"month":5,"day":9}})"}) {
        ids.append(harness
                       .call(QStringLiteral("reminder-crud"),
                           {{u"action"_s, u"create"_s},
                               {u"data"_s, QJsonDocument::fromJson(data).object()}},
                           token)
                       .value(u"_id"_s)
                       .toString());
    }
    // Completing the first to-do leaves 3 active and 4 in all, so the two lists differ.
    QCOMPARE(harness
                 .post(QStringLiteral("reminder-crud"),
                     {{u"action"_s, u"update"_s}, {u"id"_s, ids[0]},
                         {u"data"_s, QJsonObject {{u"status"_s, u"completed"_s}}}},
                     token)
                 .code(),
        0);
    const QJsonObject pending = wholeList(harness, token, u"active"_s);
    const QJsonObject all = wholeList(harness, token, u"all"_s);
    QCOMPARE(pending.value(u"total"_s).toInteger(), 3);

    harness.stop();
    // The file is rewritten only after stop(), so no server has it open while the schema changes.
    QVERIFY(downgradeToFirstVersion(harness.dataFile()));
    QVERIFY(harness.start());

    // The lists must equal the ones taken before the downgrade, totals included.
    QCOMPARE(wholeList(harness, token, u"active"_s), pending);
    QCOMPARE(wholeList(harness, token, u"all"_s), all);
    const QJsonArray order = pending.value(u"list"_s).toArray();
    // With today 2026-05-07, the active order is 05-08 (the second to-do), then the birthday on
    // 05-09, then the weekly reminder on Monday 05-11, which is last.
    QCOMPARE(order.first().toObject().value(u"_id"_s).toString(), ids[2]);
    QCOMPARE(order.last().toObject().value(u"_id"_s).toString(), ids[1]);
}

QTEST_GUILESS_MAIN(TestDevServerPersistence)
#include "tst_devserver_persistence.moc"

// What survives a restart of the server on the same data file.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace tokala::devserver;
using namespace tokala::devserver::test;

class TestDevServerPersistence final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dataSurvivesARestart();
    void demoSeedRunsOnce();
    void firstVersionDataFileIsUpgraded();
};

namespace {

// Takes a data file back to version 1, before the reminder lists were read a page at a time.
bool downgradeToFirstVersion(const QString &path)
{
    bool done = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "downgrade");
        db.setDatabaseName(path);
        done = db.open();
        QSqlQuery query(db);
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
    QSqlDatabase::removeDatabase("downgrade");
    return done;
}

QJsonObject wholeList(DevServerHarness &harness, const QString &token, const QString &status)
{
    return harness.call(QStringLiteral("reminder-crud"),
        {{"action", "list"},
            {"filter", QJsonObject {{"page", 1}, {"pageSize", 200}, {"status", status}}}},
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
                  {{"action", "create"},
                      {"data",
                          QJsonDocument::fromJson(
                              R"({"type":"weekly","title":"周会","config":{"mode":"custom","weekdays":[1]}})")
                              .object()}},
                  kept)
              .value("_id")
              .toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(
        harness
            .post(QStringLiteral("reminder-crud"),
                {{"action", "update"}, {"id", id}, {"data", QJsonObject {{"status", "completed"}}}},
                kept)
            .code(),
        0);
    QCOMPARE(harness.post(QStringLiteral("checkin"), {{"action", "checkin"}}, kept).code(), 0);
    const QJsonObject before = harness.call(QStringLiteral("reminder-crud"),
        {{"action", "list"}, {"filter", QJsonObject {{"page", 1}, {"pageSize", 10}}}}, kept);
    const QJsonObject checkin = harness.call(QStringLiteral("checkin"), {{"action", "info"}}, kept);
    const QJsonObject installed = harness.call(QStringLiteral("apps"),
        {{"action", "install"}, {"app_id", "drink_water"}, {"input", QJsonObject()},
            {"notification", QJsonArray {"wechat"}}},
        kept);
    QVERIFY(!installed.value("id").toString().isEmpty());

    harness.stop();
    QVERIFY(harness.start());

    QCOMPARE(harness.post(QStringLiteral("user-login"), {}, revoked).status, 401);
    const QJsonObject after = harness.call(QStringLiteral("reminder-crud"),
        {{"action", "list"}, {"filter", QJsonObject {{"page", 1}, {"pageSize", 10}}}}, kept);
    QCOMPARE(after.value("list").toArray().size(), 2);
    QJsonObject weekly;
    for (const QJsonValue &entry : after.value("list").toArray()) {
        if (entry.toObject().value("_id").toString() == id)
            weekly = entry.toObject();
    }
    QCOMPARE(weekly, before.value("list").toArray().first().toObject());
    // The completed occurrence stays completed: still the week after.
    QCOMPARE(weekly.value("next_date").toString(), QStringLiteral("2026-05-18"));
    QCOMPARE(harness.call(QStringLiteral("checkin"), {{"action", "info"}}, kept), checkin);
    QCOMPARE(harness.post(QStringLiteral("checkin"), {{"action", "checkin"}}, kept).code(), 409);
    QCOMPARE(
        harness.post(QStringLiteral("apps"), {{"action", "mine"}}, kept).data().toArray().size(),
        1);
}

void TestDevServerPersistence::demoSeedRunsOnce()
{
    ServerOptions options;
    options.seedDemo = true;
    DevServerHarness harness(options);
    QVERIFY(harness.start());
    const QString token = harness.login();
    const QJsonObject stats
        = harness.call(QStringLiteral("reminder-crud"), {{"action", "stats"}}, token);
    QVERIFY(stats.value("total").toInteger() >= 10);
    QVERIFY(stats.value("completed").toInteger() >= 1);
    const QString extra
        = harness
              .call(QStringLiteral("reminder-crud"),
                  {{"action", "create"},
                      {"data",
                          QJsonDocument::fromJson(
                              R"({"type":"todo","title":"新加的","config":{"date":"2026-05-09"}})")
                              .object()}},
                  token)
              .value("_id")
              .toString();
    QVERIFY(!extra.isEmpty());

    harness.stop();
    QVERIFY(harness.start());
    const QJsonObject again
        = harness.call(QStringLiteral("reminder-crud"), {{"action", "stats"}}, token);
    QCOMPARE(again.value("total").toInteger(), stats.value("total").toInteger() + 1);
}

void TestDevServerPersistence::firstVersionDataFileIsUpgraded()
{
    DevServerHarness harness;
    QVERIFY(harness.start());
    const QString token = harness.login();
    QStringList ids;
    for (const char *data : {R"({"type":"todo","title":"交房租","config":{"date":"2026-05-20"}})",
             R"({"type":"weekly","title":"周会","config":{"mode":"custom","weekdays":[1]}})",
             R"({"type":"todo","title":"买菜","config":{"date":"2026-05-08"}})",
             R"({"type":"birthday","title":"妈妈生日","config":{"month":5,"day":9}})"}) {
        ids.append(
            harness
                .call(QStringLiteral("reminder-crud"),
                    {{"action", "create"}, {"data", QJsonDocument::fromJson(data).object()}}, token)
                .value("_id")
                .toString());
    }
    QCOMPARE(harness
                 .post(QStringLiteral("reminder-crud"),
                     {{"action", "update"}, {"id", ids[0]},
                         {"data", QJsonObject {{"status", "completed"}}}},
                     token)
                 .code(),
        0);
    const QJsonObject pending = wholeList(harness, token, "active");
    const QJsonObject all = wholeList(harness, token, "all");
    QCOMPARE(pending.value("total").toInteger(), 3);

    harness.stop();
    QVERIFY(downgradeToFirstVersion(harness.dataFile()));
    QVERIFY(harness.start());

    QCOMPARE(wholeList(harness, token, "active"), pending);
    QCOMPARE(wholeList(harness, token, "all"), all);
    const QJsonArray order = pending.value("list").toArray();
    QCOMPARE(order.first().toObject().value("_id").toString(), ids[2]);
    QCOMPARE(order.last().toObject().value("_id").toString(), ids[1]);
}

QTEST_GUILESS_MAIN(TestDevServerPersistence)
#include "tst_devserver_persistence.moc"

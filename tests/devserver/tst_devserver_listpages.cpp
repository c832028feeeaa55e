// The reminder list read a page at a time in SQL gives, page for page, what sorting the user's
// whole list in memory gives: the same reminders in the same order with the same fields, the same
// total and hasMore, for every filter and page size, as the clock moves on (and back) and as
// reminders are completed, changed and deleted.
#include "DevServerHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace tokala::devserver;
using namespace tokala::devserver::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Row = std::pair<StoredReminder, Due>;

// Checks that Reminders::list, paged in SQL, gives page for page what sortedInMemory and pageOf
// build from the user's whole list. init gives each data row a fresh server, a demo member and 54
// reminders in three batches 60 s apart, with some completed and another user's reminders mixed
// in. The test then moves the clock through the row's moments, changes, deletes and reopens some
// reminders, and compares again. The expected order puts completed reminders newest update first.
// Other reminders go by due day, those with none last (dueBefore returns da.has_value(), so May 8
// sorts before no day), and creation time breaks ties.
bool dueBefore(const Row &a, const Row &b)
{
    const std::optional<QDate> da = a.second.day();
    const std::optional<QDate> db = b.second.day();
    if (da != db) {
        if (!da || !db)
            return da.has_value();
        return *da < *db;
    }
    return a.first.createdAt < b.first.createdAt;
}

// The whole list as sorting it in memory gives it: every reminder of the user (in the order of
// creation) that the filter wants, sorted stably.
QJsonArray sortedInMemory(Reminders &reminders, const QString &userId, const QString &status)
{
    QList<Row> rows;
    for (const StoredReminder &reminder : reminders.ofUser(userId)) {
        // Any status other than "completed", such as "active", counts as not completed.
        const bool completed = reminder.status == QLatin1String("completed");
        // "all" takes every reminder and "completed" only completed ones; any other value,
        // including the empty string, takes the ones not completed, so an empty status and
        // "active" expect the same list.
        if (status == QLatin1String("all")
            || (status == QLatin1String("completed") ? completed : !completed))
            rows.append({reminder, reminders.due(reminder)});
    }
    // stable_sort keeps creation order among equal keys, which the batches and the shared
    // completion times make common; the SQL side must break ties the same way.
    if (status == QLatin1String("completed")) {
        std::stable_sort(rows.begin(), rows.end(),
            [](const Row &a, const Row &b) { return a.first.updatedAt > b.first.updatedAt; });
    } else {
        std::stable_sort(rows.begin(), rows.end(), dueBefore);
    }
    QJsonArray list;
    for (const auto &[reminder, due] : rows)
        list.append(Reminders::toJson(reminder, due));
    return list;
}

// One page of the whole list.
QJsonObject pageOf(const QJsonArray &whole, qint64 page, qint64 size)
{
    QJsonArray list;
    // For example, with 40 reminders, page 6 and size 7, first is 35 and the page holds items 35
    // to 39 with hasMore false (42 < 40 fails); page 7 starts at 42, is empty, and still reports
    // total 40.
    const qint64 first = (page - 1) * size;
    for (qint64 i = first; i < std::min<qint64>(whole.size(), first + size); ++i)
        list.append(whole[i]);
    return {{u"list"_s, list}, {u"hasMore"_s, first + size < whole.size()},
        {u"total"_s, qint64(whole.size())}, {u"page"_s, page}, {u"pageSize"_s, size}};
}

// The title joins type and config text so drafts are told apart in a failure dump; text that is
// not a JSON object gives an empty config, and the time defaults to 09:00.
ReminderDraft draft(const QString &type, const char *config, const QString &time = u"09:00"_s)
{
    ReminderDraft draft;
    draft.title = type + QStringLiteral(" ") + QString::fromLatin1(config);
    draft.type = type;
    draft.config = QJsonDocument::fromJson(config).object();
    draft.time = time;
    return draft;
}

} // namespace

class TestDevServerListPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pagesAreTheWholeListSorted_data();
    void pagesAreTheWholeListSorted();

private:
    // Every page of every filter, compared; false after the first difference.
    [[nodiscard]] bool samePages();
    void addReminders();
    void changeSome();

    // init and cleanup run around every data row, so each row gets its own server and clock.
    std::unique_ptr<DevServerHarness> m_harness;
    QString m_userId;
    // Ids in insertion order across all three batches; changeSome picks reminders by index into
    // this list.
    QStringList m_ids;
};

void TestDevServerListPages::init()
{
    m_harness = std::make_unique<DevServerHarness>();
    QVERIFY(m_harness->start());
    Accounts &accounts = m_harness->server().accounts();
    // ensure creates the demo account if needed; the membership patch lifts the quota so all 54
    // inserts succeed.
    QVERIFY(accounts.ensure(u"demo"_s));
    const Outcome<UserRecord> user
        = accounts.patch(u"demo"_s, {{u"is_member"_s, true}}); // no quota
    QVERIFY(user);
    m_userId = user->id;
    addReminders();
}

void TestDevServerListPages::cleanup()
{
    // Resetting destroys the server; m_userId is simply overwritten by the next init.
    m_harness.reset();
    m_ids.clear();
}

void TestDevServerListPages::addReminders()
{
    Reminders &reminders = m_harness->server().reminders();
    // One batch shares its creation time: ties on the due day and on the creation time. The
    // last two have no due day.
    const QList<ReminderDraft> first {draft(u"todo"_s, R"({"date":"2026-05-08"})"),
        draft(u"todo"_s, R"({"date":"2026-05-08"})"),
        draft(u"countdown"_s, R"({"target_date":"2026-05-08"})"),
        draft(u"birthday"_s, R"({"month":5,"day":8})"),
        draft(u"todo"_s, R"({"date":"2026-05-01"})"),
        draft(u"birthday"_s, R"({"is_lunar":true,"lunar_month":8,"lunar_day":15})"),
        draft(u"annual"_s, R"({"months":[5,11],"days":[7,20]})"),
        draft(u"weekly"_s, R"({"mode":"all"})"), draft(u"weekly"_s, R"({"mode":"workday"})"),
        draft(u"weekly"_s, R"({"mode":"custom","weekdays":[0,3]})"),
        draft(u"weekly"_s, R"({"mode":"interval","interval_days":3,"start_date":"2026-05-01"})"),
        draft(u"health"_s, R"({"intervals":["08:00","12:00","20:00"]})"),
        draft(u"health"_s, "{}", u"23:30"_s), draft(u"weekly"_s, R"({"mode":"sometimes"})"),
        draft(u"todo"_s, "{}")};
    QList<ReminderDraft> second;
    // The day is 1 + (i * 7) % 30, zero-padded: i = 0 gives 01, i = 1 gives 08, i = 5 gives 06;
    // since 7 and 30 share no factor, the 24 days are all different and out of order.
    for (int i = 0; i < 24; ++i)
        second.append(draft(u"todo"_s,
            QStringLiteral(R"({"date":"2026-05-%1"})")
                .arg(1 + i * 7 % 30, 2, 10, QLatin1Char('0'))
                .toLatin1()
                .constData()));
    // 15 + 24 + 15 = 54 ids; the clock moves 60 s after each batch, so the repeated first batch
    // has the same due days as the first one but a later creation time.
    for (const QList<ReminderDraft> &batch : {first, second, first}) {
        const Outcome<QStringList> ids = reminders.insert(m_userId, batch);
        QVERIFY(ids);
        m_ids += *ids;
        m_harness->clock().advanceSeconds(60);
    }
    // Completed in two rounds: ties on the time of completion.
    for (int i = 0; i < m_ids.size(); i += 5) {
        reminders.setState(m_ids[i], QStringLiteral("completed"), std::nullopt);
        if (i == 25)
            m_harness->clock().advanceSeconds(60);
    }
    // Another user's reminders stay out of this user's pages.
    const Outcome<UserRecord> other = m_harness->server().accounts().ensure(u"other"_s);
    QVERIFY(other);
    // Only the list of m_userId is compared, so any of these that leaked in would show as a
    // difference.
    QVERIFY(reminders.insert(other->id, first));
}

void TestDevServerListPages::changeSome()
{
    Reminders &reminders = m_harness->server().reminders();
    // Indexes 1, 7, 13, … 49 are completed through update, the path a client takes, rather than
    // setState.
    for (int i = 1; i < m_ids.size(); i += 6) {
        const Outcome<QJsonObject> done = reminders.update(m_userId,
            QJsonObject {
                {u"id"_s, m_ids[i]}, {u"data"_s, QJsonObject {{u"status"_s, u"completed"_s}}}});
        QVERIFY(done);
    }
    const Outcome<QJsonObject> moved = reminders.update(m_userId,
        QJsonObject {{u"id"_s, m_ids[4]},
            {u"data"_s, QJsonObject {{u"config"_s, QJsonObject {{u"date"_s, u"2026-05-03"_s}}}}}});
    QVERIFY(moved);
    // Index 3 is the May 8 birthday and index 10 the interval weekly reminder of the first batch.
    QVERIFY(reminders.remove(m_userId, {{u"id"_s, m_ids[3]}}));
    QVERIFY(reminders.remove(m_userId, {{u"id"_s, m_ids[10]}}));
    // Index 5, the lunar birthday, was completed in addReminders and goes back to active, so it
    // leaves the completed list and rejoins the other.
    const Outcome<QJsonObject> reopened = reminders.update(m_userId,
        QJsonObject {{u"id"_s, m_ids[5]}, {u"data"_s, QJsonObject {{u"status"_s, u"active"_s}}}});
    QVERIFY(reopened);
}

bool TestDevServerListPages::samePages()
{
    Reminders &reminders = m_harness->server().reminders();
    for (const QString &status :
        {QString(), QStringLiteral("active"), QStringLiteral("completed"), QStringLiteral("all")}) {
        const QJsonArray whole = sortedInMemory(reminders, m_userId, status);
        // Size 200 is larger than any list here, so every reminder lands on one page.
        for (const qint64 size : {1, 4, 7, 200}) {
            // Up to one page past the end.
            for (qint64 page = 1; (page - 2) * size < whole.size(); ++page) {
                QJsonObject filter {{u"page"_s, page}, {u"pageSize"_s, size}};
                if (!status.isEmpty())
                    filter.insert(u"status"_s, status);
                const Outcome<QJsonObject> paged
                    = reminders.list(m_userId, QJsonObject {{u"filter"_s, filter}});
                const QJsonObject expected = pageOf(whole, page, size);
                // A failed call counts as a difference just as an unequal page does.
                if (!paged || *paged != expected) {
                    qWarning("status '%s', page %lld of %lld:\n%s\nexpected:\n%s",
                        qPrintable(status), page, size,
                        paged ? QJsonDocument(*paged).toJson().constData() : "a failure",
                        QJsonDocument(expected).toJson().constData());
                    return false;
                }
            }
        }
    }
    return true;
}

void TestDevServerListPages::pagesAreTheWholeListSorted_data()
{
    QTest::addColumn<QList<qint64>>("moments"); // seconds after the start, in turn

    const qint64 hour = 3600;
    const qint64 day = 24 * hour;
    // Each row lists offsets from the clock at the test's start, applied in turn; the last row
    // goes back in time, ending before the start.
    QTest::newRow("through a day") << QList<qint64> {0, 2 * hour, 10 * hour + 30 * 60, 14 * hour};
    QTest::newRow("weeks and a year") << QList<qint64> {3 * day, 10 * day, 200 * day, 400 * day};
    QTest::newRow("backwards") << QList<qint64> {400 * day, 10 * day, 0, -3 * day};
}

void TestDevServerListPages::pagesAreTheWholeListSorted()
{
    QFETCH(QList<qint64>, moments);

    // start is the clock after addReminders has moved it, so every offset is taken from the time
    // the reminders were made.
    const QDateTime start = m_harness->clock().now();
    for (const qint64 seconds : moments) {
        m_harness->clock().set(start.addSecs(seconds));
        QVERIFY2(samePages(), qPrintable(QStringLiteral("at +%1 s").arg(seconds)));
    }
    // Changes happen at the row's last moment; the pages are checked there and then again after
    // going back to the first moment.
    changeSome();
    QVERIFY2(samePages(), "after changes");
    m_harness->clock().set(start.addSecs(moments.first()));
    QVERIFY2(samePages(), "after changes, at the first moment again");
}

QTEST_GUILESS_MAIN(TestDevServerListPages)
#include "tst_devserver_listpages.moc"

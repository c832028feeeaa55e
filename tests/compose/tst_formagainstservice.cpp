// The new-reminder form against the real stand-in service: every kind saved through the form,
// read back from the store's list with the schedule as the service stored it and the due day the
// service worked out; and one edit. Client and service both stand at Thursday 2026-05-07 10:00
// in Beijing, so every expected day below is a literal worked out for that instant.
#include "compose/ReminderForm.h"

#include "AwaitTask.h"
#include "DevServerHarness.h"
#include "JsonText.h"
#include "MockClock.h"

#include "account/AuthStore.h"
#include "account/Keychain.h"
#include "store/ReminderStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tokala;
using namespace tokala::test;
using namespace tokala::devserver::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The same account is logged in on every fresh harness in `init` and patched there with the WeChat
// fields.
const QString account = u"formtester"_s;

// Duplicates collapse and order is lost. The data rows list months, days and weekdays out of
// order, for example {6, 1}, while the expected configs list them ascending, so the stored order
// does not follow the order the user picked.
QSet<int> setOf(const QList<int> &values)
{
    return QSet<int>(values.begin(), values.end());
}

// The reminders of the store's list with this title.
QList<Reminder> withTitle(const ReminderStore &store, const QString &title)
{
    // Any count of matches can come back; `fetch` treats every count but one as a failure.
    QList<Reminder> found;
    std::copy_if(store.items().begin(), store.items().end(), std::back_inserter(found),
        [&](const Reminder &reminder) { return reminder.title == title; });
    return found;
}

} // namespace

// Each test gets a new harness, token, `AuthStore` and `ReminderStore` from `init`; `cleanup`
// drops them so no state carries into the next row.
class TestFormAgainstService final : public QObject
{
    Q_OBJECT

public:
    TestFormAgainstService() = default;

private:
    std::unique_ptr<DevServerHarness> m_harness;
    QString m_token;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<ReminderStore> m_store;

    // The reminder as the service lists it, straight from its answer.
    QJsonObject storedReminder(const QString &id)
    {
        // Asks the service directly through `reminder-crud`, not through the client store. That
        // way the config is seen exactly as stored, not as the client parsed it. The request takes
        // one page of up to 200 with status `all`.
        const QJsonObject page = m_harness->call(u"reminder-crud"_s,
            {{u"action"_s, u"list"_s},
                {u"filter"_s, parseJsonObject(R"({"page":1,"pageSize":200,"status":"all"})")}},
            m_token);
        for (const QJsonValue &entry : page.value(u"list"_s).toArray()) {
            if (entry.toObject().value(u"_id"_s).toString() == id)
                return entry.toObject();
        }
        // An id not found on that page gives an empty object, which then fails the config
        // comparison.
        return {};
    }

    // Saves the form as the sheet's button does and waits for the service's answer.
    void save(ReminderForm &form)
    {
        // The spy must exist before `save()` so that a dismissal emitted during the save is
        // counted.
        QSignalSpy dismissed(&form, &ReminderForm::dismissRequested);
        QVERIFY(form.canSave());
        form.save();
        // Right after `save()` the request is still in flight; `waitUntil` polls until `saving()`
        // drops.
        QVERIFY(form.saving());
        QVERIFY(waitUntil([&] { return !form.saving(); }));
        QCOMPARE(form.saveError(), std::nullopt);
        // A successful save asks to dismiss exactly once; an error would leave `saveError` set and
        // the sheet open.
        QCOMPARE(dismissed.count(), 1);
        // Tells the form the sheet closed, as the sheet would; `editMovesTheDay` then calls
        // `appeared()` again before reusing the form.
        form.disappeared();
    }

    // Refreshes the store and finds the one reminder titled `title`.
    std::optional<Reminder> fetch(const QString &title)
    {
        // Reloads the list from the service and waits for the task, so the reminder just saved is
        // in `items()`.
        awaitTask(m_store->load(*m_auth, true));
        const QList<Reminder> found = withTitle(*m_store, title);
        // Each title is used by one data row only, so exactly one match is expected. A missing
        // reminder or a duplicate returns `nullopt` with a warning, and the caller's `QVERIFY`
        // then fails.
        if (found.size() != 1) {
            qWarning("%lld reminders titled %s", qlonglong(found.size()), qPrintable(title));
            return std::nullopt;
        }
        return found.first();
    }

private Q_SLOTS:
    void init()
    {
        // A new harness per test, started before anything logs in.
        m_harness = std::make_unique<DevServerHarness>();
        QVERIFY(m_harness->start());
        m_token = m_harness->login(account);
        QVERIFY(!m_token.isEmpty());
        // WeChat ready, so that the channel the form offers first is the one sent.
        QVERIFY(m_harness->server().accounts().patch(account,
            {{u"mp_openid"_s, u"openid-form"_s}, {u"mp_follow_status"_s, u"following"_s}}));

        // The keychain gets a name used only by this test, so its stored token stays apart from
        // other tests.
        AuthStore::Options options;
        options.keychain = Keychain(u"com.tokala.test.formagainstservice"_s, 10s);
        // The base is copied into the lambda, so asking for bases never goes through `m_harness`.
        options.bases = [base = m_harness->base()] { return ServiceBases {base, std::nullopt}; };
        m_auth = std::make_unique<AuthStore>(std::move(options));
        // The token must be in the keychain before `bootstrap()`, which finds it there and moves
        // the state from `checking` to `loggedIn`.
        awaitTask(m_auth->keychain().set(m_token, Keychain::tokenAccount.toString()));
        m_auth->bootstrap();
        QVERIFY(waitUntil([&] { return m_auth->state() != AuthStore::LoginState::checking; }));
        QCOMPARE(m_auth->state(), AuthStore::LoginState::loggedIn);

        ReminderStore::Options storeOptions;
        storeOptions.bases = [base = m_harness->base()] {
            return ServiceBases {base, std::nullopt};
        };
        // Requests to open a URL are swallowed, so nothing leaves the test process.
        storeOptions.openUrl = [](const QUrl &) {};
        m_store = std::make_unique<ReminderStore>(std::move(storeOptions));
    }

    // Store and auth go first, while the service they point at still exists.
    void cleanup()
    {
        m_store.reset();
        m_auth.reset();
        m_harness.reset();
    }

    // Each row is one reminder type saved through the form, with the service's stored config and
    // its two computed days. Unused columns get neutral values. `intervalDays` is 2 in most rows,
    // yet only the interval row's config carries `interval_days`. `anyDay` fills the date where
    // the type ignores it.
    void savedAsTheServiceSeesIt_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("lunar");
        QTest::addColumn<QDate>("date"); // the day field (the first day for "every N days")
        QTest::addColumn<QList<int>>("months");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QList<int>>("weekdays");
        QTest::addColumn<int>("intervalDays");
        QTest::addColumn<QStringList>("healthTimes");
        QTest::addColumn<int>("advanceDays");
        QTest::addColumn<QByteArray>("config"); // as the service stored it
        QTest::addColumn<QString>("due"); // nextDate
        QTest::addColumn<QString>("fire"); // nextFireDate

        const QList<int> none;
        const QStringList noTimes;
        const QDate anyDay(2026, 5, 7);
        // The to-do falls due on 20 May; with 2 days' advance it fires on 18 May.
        QTest::newRow("todo, two days ahead")
            << u"交房租"_s << u"todo"_s << u"all"_s << false << QDate(2026, 5, 20) << none << none
            << none << 2 << noTimes << 2 << QByteArray(R"({"date":"2026-05-20"})")
            << u"2026-05-20"_s << u"2026-05-18"_s;
        QTest::newRow("countdown")
            << u"年终总结"_s << u"countdown"_s << u"all"_s << false << QDate(2026, 12, 31) << none
            << none << none << 2 << noTimes << 0 << QByteArray(R"({"target_date":"2026-12-31"})")
            << u"2026-12-31"_s << u"2026-12-31"_s;
        // `birth_year` 1996 appears in every birthday config though no column sets it.
        QTest::newRow("birthday, solar, passed this year")
            << u"妈妈生日"_s << u"birthday"_s << u"all"_s << false << QDate(2026, 3, 15) << none
            << none << none << 2 << noTimes << 0
            << QByteArray(R"({"birth_year":1996,"day":15,"is_lunar":false,"month":3})")
            << u"2027-03-15"_s << u"2027-03-15"_s;
        // 八月初八 of 2026 (the lunar year 丙午) is 18 September.
        QTest::newRow("birthday, lunar 八月初八, a week ahead")
            << u"外婆生日"_s << u"birthday"_s << u"all"_s << true << QDate(2026, 8, 8) << none
            << none << none << 2 << noTimes << 7
            << QByteArray(R"({"birth_year":1996,"is_lunar":true,"lunar_day":8,"lunar_month":8})")
            << u"2026-09-18"_s << u"2026-09-11"_s;
        // 正月十五 of 2026 was 3 March; that of 2027 (丁未) is 20 February.
        QTest::newRow("birthday, lunar 正月十五, passed this year")
            << u"爷爷生日"_s << u"birthday"_s << u"all"_s << true << QDate(2026, 1, 15) << none
            << none << none << 2 << noTimes << 0
            << QByteArray(R"({"birth_year":1996,"is_lunar":true,"lunar_day":15,"lunar_month":1})")
            << u"2027-02-20"_s << u"2027-02-20"_s;
        // Of 1 and 15 in January and June, the first still ahead of 7 May is 1 June; 3 days'
        // advance moves the fire day to 29 May.
        QTest::newRow("annual, three days ahead")
            << u"交物业费"_s << u"annual"_s << u"all"_s << false << anyDay << QList<int> {6, 1}
            << QList<int> {15, 1} << none << 2 << noTimes << 3
            << QByteArray(R"({"days":[1,15],"months":[1,6]})") << u"2026-06-01"_s
            << u"2026-05-29"_s;
        // In the `weekdays` arrays 0 is Sunday, as the Mondays-and-Saturdays row shows: it stores
        // [1,6].
        QTest::newRow("weekly, every day")
            << u"喝水"_s << u"weekly"_s << u"all"_s << false << anyDay << none << none << none << 2
            << noTimes << 0 << QByteArray(R"({"mode":"all","weekdays":[0,1,2,3,4,5,6]})")
            << u"2026-05-07"_s << u"2026-05-07"_s;
        QTest::newRow("weekly, workdays (today is a Thursday)")
            << u"写日报"_s << u"weekly"_s << u"workday"_s << false << anyDay << none << none << none
            << 2 << noTimes << 0 << QByteArray(R"({"mode":"workday","weekdays":[1,2,3,4,5]})")
            << u"2026-05-07"_s << u"2026-05-07"_s;
        // From Thursday 7 May the next Monday or Saturday is Saturday 9 May.
        QTest::newRow("weekly, Mondays and Saturdays")
            << u"打扫卫生"_s << u"weekly"_s << u"custom"_s << false << anyDay << none << none
            << QList<int> {6, 1} << 2 << noTimes << 0
            << QByteArray(R"({"mode":"custom","weekdays":[1,6]})") << u"2026-05-09"_s
            << u"2026-05-09"_s;
        // 1, 5, 9 May: the 9th is the first on or after today.
        QTest::newRow("weekly, every 4 days from 1 May")
            << u"浇花"_s << u"weekly"_s << u"interval"_s << false << QDate(2026, 5, 1) << none
            << none << none << 4 << noTimes << 0
            << QByteArray(R"({"interval_days":4,"mode":"interval","start_date":"2026-05-01"})")
            << u"2026-05-09"_s << u"2026-05-09"_s;
        // At 10:00, 20:00 is still ahead, so today is both due and fire day. The times are added
        // out of order and come back sorted.
        QTest::newRow("health, a time still ahead today")
            << u"吃药"_s << u"health"_s << u"all"_s << false << anyDay << none << none << none << 2
            << QStringList {u"20:00"_s, u"08:00"_s} << 0
            << QByteArray(R"({"intervals":["08:00","20:00"]})") << u"2026-05-07"_s
            << u"2026-05-07"_s;
        // 10:00 is now, not later: the next one is tomorrow's 07:30.
        QTest::newRow("health, every time of today passed")
            << u"量血压"_s << u"health"_s << u"all"_s << false << anyDay << none << none << none
            << 2 << QStringList {u"10:00"_s, u"07:30"_s} << 0
            << QByteArray(R"({"intervals":["07:30","10:00"]})") << u"2026-05-08"_s
            << u"2026-05-08"_s;
    }

    void savedAsTheServiceSeesIt()
    {
        QFETCH(QString, title);
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(bool, lunar);
        QFETCH(QDate, date);
        QFETCH(QList<int>, months);
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, weekdays);
        QFETCH(int, intervalDays);
        QFETCH(QStringList, healthTimes);
        QFETCH(int, advanceDays);
        QFETCH(QByteArray, config);
        QFETCH(QString, due);
        QFETCH(QString, fire);

        // Form and service read the same mocked instant, so the literal days in the rows hold; the
        // clock stays installed while `clock` lives.
        auto clock = MockClock::install(defaultStart());
        ReminderForm form(*m_store, *m_auth);
        form.appeared();
        QVERIFY(!form.isEditing());
        form.setTitle(title);
        // The raw type strings in the rows are all valid, so the optional is dereferenced
        // directly.
        form.setType(*reminderTypeFromRawValue(type));
        form.setWeeklyMode(mode);
        form.setLunar(lunar);
        form.setDate(date.startOfDay());
        // Sets are only set when a row gives them, leaving the form's defaults in place for the
        // other types.
        if (!months.isEmpty())
            form.setMonths(setOf(months));
        if (!days.isEmpty())
            form.setDays(setOf(days));
        if (!weekdays.isEmpty())
            form.setWeekdays(setOf(weekdays));
        form.setIntervalDays(intervalDays);
        if (!healthTimes.isEmpty()) {
            // Iterates a copy, because `removeHealthTime` changes the form's own list; the form's
            // default times would otherwise mix with the row's.
            for (const QString &time : QStringList(form.healthTimes()))
                form.removeHealthTime(time);
            for (const QString &time : healthTimes) {
                form.setNewHealthTime(*ReminderForm::parse(time));
                form.addHealthTime();
            }
        }
        form.setAdvanceDays(advanceDays);
        save(form);
        // `QVERIFY` inside `save` returns only from that helper, so the test must check for
        // failure here and stop.
        if (QTest::currentTestFailed())
            return;

        const std::optional<Reminder> saved = fetch(title);
        QVERIFY(saved);
        QCOMPARE(saved->type, reminderTypeFromRawValue(type));
        QCOMPARE(saved->advanceDays, advanceDays);
        // Neither the time nor the channel is set by the test. The time is the form's default, and
        // `wechat` is the first channel the form offers once `init` marks the account as
        // following.
        QCOMPARE(saved->time, u"09:00"_s);
        QCOMPARE(saved->notification, QStringList {u"wechat"_s});
        // Compares the parsed configs and prints the expected JSON on failure.
        QVERIFY2(saved->config == *ReminderConfig::fromJson(parseJsonObject(config)),
            config.constData());
        QCOMPARE(saved->nextDate.value_or(QString()), due);
        QCOMPARE(saved->nextFireDate.value_or(QString()), fire);
        // `dueDay()` must agree with the `nextDate` text it is derived from.
        QCOMPARE(saved->dueDay().value_or(DayKey()).text(), due);

        const QJsonObject stored = storedReminder(saved->id);
        // Checks the raw stored JSON too, both sides put through `compactJson`, so extra or
        // renamed keys that parsing would hide still fail.
        QCOMPARE(compactJson(stored.value(u"config"_s).toObject()),
            compactJson(parseJsonObject(config)));
    }

    // Saving a to-do, reopening it for editing and moving its day changes that reminder.
    void editMovesTheDay()
    {
        auto clock = MockClock::install(defaultStart());
        const QString title = u"看牙医"_s;
        ReminderForm form(*m_store, *m_auth);
        form.appeared();
        form.setTitle(title);
        form.setType(ReminderType::todo);
        form.setDate(QDate(2026, 5, 20).startOfDay());
        save(form);
        if (QTest::currentTestFailed())
            return;
        const std::optional<Reminder> created = fetch(title);
        QVERIFY(created);
        QCOMPARE(created->dueDay().value_or(DayKey()).text(), u"2026-05-20"_s);

        // The form takes its edit target from the store when it appears, so the target is set
        // before `appeared()`.
        m_store->setEditTarget(*created);
        form.appeared();
        QVERIFY(form.isEditing());
        // `prefilledFor` records which reminder the fields were filled from, here the one just
        // created.
        QCOMPARE(form.prefilledFor(), created->id);
        QCOMPARE(form.dayString(), u"2026-05-20"_s);
        form.setDate(QDate(2026, 6, 2).startOfDay());
        save(form);
        if (QTest::currentTestFailed())
            return;
        // A successful edit clears the store's edit target, so the next opening of the form starts
        // a new reminder.
        QCOMPARE(m_store->editTarget(), std::nullopt);

        const std::optional<Reminder> edited = fetch(title);
        QVERIFY(edited);
        // The same id shows the save updated the reminder rather than creating a second one, which
        // `fetch` would also reject as two titles.
        QCOMPARE(edited->id, created->id);
        QCOMPARE(edited->type, ReminderType::todo);
        QCOMPARE(edited->config.date.value_or(QString()), u"2026-06-02"_s);
        QCOMPARE(edited->dueDay().value_or(DayKey()).text(), u"2026-06-02"_s);
        // The stored config holds only the new day, with nothing left of the old one.
        QCOMPARE(compactJson(storedReminder(edited->id).value(u"config"_s).toObject()),
            QByteArray(R"({"date":"2026-06-02"})"));
    }
};

// No GUI is created; the core event loop still runs the asynchronous saves and loads that
// `waitUntil` and `awaitTask` wait on.
QTEST_GUILESS_MAIN(TestFormAgainstService)
#include "tst_formagainstservice.moc"

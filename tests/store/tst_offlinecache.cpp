// The offline copy of the user's data: saved by a successful refresh, shown at a start without the
// service, "离线 · 上次同步 HH:mm" while the service cannot be reached, a damaged copy ignored and
// replaced, the file private and free of the token, and gone when the user signs out. The copy is
// read and written on workers: a sign-out and a newer save win over a save in flight, unchanged
// data is not written again, and a copy read after the service answered is dropped.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "LogCapture.h"
#include "MockClock.h"

#include "account/AuthStore.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelFooter.h"
#include "store/OfflineCache.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "ui/Style.h"
#include "util/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

using State = AuthStore::LoginState;

// Every login in these tests holds this token in its keyring; OfflineCache::load and save take it,
// and the saved file is searched for it in raw, base64 and hex form.
const QString token = u"offline-test-token-7f3a9c"_s;

// An ISO text with offset, such as "2026-05-06T09:41:00+08:00", gives the instant 01:41 UTC;
// QDateTime equality compares instants, so these values match the UTC times the store reports.
QDateTime beijing(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// An address on 127.0.0.1 where nothing listens: every call fails at once as a network failure.
QString closedPortBase()
{
    // Listening on any free port lets the system pick one, and closing it again leaves that port
    // with no listener.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        qFatal("no free port");
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1/mp/api"_s.arg(port);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so a comparison with real content
    // fails instead of aborting the run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Makes the parent folders so that a damaged copy can be written even where no save has made
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A damage case that was not fully written would test nothing, so a short write stops the
    // whole run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

mode_t modeOf(const QString &path)
{
    struct stat info { };
    // lstat, not stat: for a symbolic link this reports the link itself, not the file it points
    // to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Only the permission bits are kept, so the result compares directly with 0600 or 0700; a
    // failed lstat gives 0, which matches neither.
    return info.st_mode & 0777;
}

ino_t inodeOf(const QString &path)
{
    struct stat info { };
    // The inode tells a file replaced by rename apart from one rewritten in place; 0 means the
    // path is missing.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Holds the only thread of the global pool, so that the offline copy's reads and writes queue
// behind it until release().
class PoolBlocker final
{
public:
    // The pool's thread count is recorded here and restored by the destructor.
    PoolBlocker()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        // With one thread, the blocking task below fills the only worker.
        pool->setMaxThreadCount(1);
        // Shared with the task: it may still be inside acquire() when this blocker is gone.
        pool->start([gates = m_gates] {
            gates->started.release();
            gates->released.acquire();
        });
        // Waits until the task is really running, so any task started after the constructor
        // returns is known to queue behind it.
        m_gates->started.acquire();
    }
    // Releasing before the count is restored lets the queued work finish; the destructor also
    // covers a test that fails before calling release().
    ~PoolBlocker()
    {
        release();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    Q_DISABLE_COPY_MOVE(PoolBlocker)

    void release()
    {
        // m_done makes a second release() do nothing, so the semaphore gets exactly one permit.
        if (!m_done) {
            m_done = true;
            m_gates->released.release();
        }
    }

private:
    struct Gates final {
        QSemaphore started;
        QSemaphore released;
    };

    int m_threads;
    // The lambda copies this shared_ptr, so the gates live until both the blocker and the task are
    // done with them.
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    bool m_done = false;
};

// A reminder with every field set, so that a round trip through the file shows each one.
Reminder everyField()
{
    // Related fields get different values, for example nextFireDate 2026-05-09 and nextDate
    // 2026-05-10, so a swap between them would show in the comparison.
    Reminder reminder;
    reminder.id = u"full"_s;
    reminder.title = u"全字段"_s;
    reminder.type = ReminderType::birthday;
    reminder.status = u"active"_s;
    reminder.nextFireDate = u"2026-05-09"_s;
    reminder.nextDate = u"2026-05-10"_s;
    reminder.time = u"07:30"_s;
    reminder.advanceDays = 2;
    reminder.notification = {u"wechat"_s, u"email"_s};
    ReminderConfig &c = reminder.config;
    c.date = u"2026-05-10"_s;
    c.targetDate = u"2026-06-01"_s;
    c.isLunar = true;
    c.month = 5;
    c.day = 10;
    c.lunarMonth = 3;
    c.lunarDay = 24;
    c.birthYear = 1990;
    c.anniversaryKind = u"wedding"_s;
    c.months = QList<qint64> {1, 7};
    c.days = QList<qint64> {1, 15};
    c.mode = u"interval"_s;
    c.weekdays = QList<qint64> {0, 6};
    c.intervalDays = 3;
    c.startDate = u"2026-05-01"_s;
    c.intervals = QStringList {u"08:00"_s, u"20:00"_s};
    return reminder;
}

OfflineSnapshot fullSnapshot()
{
    // One channel succeeds and one fails, so results keeps both true and false while allSuccess is
    // false.
    SendLog log;
    log.id = u"l1"_s;
    log.title = u"提醒 a"_s;
    log.channels = {u"wechat"_s, u"sms"_s};
    log.sentAt = u"2026-05-06 01:00:00"_s;
    log.results = {{u"wechat"_s, true}, {u"sms"_s, false}};
    log.allSuccess = false;
    // A reminder with only its id set checks that default fields also survive the file; it appears
    // both in items and in completed.
    Reminder bare;
    bare.id = u"bare"_s;
    // savedAt is kept in UTC, the same form the comparison after load expects.
    return OfflineSnapshot {
        .savedAt = beijing("2026-05-06T09:41:00+08:00").toUTC(),
        .items = {everyField(), bare},
        .completed = {bare},
        .stats = ReminderStats {3, 2, 1},
        .holidays = {Holiday {u"2026-05-08"_s, u"休息日"_s, u"rest"_s}},
        .me
        = UserInfo {u"2026-05-01 00:00:00"_s, u"o1"_s, u"following"_s, u"a@b.c"_s, std::nullopt},
        .growth = Growth {u"Lv2"_s, 30},
        .isMember = true,
        .logs = {log},
        .checkin = CheckinInfo {10, 2, true, 1, 5},
    };
}

} // namespace

// init() gives each test a fresh home folder, a reset fake service and a new closed port, so no
// copy or request carries over from one test to the next.
class TestOfflineCache final : public QObject
{
    Q_OBJECT

private:
    // One fake service runs for the whole run; it is started in initTestCase() and reset before
    // each test.
    FakeReminderService m_service;
    // An optional, so that init() can make a new folder and cleanup() can delete it with all it
    // holds.
    std::optional<QTemporaryDir> m_home;
    QString m_closedBase;
    // Read by the base supplier in makeStore(); a test flips it to cut the service off or bring it
    // back between refreshes.
    bool m_serviceDown = false;

    [[nodiscard]] QString cachePath() const
    {
        // The cache/tokala folders do not exist in a new temporary folder, so the first save must
        // create them.
        return m_home->filePath(u"cache/tokala/offline.json"_s);
    }

    std::unique_ptr<ReminderStore> makeStore()
    {
        ReminderStore::Options options = m_service.storeOptions();
        // The supplier is asked again on each call, so changing m_serviceDown mid-test moves the
        // next request to the closed port without building a new store.
        options.bases = [this, service = options.bases] {
            return m_serviceDown ? ServiceBases {m_closedBase, std::nullopt} : service();
        };
        options.offlineCachePath = cachePath();
        return std::make_unique<ReminderStore>(std::move(options));
    }

    // A login store holding `held` in its keyring; bootstrapped (signed in) or still checking.
    std::unique_ptr<AuthStore> makeAuth(const QString &held = token, bool bootstrap = true)
    {
        auto auth = m_service.makeAuth(false, false);
        // The token is stored before bootstrap(), so bootstrap finds it and ends signed in.
        awaitTask(auth->keychain().set(held, QStringLiteral("auth_token")));
        if (bootstrap) {
            auth->bootstrap();
            // qFatal rather than QVERIFY: a QVERIFY in a helper only returns from the helper, and
            // the test would go on with a login that never arrived.
            if (!waitUntil([&] { return auth->state() == State::loggedIn; }))
                qFatal("the keyring did not answer");
        }
        return auth;
    }

    // One run that refreshed against the service and saved its copy.
    void runOnceOnline()
    {
        const auto auth = makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        // The save runs on a worker, so the file only exists once this wait returns.
        store->waitForOfflineCopy();
        // Items a and b come from the fake service's full data; qFatal stops the run because a
        // void helper cannot fail the test itself.
        if (idsOf(store->items()) != QStringList {u"a"_s, u"b"_s} || !QFile::exists(cachePath()))
            qFatal("the first run did not save its copy");
    }

private Q_SLOTS:
    // The service is started once; init() only resets it.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_service.serveFullData();
        m_home.emplace();
        QVERIFY(m_home->isValid());
        // A new closed port for each test, taken while nothing else of this test listens.
        m_closedBase = closedPortBase();
        m_serviceDown = false;
    }

    // Deleting the folder removes any copy, so the next test starts without one.
    void cleanup() { m_home.reset(); }

    // ---- the file ------------------------------------------------------------------------------

    void snapshotRoundTrip()
    {
        const OfflineSnapshot snapshot = fullSnapshot();
        const OfflineCache cache(cachePath());
        cache.save(snapshot, token);
        // load returns an empty optional for a copy it refuses, so comparing optionals checks both
        // that the copy loads and that every field came back equal.
        QCOMPARE(cache.load(token), std::optional(snapshot));
        // Through the records' decoders: a list with one bad reminder is refused whole.
        QJsonObject data = snapshot.toJson();
        // The one reminder has a title but no _id.
        data.insert(u"reminders"_s, QJsonArray {QJsonObject {{u"title"_s, u"没有 id"_s}}});
        const json::Decoded<OfflineSnapshot> bad = OfflineSnapshot::fromJson(data);
        QVERIFY(!bad);
        // The error names the first element and its missing key, showing that decoding went
        // through the reminder decoder and did not skip the element.
        QCOMPARE(bad.error().path, u"reminders[0]._id"_s);
    }

    void savedPrivatelyWholeAndWithoutTheToken()
    {
        // The fixed clock makes the copy's time of saving 09:41 China time.
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        const auto auth = makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        store->waitForOfflineCopy();

        const QString path = cachePath();
        // The file is readable only by its owner, and the folder the save made is closed to others
        // too.
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));
        const QByteArray first = contentOf(path);
        // The file is written compactly, with no space after the colon, so the version key can be
        // found as plain bytes.
        QVERIFY(first.contains("\"version\":1"));
        QVERIFY(!first.contains(token.toUtf8()));
        QVERIFY(!first.contains(token.toUtf8().toBase64()));
        QVERIFY(!first.contains(token.toUtf8().toHex()));

        // The next refresh writes a new file and renames it over the old one: a second name for
        // the old file still reads the old content, and nothing is left beside it.
        const QString oldName = m_home->filePath(u"old-copy"_s);
        // A hard link shares the inode: if the save rewrote the file in place, the link would see
        // the new content; a rename over the path leaves the link on the old inode.
        QCOMPARE(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(oldName).constData()), 0);
        const ino_t before = inodeOf(path);
        // Changed data together with a later clock makes sure this refresh writes the file again.
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"z"_s, u"2026-05-09"_s)}));
        clock->advanceSeconds(60);
        awaitTask(store->load(*auth, false));
        store->waitForOfflineCopy();
        QVERIFY(inodeOf(path) != before);
        QCOMPARE(contentOf(oldName), first);
        QCOMPARE(idsOf(OfflineCache(path).load(token)->items), QStringList {u"z"_s});
        // Hidden files are listed too, so a leftover temporary file would show; the hard link
        // lives in the home folder and is not in this list.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList {u"offline.json"_s});
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    // ---- an offline start ----------------------------------------------------------------------

    void offlineStartShowsTheLastCopy_data()
    {
        // The second row starts the store before the keyring has answered, so the copy can only be
        // shown once the login is known.
        QTest::addColumn<bool>("bootstrapped");
        QTest::newRow("signed in before the store looks") << true;
        QTest::newRow("keyring answers after the store started") << false;
    }

    void offlineStartShowsTheLastCopy()
    {
        QFETCH(bool, bootstrapped);
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        // The first run saves a copy at 09:41.
        runOnceOnline();
        // Clearing the request log lets the check below show that no later request reached the
        // service.
        m_service.clearRequests();

        // The next run, hours later, without the service.
        clock->set(beijing("2026-05-06T15:10:00+08:00"));
        m_serviceDown = true;
        const auto auth = makeAuth(token, bootstrapped);
        const auto store = makeStore();
        QSignalSpy items(store.get(), &ReminderStore::itemsChanged);
        QSignalSpy pending(store.get(), &ReminderStore::pendingCacheChanged);
        QSignalSpy me(store.get(), &ReminderStore::meChanged);
        store->startAutoSync(*auth);
        if (!bootstrapped) {
            // Before the keyring answers, nothing from the copy is shown.
            QVERIFY(store->items().isEmpty());
            auth->bootstrap();
            QVERIFY(waitUntil([&] { return auth->state() == State::loggedIn; }));
        }
        store->waitForOfflineCopy();

        // Shown before any refresh, with the signals the views listen to.
        QCOMPARE(idsOf(store->items()), (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(idsOf(store->pendingCache()), (QStringList {u"a"_s, u"b"_s}));
        QCOMPARE(idsOf(store->completed()), QStringList {u"c"_s});
        QCOMPARE(store->stats()->total, 3);
        QCOMPARE(store->holidayByDay().value(DayKey(u"2026-05-08"_s)), u"休息日"_s);
        QCOMPARE(store->me()->mpOpenid, std::optional(u"o1"_s));
        QCOMPARE(store->usedDays(), 6);
        QCOMPARE(store->growth()->levelName, u"Lv2"_s);
        QVERIFY(store->isMember());
        QCOMPARE(store->logs().size(), 1);
        QCOMPARE(store->checkin()->points, 10);
        // Each of these signals fires once, so the whole copy is applied in one step.
        QCOMPARE(items.count(), 1);
        QCOMPARE(pending.count(), 1);
        QCOMPARE(me.count(), 1);
        // lastSynced is the copy's time of saving, 09:41, not the clock's 15:10.
        QCOMPARE(store->lastSynced(), std::optional(beijing("2026-05-06T09:41:00+08:00")));
        // No refresh has failed yet, so the offline line stays empty even though the service is
        // down.
        QCOMPARE(store->offlineText(), QString());

        // The first refresh cannot reach the service: the copy stays, and says since when.
        QSignalSpy offline(store.get(), &ReminderStore::offlineTextChanged);
        awaitTask(store->load(*auth, true));
        QVERIFY(store->errorText());
        // The time in the line is the copy's 09:41, because this run has had no refresh that
        // worked.
        QCOMPARE(store->offlineText(), u"离线 · 上次同步 09:41"_s);
        QCOMPARE(offline.count(), 1);
        QCOMPARE(idsOf(store->items()), (QStringList {u"a"_s, u"b"_s}));
        // The closed port means no request reached the fake service.
        QVERIFY(m_service.ops().isEmpty());
        // The failure leaves the copy as it was.
        QCOMPARE(OfflineCache(cachePath()).load(token)->savedAt, *store->lastSynced());
    }

    void offlineLineFollowsTheService()
    {
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        const auto auth = makeAuth();
        const auto store = makeStore();
        QSignalSpy offline(store.get(), &ReminderStore::offlineTextChanged);

        // Never reached, and no copy: offline, without a time.
        m_serviceDown = true;
        // The home folder is new, so there is no copy to take a time from.
        awaitTask(store->load(*auth, true));
        QCOMPARE(store->offlineText(), u"离线"_s);

        m_serviceDown = false;
        awaitTask(store->load(*auth, true));
        QCOMPARE(store->offlineText(), QString());

        // The time of this run's last refresh that worked, in China time.
        clock->set(beijing("2026-05-06T23:05:00+08:00"));
        // This refresh works at 23:05; an hour later, at 00:05 the next day, the failing refresh
        // still shows 23:05, the time of the last success rather than the current time.
        awaitTask(store->load(*auth, false));
        clock->advanceSeconds(3600);
        m_serviceDown = true;
        awaitTask(store->load(*auth, false));
        QCOMPARE(store->offlineText(), u"离线 · 上次同步 23:05"_s);

        // A service that answers with an error is not offline.
        m_serviceDown = false;
        // HTTP 500 is an answer, so the store shows an error but no offline line.
        m_service.overrides.insert(u"reminders"_s, CannedResponse {500, {}});
        awaitTask(store->load(*auth, false));
        QVERIFY(store->errorText());
        QCOMPARE(store->offlineText(), QString());
        // Four changes: empty to "离线", back to empty, to "离线 · 上次同步 23:05", and back to empty; the
        // refresh that works at 23:05 changes nothing, the text being empty already.
        QCOMPARE(offline.count(), 4);
    }

    // The footer shows the line where "已更新 HH:mm" stands, read out as it reads.
    void footerShowsTheOfflineLine()
    {
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        const auto auth = makeAuth();
        const auto store = makeStore();
        PanelEnvironment environment(*auth, *store);
        BeijingClock beijingClock;
        PanelFooter footer(environment, beijingClock);
        footer.show();
        // Both labels are found by object name; a renamed label would fail the QVERIFY below.
        auto *line = footer.findChild<QLabel *>(u"footer.offline"_s);
        auto *updated = footer.findChild<QLabel *>(u"footer.updated"_s);
        QVERIFY(line && updated);
        // Hidden at start, before any refresh has failed.
        QVERIFY(!line->isVisible());

        awaitTask(store->load(*auth, true));
        QVERIFY(updated->isVisible());
        QVERIFY(!line->isVisible());

        m_serviceDown = true;
        awaitTask(store->load(*auth, false));
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), u"离线 · 上次同步 09:41"_s);
        QCOMPARE(line->accessibleName(), line->text());
        // The line uses the secondary text colour from Style.
        QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Style::secondaryText));
        QVERIFY(!updated->isVisible());

        m_serviceDown = false;
        awaitTask(store->load(*auth, false));
        // Once the service answers again the two labels swap back.
        QVERIFY(!line->isVisible());
        QVERIFY(updated->isVisible());
    }

    // ---- a copy that cannot be used ------------------------------------------------------------

    void unusableCopyIsIgnoredAndReplaced_data()
    {
        QTest::addColumn<QString>("damage");

        // Each row names one way of spoiling the good copy; damageCopy() applies it.
        QTest::newRow("truncated JSON") << u"truncate"_s;
        QTest::newRow("not an object") << u"array"_s;
        QTest::newRow("other version") << u"version"_s;
        QTest::newRow("version as text") << u"versionText"_s;
        QTest::newRow("reminders not a list") << u"remindersType"_s;
        QTest::newRow("a reminder without id") << u"reminderId"_s;
        QTest::newRow("stats not an object") << u"statsType"_s;
        QTest::newRow("no time of saving") << u"savedAt"_s;
        QTest::newRow("too large") << u"oversized"_s;
        QTest::newRow("symbolic link to a good copy") << u"symlink"_s;
        QTest::newRow("a pipe") << u"fifo"_s;
        QTest::newRow("another login's copy") << u"account"_s;
    }

    void unusableCopyIsIgnoredAndReplaced()
    {
        QFETCH(QString, damage);
        // A good copy of items a and b is saved first, then spoiled.
        runOnceOnline();
        const QString path = cachePath();
        // The good bytes are kept as the base for the damage and to check, in the symlink row,
        // that the link's target stays untouched.
        const QByteArray good = contentOf(path);
        const QString elsewhere = m_home->filePath(u"elsewhere.json"_s);
        damageCopy(damage, path, good, elsewhere);

        m_serviceDown = true;
        // The capture starts before the store exists, so the message about the copy is caught
        // whenever it is written.
        const LogCapture log;
        const auto auth = makeAuth();
        const auto store = makeStore();
        store->startAutoSync(*auth);
        // Two failing refreshes, so the single log line below shows the message is not repeated
        // for each one.
        awaitTask(store->load(*auth, true));
        awaitTask(store->load(*auth, false));
        store->waitForOfflineCopy();
        // Nothing of the spoiled copy reaches the store, not even the user info.
        QVERIFY(store->items().isEmpty());
        QVERIFY(!store->me());
        // No usable copy and no refresh that worked, so the line carries no time.
        QCOMPARE(store->offlineText(), u"离线"_s);
        const QStringList lines = log.lines("tokala.store");
        QCOMPARE(lines.size(), 1); // once, however many refreshes fail
        QVERIFY2(lines.first().startsWith(u"[store] 离线副本"_s), qPrintable(lines.first()));

        // The next refresh that works writes a good copy in its place.
        m_serviceDown = false;
        awaitTask(store->load(*auth, true));
        store->waitForOfflineCopy();
        QCOMPARE(idsOf(store->items()), (QStringList {u"a"_s, u"b"_s}));
        const QFileInfo replaced(path);
        // The save replaces the link itself with a regular file instead of writing through it.
        QVERIFY(replaced.isFile() && !replaced.isSymLink());
        QCOMPARE(idsOf(OfflineCache(path).load(token)->items), (QStringList {u"a"_s, u"b"_s}));
        if (damage == u"symlink")
            QCOMPARE(contentOf(elsewhere), good); // the link's target is left alone
    }

    // ---- signing out ---------------------------------------------------------------------------

    void signingOutDeletesTheCopy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("logout") << u"logout"_s;
        QTest::newRow("reset") << u"reset"_s;
        QTest::newRow("HTTP 401") << u"http401"_s;
        // HTTP 200 carrying code 401 in its body must count like a real 401.
        QTest::newRow("envelope 401") << u"envelope401"_s;
        QTest::newRow("401 on a change") << u"change401"_s;
    }

    void signingOutDeletesTheCopy()
    {
        QFETCH(QString, how);
        const auto auth = makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        store->waitForOfflineCopy();
        QVERIFY(QFile::exists(cachePath()));

        if (how == u"logout") {
            auth->logout();
        } else if (how == u"reset") {
            store->reset();
        } else if (how == u"change401") {
            // A 401 on the check-in request made by signIn, not by a refresh.
            m_service.overrides.insert(u"checkin"_s, CannedResponse {401, {}});
            awaitTask(store->signIn(*auth));
        } else {
            m_service.overrides.insert(u"reminders"_s,
                how == u"http401" ? CannedResponse {401, {}}
                                  : CannedResponse {200, R"({"code":401,"msg":"token"})"});
            awaitTask(store->load(*auth, false));
        }

        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(store->items().isEmpty());
        // The store also forgets its last sync time along with the file.
        QCOMPARE(store->lastSynced(), std::nullopt);
        // reset() clears only the store, so the login state is checked only in the other rows.
        if (how != u"reset")
            QCOMPARE(auth->state(), State::loggedOut);
    }

    // Found signed out at start-up (no token, or a keyring that did not answer) is no sign-out:
    // the copy stays for the login it belongs to.
    void foundSignedOutAtStartKeepsTheCopy()
    {
        runOnceOnline();
        // No token is put into the keyring here, so bootstrap ends signed out.
        const auto auth = m_service.makeAuth(false, false);
        const auto store = makeStore();
        store->startAutoSync(*auth);
        auth->bootstrap();
        QVERIFY(waitUntil([&] { return auth->state() == State::loggedOut; }));
        QVERIFY(QFile::exists(cachePath()));
        // The copy is kept, but nothing is shown from it while nobody is signed in.
        QVERIFY(store->items().isEmpty());
    }

    // ---- the workers ---------------------------------------------------------------------------

    void signingOutWinsOverASaveInFlight_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("logout") << u"logout"_s;
        QTest::newRow("HTTP 401") << u"http401"_s;
    }

    void signingOutWinsOverASaveInFlight()
    {
        QFETCH(QString, how);
        // A good copy of items a and b is already on disk.
        runOnceOnline();
        const auto auth = makeAuth();
        const auto store = makeStore();
        // The blocker is taken after the store is made and before the refresh, so the refresh's
        // save queues behind it.
        PoolBlocker blocker;
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"z"_s, u"2026-05-09"_s)}));
        awaitTask(store->load(*auth, true));
        // The new data is shown at once, while its save still waits.
        QCOMPARE(idsOf(store->items()), QStringList {u"z"_s});

        // The save of that refresh waits behind the blocker while the user signs out.
        if (how == u"logout") {
            auth->logout();
        } else {
            m_service.overrides.insert(u"reminders"_s, CannedResponse {401, {}});
            awaitTask(store->load(*auth, false));
        }
        QCOMPARE(auth->state(), State::loggedOut);
        // The file is already gone while the pool is still blocked, so the deletion does not wait
        // behind the queued save.
        QVERIFY(!QFile::exists(cachePath()));
        blocker.release();
        store->waitForOfflineCopy();
        // Once released, the queued save does not bring the copy back.
        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(store->items().isEmpty());
    }

    void theLatestSaveWins()
    {
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        const auto auth = makeAuth();
        const auto store = makeStore();
        PoolBlocker blocker;
        awaitTask(store->load(*auth, true));
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"z"_s, u"2026-05-09"_s)}));
        clock->advanceSeconds(60);
        awaitTask(store->load(*auth, false));
        // No copy existed before this test, and both saves are still queued, so nothing is on disk
        // yet.
        QVERIFY(!QFile::exists(cachePath())); // both saves still queued

        blocker.release();
        store->waitForOfflineCopy();
        const std::optional<OfflineSnapshot> copy = OfflineCache(cachePath()).load(token);
        QVERIFY(copy);
        QCOMPARE(idsOf(copy->items), QStringList {u"z"_s});
        // 09:41 plus 60 seconds gives 09:42, the second refresh's time, so the queued earlier save
        // did not land last.
        QCOMPARE(copy->savedAt, beijing("2026-05-06T09:42:00+08:00"));
    }

    // A refresh that brings the same data again leaves the file alone, unless the file's time of
    // syncing is ten minutes old or more: after a restart "上次同步" is at most that early.
    void unchangedDataIsNotRewritten_data()
    {
        QTest::addColumn<int>("laterSeconds");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("a minute later") << 60 << false;
        QTest::newRow("just under ten minutes") << 599 << false;
        // Exactly 600 seconds counts as old enough, while 599 does not, which marks the boundary.
        QTest::newRow("ten minutes later") << 600 << true;
    }

    void unchangedDataIsNotRewritten()
    {
        QFETCH(int, laterSeconds);
        QFETCH(bool, rewritten);
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        const auto auth = makeAuth();
        const auto store = makeStore();
        awaitTask(store->load(*auth, true));
        store->waitForOfflineCopy();
        const QString path = cachePath();
        const ino_t inode = inodeOf(path);
        const QByteArray content = contentOf(path);
        // A zero inode would mean no file, and the comparisons below would prove nothing.
        QVERIFY(inode != 0);

        clock->advanceSeconds(laterSeconds);
        awaitTask(store->load(*auth, true));
        store->waitForOfflineCopy();
        // lastSynced follows the clock even when the file is left alone.
        QCOMPARE(store->lastSynced(), std::optional(Clock::currentDateTimeUtc()));
        QCOMPARE(inodeOf(path) != inode, rewritten);
        QCOMPARE(contentOf(path) != content, rewritten);
        // In the rows that do not rewrite, the file keeps 09:41 although the store's lastSynced
        // has moved on.
        QCOMPARE(OfflineCache(path).load(token)->savedAt,
            rewritten ? Clock::currentDateTimeUtc() : beijing("2026-05-06T09:41:00+08:00"));

        // Changed data is written at once.
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"z"_s, u"2026-05-09"_s)}));
        // Only 60 seconds later, well inside ten minutes, yet the new data is written because it
        // changed.
        clock->advanceSeconds(60);
        awaitTask(store->load(*auth, false));
        store->waitForOfflineCopy();
        QCOMPARE(idsOf(OfflineCache(path).load(token)->items), QStringList {u"z"_s});
    }

    // The copy is read beside the first refresh; when the service answers first, the copy it
    // would replace is older and is not shown.
    void aCopyReadAfterTheAnswerIsDropped()
    {
        const auto clock = MockClock::install(beijing("2026-05-06T09:41:00+08:00"));
        runOnceOnline();
        // The copy is from 09:41 and the fresh answer from 15:10, so the two can be told apart.
        clock->set(beijing("2026-05-06T15:10:00+08:00"));
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"z"_s, u"2026-05-09"_s)}));
        m_service.data.insert(u"me"_s, QJsonObject {{u"mp_openid"_s, u"o2"_s}});

        const auto auth = makeAuth();
        const auto store = makeStore();
        QSignalSpy items(store.get(), &ReminderStore::itemsChanged);
        // The blocker holds back the read of the copy, while the refresh goes over the network and
        // is not held.
        PoolBlocker blocker;
        awaitTask(store->load(*auth, true));
        // The service's answer is applied while the read of the copy still waits.
        QCOMPARE(idsOf(store->items()), QStringList {u"z"_s});

        blocker.release();
        store->waitForOfflineCopy();
        // After the read finishes, the fresh data, user info and sync time all stay, and
        // itemsChanged has fired only once, for the answer.
        QCOMPARE(idsOf(store->items()), QStringList {u"z"_s});
        QCOMPARE(store->me()->mpOpenid, std::optional(u"o2"_s));
        QCOMPARE(store->lastSynced(), std::optional(beijing("2026-05-06T15:10:00+08:00")));
        QCOMPARE(items.count(), 1);
    }

private:
    void damageCopy(const QString &damage, const QString &path, const QByteArray &good,
        const QString &elsewhere)
    {
        // root is the whole file and data its "data" object; writeRoot writes root back, and
        // writeData first puts the changed data into root.
        QJsonObject root = QJsonDocument::fromJson(good).object();
        QJsonObject data = root.value(u"data"_s).toObject();
        const auto writeRoot = [&] { writeFile(path, QJsonDocument(root).toJson()); };
        const auto writeData = [&] {
            root.insert(u"data"_s, data);
            writeRoot();
        };
        if (damage == u"truncate") {
            // Half the bytes cut the JSON in the middle, so it no longer parses.
            writeFile(path, good.left(good.size() / 2));
        } else if (damage == u"array") {
            // Valid JSON, but an array where an object is expected.
            writeFile(path, "[1, 2]");
        } else if (damage == u"version") {
            root.insert(u"version"_s, OfflineCache::version + 1);
            writeRoot();
        } else if (damage == u"versionText") {
            // The right number, but stored as text.
            root.insert(u"version"_s, u"1"_s);
            writeRoot();
        } else if (damage == u"remindersType") {
            data.insert(u"reminders"_s, u"a,b"_s);
            writeData();
        } else if (damage == u"reminderId") {
            // The _id is a number, not a string.
            data.insert(u"reminders"_s, QJsonArray {QJsonObject {{u"_id"_s, 5}}});
            writeData();
        } else if (damage == u"statsType") {
            data.insert(u"stats"_s, 3);
            writeData();
        } else if (damage == u"savedAt") {
            data.remove(u"savedAt"_s);
            writeData();
        } else if (damage == u"oversized") {
            // Valid JSON with the good copy inside, padded past the limit.
            QByteArray big = good;
            // Inserting right after the opening brace keeps the JSON valid, while the sizeLimit
            // spaces push the file past the limit by the size of the good copy.
            big.insert(1, QByteArray(OfflineCache::sizeLimit, ' '));
            writeFile(path, big);
        } else if (damage == u"symlink") {
            // The good copy moves aside and the link points to it, so following the link would
            // give a valid copy.
            QFile::rename(path, elsewhere);
            QVERIFY(QFile::link(elsewhere, path));
        } else if (damage == u"fifo") {
            QFile::remove(path);
            // A named pipe at the path; opening it to read would wait for a writer.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (damage == u"account") {
            // The good snapshot is saved again under another token, so a load with this test's
            // token must refuse it.
            OfflineCache(path).save(*OfflineCache(path).load(token), u"someone-else"_s);
        }
    }
};

QTEST_MAIN(TestOfflineCache)
#include "tst_offlinecache.moc"

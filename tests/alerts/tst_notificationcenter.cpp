// The local notification centre against the test notification server in a private D-Bus
// session: delivery at the instant, what reaches the server, the saved queue, late requests,
// wake-ups and the foreground rule.
#include "AwaitTask.h"
#include "FakeNotifications.h"
#include "LogCapture.h"
#include "MockClock.h"
#include "Settle.h"

#include "alerts/NotificationCenter.h"
#include "alerts/Notifications.h"
#include "util/Clock.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Fixed instant, in UTC, that most slots here pin the mock clock to; fire dates are then exact, so
// request(id, 30) made at start is due at start.addSecs(30).
const QDateTime start(QDate(2026, 5, 7), QTime(6, 0), Qt::UTC);

// A request to be shown `interval` seconds from now.
NotificationRequest request(
    const QString &identifier, double interval, bool sound = false, bool timeSensitive = true)
{
    // The fire date comes from Clock, so under MockClock it moves only when the test moves the
    // clock; the interval is rounded to whole milliseconds, e.g. 30 gives 30,000 ms and 0 makes
    // the request due at once. userInfo carries the identifier and title, the same two keys the
    // reminder scheduler's requests carry.
    return {.identifier = identifier,
        .content = {.title = QStringLiteral("喝水"),
            .body = QStringLiteral("健康 · 14:00"),
            .sound = sound,
            .timeSensitive = timeSensitive,
            .userInfo
            = {{QStringLiteral("id"), identifier}, {QStringLiteral("title"), u"喝水"_qs}}},
        .fireDate = Clock::currentDateTimeUtc().addMSecs(qRound64(interval * 1000.0))};
}

// Reports the frontmost state the test sets.
struct Frontmost final {
    // Read by the isFrontmost callback through a shared pointer, so a slot can change it after the
    // centre is built and the next delivery sees the new value.
    bool value = false;
};

// Shows everything as a banner only.
class BannerOnly final : public NotificationCenterDelegate
{
public:
    BannerOnly() = default;
    Q_DISABLE_COPY_MOVE(BannerOnly)
    PresentationOptions willPresent(const AlertMessage &) const override
    {
        // Banner alone, without the sound or list flags: the frontmost case expects such a
        // delivery to carry the transient hint and to suppress its sound.
        return PresentationOption::banner;
    }
};

} // namespace

// Each slot gets a fresh temporary directory and frontmost flag from init(), so no saved queue or
// foreground state carries over between slots or data rows, and the fake server's list of calls
// starts empty.
class TestNotificationCenter final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<Frontmost> m_frontmost;

    // The state subdirectory does not exist at first, so the centre, or writeState for a planted
    // file, has to create it before the file can be written.
    [[nodiscard]] QString stateFile() const
    {
        return m_dir->filePath(QStringLiteral("state/n.json"));
    }

    [[nodiscard]] NotificationCenter::Setup setup() const
    {
        NotificationCenter::Setup setup;
        setup.stateFile = stateFile();
        // The lambda copies the shared pointer, so the callback keeps Frontmost alive for as long
        // as the callback exists and reads the current value at every call rather than once.
        setup.isFrontmost = [frontmost = m_frontmost] { return frontmost->value; };
        return setup;
    }

    [[nodiscard]] QJsonArray savedRequests() const
    {
        QFile file(stateFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing file, JSON that does not parse or a document without a requests array all come
        // back as an empty array, so a cleared queue and an absent file read the same.
        return QJsonDocument::fromJson(file.readAll()).object().value(u"requests"_qs).toArray();
    }

    void writeState(const QByteArray &contents) const
    {
        // Creates the state directory first, because a slot plants its file before any centre has
        // run and made it.
        QVERIFY(QDir().mkpath(QFileInfo(stateFile()).absolutePath()));
        QFile file(stateFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Delivers a marker request now, and returns every notification the server got up to it.
    [[nodiscard]] static QList<ReceivedNotification> callsUpToMarker(NotificationCenter &center)
    {
        // Interval 0 makes the marker due at once; its own title lets it be picked out from
        // everything else in the server's list.
        auto marker = request(QStringLiteral("marker"), 0);
        marker.content.title = QStringLiteral("marker");
        center.add(marker);
        // recheck() only posts the due marker's delivery and never sends from inside the call, so
        // the wait below must keep polling until the marker arrives.
        center.recheck();
        QList<ReceivedNotification> calls;
        // QVERIFY returns without a value on failure, which would not compile in a function that
        // returns a list; the lambda called on the spot gives it a void scope.
        [&] {
            QVERIFY(waitUntil(
                [&] {
                    calls = FakeNotifications::calls();
                    // Waits until the last call is the marker: this relies on the server receiving
                    // calls in the order they are sent, so whatever the centre sent earlier is
                    // already in the list.
                    return !calls.isEmpty() && calls.constLast().summary == u"marker"_qs;
                },
                5'000));
        }();
        // Drops the marker itself, so the result is empty when the centre delivered nothing else.
        calls.removeLast();
        return calls;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_frontmost = std::make_shared<Frontmost>();
        QVERIFY(FakeNotifications::setReachable(true) || true); // already reachable is fine
        // Clears what the fake server has received, so call counts start at zero in every slot and
        // data row.
        FakeNotifications::reset();
    }

    void deliveredAtItsInstantWithWhatTheServerNeeds_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("timeSensitive");
        QTest::addColumn<int>("urgency");
        // Urgency follows timeSensitive alone, 2 for time-sensitive and 1 for ordinary, whatever
        // the sound; the sound column decides between the sound-file and suppress-sound hints.
        QTest::newRow("silent, time-sensitive") << false << true << 2;
        QTest::newRow("with sound, time-sensitive") << true << true << 2;
        QTest::newRow("with sound, ordinary") << true << false << 1;
    }

    void deliveredAtItsInstantWithWhatTheServerNeeds()
    {
        QFETCH(bool, sound);
        QFETCH(bool, timeSensitive);
        QFETCH(int, urgency);
        // Pinned at start, so the 30-second request is due at exactly start plus 30 s and the
        // elapse steps below land one millisecond either side of that instant.
        auto clock = MockClock::install(start);
        NotificationCenter center(setup());
        center.add(request(QStringLiteral("reminder-r1"), 30, sound, timeSensitive));
        QCOMPARE(center.pendingNotificationRequests().size(), 1);
        QCOMPARE(center.pendingNotificationRequests().constFirst().fireDate, start.addSecs(30));

        // One millisecond short of the instant nothing is sent; the next millisecond takes the
        // request out of the queue inside elapse(), but the server call travels over D-Bus, hence
        // the wait for it.
        clock->elapse(30s - 1ms);
        QCOMPARE(center.pendingNotificationRequests().size(), 1);
        QCOMPARE(FakeNotifications::calls().size(), 0);
        clock->elapse(1ms);
        QVERIFY(center.pendingNotificationRequests().isEmpty());
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));

        const ReceivedNotification got = FakeNotifications::calls().constFirst();
        QCOMPARE(got.appName, u"嘟卡提醒"_qs);
        // replacesId 0 asks the server for a new notification rather than replacing an earlier
        // one, and expireTimeout -1 leaves how long it stays to the server.
        QCOMPARE(got.replacesId, 0u);
        QCOMPARE(got.appIcon, u"tokala"_qs);
        QCOMPARE(got.summary, u"喝水"_qs);
        QCOMPARE(got.body, u"健康 · 14:00"_qs);
        QVERIFY(got.actions.isEmpty());
        QCOMPARE(got.expireTimeout, -1);
        const QJsonObject urgencyHint = got.hints.value(u"urgency"_qs).toObject();
        QCOMPARE(urgencyHint.value(u"type"_qs).toString(), u"uchar"_qs); // BYTE on the bus
        QCOMPARE(urgencyHint.value(u"value"_qs).toInt(), urgency);
        QCOMPARE(got.hints.value(u"desktop-entry"_qs).toObject().value(u"value"_qs).toString(),
            u"tokala"_qs);
        // The frontmost flag is false here, and only the banner-only delegate case expects the
        // transient hint.
        QVERIFY(!got.hints.contains(u"transient"_qs));
        if (sound) {
            // The sound-file hint must name a file on disk that opens and begins with a RIFF
            // header, a WAV file the server can play; without sound the notification asks the
            // server to stay silent instead.
            const QString file
                = got.hints.value(u"sound-file"_qs).toObject().value(u"value"_qs).toString();
            QFile wav(file);
            QVERIFY2(wav.open(QIODevice::ReadOnly), qPrintable(file));
            QVERIFY(wav.read(4) == "RIFF");
            QVERIFY(!got.hints.contains(u"suppress-sound"_qs));
        } else {
            QCOMPARE(got.hints.value(u"suppress-sound"_qs).toObject().value(u"value"_qs),
                QJsonValue(true));
            QVERIFY(!got.hints.contains(u"sound-file"_qs));
        }
    }

    void sameIdentifierReplacesTheRequest()
    {
        auto clock = MockClock::install(start);
        NotificationCenter center(setup());
        // Adding reminder-a again keeps one entry for it with the new fire date, 60 s; the list
        // then reads b then a, which is both the order of their instants, 40 s and 60 s, and the
        // order of the last adds.
        center.add(request(QStringLiteral("reminder-a"), 30));
        center.add(request(QStringLiteral("reminder-b"), 40));
        center.add(request(QStringLiteral("reminder-a"), 60));
        const QList<NotificationRequest> &pending = center.pendingNotificationRequests();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).identifier, u"reminder-b"_qs);
        QCOMPARE(pending.at(1).identifier, u"reminder-a"_qs);
        QCOMPARE(pending.at(1).fireDate, start.addSecs(60));
    }

    void sameInstantIsDeliveredInTheOrderAdded()
    {
        auto clock = MockClock::install(start);
        NotificationCenter center(setup());
        // All three share one fire instant, 10 s ahead, and differ only in title, so the server's
        // list shows the order in which they were sent.
        for (const char *title : {"一", "二", "三"}) {
            auto next = request(QString::fromUtf8(title), 10);
            next.content.title = QString::fromUtf8(title);
            center.add(next);
        }
        // A single elapse reaches the shared instant: all three leave the queue together and must
        // reach the server in the order they were added.
        clock->elapse(10s);
        QVERIFY(center.pendingNotificationRequests().isEmpty());
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 3; }, 5'000));
        const QList<ReceivedNotification> got = FakeNotifications::calls();
        QCOMPARE(got.at(0).summary, u"一"_qs);
        QCOMPARE(got.at(1).summary, u"二"_qs);
        QCOMPARE(got.at(2).summary, u"三"_qs);
    }

    void queueSurvivesARestart()
    {
        auto clock = MockClock::install(start);
        QList<NotificationRequest> before;
        {
            NotificationCenter first(setup());
            first.add(request(QStringLiteral("reminder-a"), 30, true));
            first.add(request(QStringLiteral("test-1"), 5));
            before = first.pendingNotificationRequests();
        }
        QCOMPARE(savedRequests().size(), 2);

        NotificationCenter second(setup());
        // The whole list must compare equal, so identifiers, content and fire dates all come back
        // from the file unchanged.
        QCOMPARE(second.pendingNotificationRequests(), before);
        // At 5 s test-1 fires and the file drops to one entry; at 30 s reminder-a fires and the
        // file is emptied, so the saved queue follows each delivery as it happens.
        clock->elapse(5s);
        QCOMPARE(second.pendingNotificationRequests().size(), 1);
        QCOMPARE(savedRequests().size(), 1);
        clock->elapse(25s);
        QVERIFY(second.pendingNotificationRequests().isEmpty());
        QVERIFY(savedRequests().isEmpty());
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 2; }, 5'000));
    }

    void requestDueWhileNotRunning_data()
    {
        QTest::addColumn<qint64>("lateSeconds");
        QTest::addColumn<bool>("shown");
        // The cutoff is ten minutes past the instant: up to 599 s late a request is still shown,
        // from 600 s on it is dropped with one log line.
        QTest::newRow("just due") << qint64(0) << true;
        QTest::newRow("nine minutes late") << qint64(9 * 60) << true;
        QTest::newRow("a second short of ten minutes") << qint64(10 * 60 - 1) << true;
        QTest::newRow("ten minutes late") << qint64(10 * 60) << false;
        QTest::newRow("three hours late") << qint64(3 * 3600) << false;
    }

    void requestDueWhileNotRunning()
    {
        QFETCH(qint64, lateSeconds);
        QFETCH(bool, shown);
        auto clock = MockClock::install(start);
        {
            NotificationCenter first(setup());
            first.add(request(QStringLiteral("reminder-a"), 60));
        }
        // No centre exists while the clock moves, standing for a program that was not running: the
        // request due at 60 s is exactly lateSeconds overdue when the second centre loads it, e.g.
        // 540 s for the nine-minute row.
        clock->advanceSeconds(60 + lateSeconds);
        LogCapture log;
        {
            NotificationCenter second(setup());
            const QList<ReceivedNotification> got = callsUpToMarker(second);
            QCOMPARE(got.size(), shown ? 1 : 0);
            // A dropped request leaves exactly one line in the notify log category; a request that
            // is shown leaves none.
            QCOMPARE(log.lines("tokala.notify").size(), shown ? 0 : 1);
        }
        // Shown (or dropped) once: the next start finds nothing left.
        FakeNotifications::reset();
        // The third start reads the file the second centre left: the request is gone whether it
        // was shown or dropped, so it is never handled twice.
        NotificationCenter third(setup());
        QVERIFY(third.pendingNotificationRequests().isEmpty());
        QCOMPARE(callsUpToMarker(third).size(), 0);
    }

    void wakeMeasuresTheWallClockAgain()
    {
        auto clock = MockClock::install(start);
        NotificationCenter center(setup()); // re-measures once a minute by itself
        center.add(request(QStringLiteral("reminder-a"), 30 * 60));
        clock->advanceSeconds(31 * 60); // the computer slept through the instant
        clock->elapse(30s); // the countdown of the re-check has not run out yet
        // Half a minute after the jump the centre's own minute re-check has not come round, so the
        // request, now one and a half minutes late, still waits.
        QCOMPARE(center.pendingNotificationRequests().size(), 1);
        QCOMPARE(FakeNotifications::calls().size(), 0);

        center.recheck();
        QCOMPARE(center.pendingNotificationRequests().size(), 1); // never from inside the call
        // Running the posted events delivers it; at 1.5 minutes late it is well inside the
        // ten-minute window, so it is shown rather than dropped.
        runPendingEvents();
        QVERIFY(center.pendingNotificationRequests().isEmpty());
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 2'000));
    }

    void removeAllEmptiesTheQueueAndTheFile()
    {
        auto clock = MockClock::install(start);
        NotificationCenter center(setup());
        center.add(request(QStringLiteral("reminder-a"), 10));
        center.add(request(QStringLiteral("reminder-b"), 20));
        QCOMPARE(savedRequests().size(), 2);
        // Clears the saved file at once, not at the next delivery or when the centre ends.
        center.removeAllPendingNotificationRequests();
        QVERIFY(center.pendingNotificationRequests().isEmpty());
        QVERIFY(savedRequests().isEmpty());
        // Thirty seconds passes both former instants, 10 s and 20 s; the marker then shows that
        // neither was sent.
        clock->elapse(30s);
        QCOMPARE(callsUpToMarker(center).size(), 0);
    }

    void unreadableStateCountsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("logged");
        // A file that does not parse, has the wrong top level or a requests field that is no array
        // is discarded whole with one log line; a bad entry among good ones is dropped on its own,
        // without a line.
        QTest::newRow("not JSON") << QByteArray("{{{") << QStringList() << true;
        QTest::newRow("an array") << QByteArray("[]") << QStringList() << true;
        QTest::newRow("requests not an array")
            << QByteArray(R"({"requests": 5})") << QStringList() << true;
        // Entries fall out for a non-string identifier or a fire date that is no ISO instant,
        // while a non-string title does not cost reminder-c its place; the survivors keep their
        // file order, which here is also their instant order.
        QTest::newRow("one bad entry among good ones") << QByteArray(R"({"requests": [
                   {"identifier": 5, "fireDate": "2026-05-07T06:01:00.000Z"},
                   {"identifier": "reminder-a", "fireDate": "2026-05-07T06:01:00.000Z"},
                   {"identifier": "reminder-b", "fireDate": "yesterday"},
                   {"identifier": "reminder-c", "title": 7, "fireDate": "2026-05-07T06:02:00.000Z"}
               ]})") << QStringList {u"reminder-a"_qs, u"reminder-c"_qs}
                                                       << false;
        // Valid JSON followed by stateSizeLimit spaces: trailing whitespace still parses, so only
        // the file's size can make the centre refuse it.
        QTest::newRow("larger than a saved queue can be")
            << QByteArray(
                   R"({"requests": [)"
                   R"({"identifier": "reminder-a", "fireDate": "2026-05-07T06:01:00.000Z"}]})")
                + QByteArray(NotificationCenter::stateSizeLimit, ' ')
            << QStringList() << true;
    }

    void unreadableStateCountsAsEmpty()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, kept);
        QFETCH(bool, logged);
        auto clock = MockClock::install(start);
        // Planted before the centre is constructed, so what is checked is the load done at
        // construction.
        writeState(contents);
        LogCapture log;
        NotificationCenter center(setup());
        QStringList identifiers;
        for (const NotificationRequest &pending : center.pendingNotificationRequests())
            identifiers.append(pending.identifier);
        QCOMPARE(identifiers, kept);
        QCOMPARE(log.lines("tokala.notify").size(), logged ? 1 : 0);
    }

    // Queues written by earlier versions carry a `timeInterval` beside each instant: they load
    // as before, the instant alone counts, and the field is no longer written.
    void queueOfAnEarlierVersionLoads()
    {
        auto clock = MockClock::install(start);
        // The format-1 entry carries timeInterval 30 together with a fireDate 30 s after start;
        // the restored fire date below is compared with that instant.
        writeState(QByteArray(R"({"format": 1, "requests": [
            {"identifier": "reminder-a", "title": "喝水", "body": "健康 · 14:00", "sound": true,
             "timeSensitive": true, "userInfo": {"id": "a"}, "timeInterval": 30,
             "fireDate": "2026-05-07T06:00:30.000Z"}
        ]})"));
        NotificationCenter center(setup());
        QCOMPARE(center.pendingNotificationRequests().size(), 1);
        const NotificationRequest restored = center.pendingNotificationRequests().constFirst();
        QCOMPARE(restored.fireDate, start.addSecs(30));
        QCOMPARE(restored.content.title, u"喝水"_qs);
        QVERIFY(restored.content.sound);
        QCOMPARE(restored.content.userInfo, (QJsonObject {{u"id"_qs, u"a"_qs}}));

        // Adding a request rewrites the whole file, so the restored entry is written back in the
        // current shape.
        center.add(request(QStringLiteral("reminder-b"), 60));
        const QJsonArray saved = savedRequests();
        QCOMPARE(saved.size(), 2);
        for (const QJsonValue &entry : saved) {
            QVERIFY(!entry.toObject().contains(u"timeInterval"_qs));
            QVERIFY(entry.toObject().contains(u"fireDate"_qs));
        }
        // A second centre built from the rewritten file must restore exactly the same list, so the
        // new shape reads back without loss.
        QCOMPARE(NotificationCenter(setup()).pendingNotificationRequests(),
            center.pendingNotificationRequests());

        // At 30 s only the restored request is due; reminder-b at 60 s stays queued.
        clock->elapse(30s);
        QCOMPARE(center.pendingNotificationRequests().size(), 1);
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));
        QCOMPARE(FakeNotifications::calls().constFirst().summary, u"喝水"_qs);
    }

    // The desktop-notification display on its own: what it hands the server, and how long the
    // notification stays (the server's own timeout unless the message gives its seconds).
    void desktopDisplayHandsTheMessageToTheServer_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("expireTimeout");
        // Zero seconds leaves the timeout to the server, -1; a positive count goes to the server
        // in milliseconds, 7 s becoming 7000.
        QTest::newRow("the server decides") << 0 << -1;
        QTest::newRow("seven seconds") << 7 << 7000;
    }

    void desktopDisplayHandsTheMessageToTheServer()
    {
        QFETCH(int, seconds);
        QFETCH(int, expireTimeout);
        const NotificationServer server(QDBusConnection::sessionBus(), 10s,
            {.iconName = u"tokala"_qs, .desktopEntry = u"tokala"_qs});
        // Neither a sound file nor a frontmost callback is given; the sound-name hint checked
        // below is what a sounded message gets when there is no file to hand over.
        DesktopNotificationDisplay display(server, {.soundFile = {}, .isFrontmost = {}});
        // show() is called through the AlertDisplay base, the way a caller holding only the
        // interface reaches this display.
        AlertDisplay &shown = display;
        shown.show({.title = u"喝水"_qs,
            .body = u"健康 · 14:00"_qs,
            .sound = true,
            .timeSensitive = false,
            .seconds = seconds});
        QVERIFY(waitUntil([] { return FakeNotifications::calls().size() == 1; }, 5'000));
        const ReceivedNotification got = FakeNotifications::calls().constFirst();
        QCOMPARE(got.summary, u"喝水"_qs);
        QCOMPARE(got.body, u"健康 · 14:00"_qs);
        QCOMPARE(got.expireTimeout, expireTimeout);
        // timeSensitive false gives urgency 1, the same as an ordinary request through the centre.
        QCOMPARE(got.hints.value(u"urgency"_qs).toObject().value(u"value"_qs).toInt(), 1);
        // No sound file to hand over: the sound theme's message sound.
        QCOMPARE(got.hints.value(u"sound-name"_qs).toObject().value(u"value"_qs).toString(),
            u"message-new-instant"_qs);
    }

    void stateThatIsNoPlainFileCountsAsEmpty()
    {
        QVERIFY(QDir().mkpath(QFileInfo(stateFile()).absolutePath()));
        // Opening a pipe for reading would wait for a writer that never comes.
        QCOMPARE(::mkfifo(QFile::encodeName(stateFile()).constData(), 0600), 0);
        LogCapture log;
        // Constructing the centre must return: the queue starts empty and exactly one line is
        // logged about the state file.
        NotificationCenter center(setup());
        QVERIFY(center.pendingNotificationRequests().isEmpty());
        QCOMPARE(log.lines("tokala.notify").size(), 1);
    }

    // A link in the queue's place (to a device, someone else's file) is never written through:
    // it goes aside, the queue is written as a file of our own, the link's target untouched.
    void queueIsNeverWrittenThroughALink()
    {
        auto clock = MockClock::install(start);
        QVERIFY(QDir().mkpath(QFileInfo(stateFile()).absolutePath()));
        // A file outside the state directory stands for whatever the link points at; its contents
        // must survive the centre's first write.
        const QString target = m_dir->filePath(QStringLiteral("somebody-elses"));
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("precious");
        victim.close();
        QVERIFY(QFile::link(target, stateFile()));
        LogCapture log;

        NotificationCenter center(setup());
        center.add(request(QStringLiteral("reminder-a"), 10));

        // After one add the queue is saved in the link's place as a plain file, and savedRequests
        // reads the one entry from it.
        QCOMPARE(savedRequests().size(), 1);
        QVERIFY(!QFileInfo(stateFile()).isSymLink());
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("precious"));
        // The link is moved aside under a damaged-suffixed name next to the state file; System is
        // in the filter so the entry is listed whatever kind of file it is.
        const QStringList aside
            = QDir(QFileInfo(stateFile()).absolutePath())
                  .entryList({u"n.json.damaged-*"_qs}, QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        // The logged line reports where the link was moved.
        QVERIFY(log.lines("tokala.notify").join(u'|').contains(u"已挪到"_qs));
    }

    void restoredQueueIsBounded()
    {
        auto clock = MockClock::install(start);
        QJsonArray requests;
        // 500 requests, all due at start itself, which is zero seconds late and so still inside
        // the window for being shown.
        for (int i = 0; i < 500; ++i) {
            requests.append(QJsonObject {{u"identifier"_qs, QStringLiteral("reminder-%1").arg(i)},
                {u"title"_qs, QStringLiteral("第%1条").arg(i)},
                {u"fireDate"_qs, start.toString(Qt::ISODateWithMs)}});
        }
        writeState(QJsonDocument(QJsonObject {{u"requests"_qs, requests}}).toJson());

        NotificationCenter center(setup());
        // Only restoredLimit survive, taken from the front of the file with reminder-0 first.
        QCOMPARE(center.pendingNotificationRequests().size(), NotificationCenter::restoredLimit);
        QCOMPARE(center.pendingNotificationRequests().constFirst().identifier, u"reminder-0"_qs);
        // Each kept request is delivered, one server call apiece, before the marker.
        QCOMPARE(callsUpToMarker(center).size(), NotificationCenter::restoredLimit);
    }

    void authorisedWhenAServerAnswers()
    {
        NotificationCenter center(setup());
        // With the fake server reachable, both the check and the request succeed.
        QVERIFY(awaitTask(center.server().isAuthorized()));
        QVERIFY(awaitTask(center.server().requestAuthorization()).hasValue());

        // With the server unreachable the check turns false and the request fails with an error
        // naming the notification bus name; reachability is restored so later slots find the
        // server.
        QVERIFY(FakeNotifications::setReachable(false));
        QVERIFY(!awaitTask(center.server().isAuthorized()));
        const Expected<void, QString> refused = awaitTask(center.server().requestAuthorization());
        QVERIFY(!refused.hasValue());
        QVERIFY(refused.error().contains(u"org.freedesktop.Notifications"_qs));
        QVERIFY(FakeNotifications::setReachable(true));
    }

    void withoutASessionBusNothingIsAuthorised()
    {
        NotificationCenter::Setup noBus = setup();
        // A QDBusConnection looked up by a name never connected is not connected, standing for a
        // session without a bus; the request must still finish, with a non-empty reason.
        noBus.bus = [] { return QDBusConnection(QStringLiteral("no such connection")); };
        NotificationCenter center(noBus);
        const Expected<void, QString> refused = awaitTask(center.server().requestAuthorization());
        QVERIFY(!refused.hasValue());
        QVERIFY(!refused.error().isEmpty());
    }

    void presentationWhileFrontmost_data()
    {
        QTest::addColumn<bool>("frontmost");
        QTest::addColumn<int>("delegate"); // 0 none, 1 ForegroundPresenter, 2 banner only
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("transient");
        QTest::addColumn<bool>("withSound");
        // In the background a request shows in full. In front with no delegate nothing is sent;
        // the foreground presenter restores the full form; banner-only shows it transient and with
        // its sound suppressed.
        QTest::newRow("in the background") << false << 0 << true << false << true;
        QTest::newRow("in front, no delegate") << true << 0 << false << false << false;
        QTest::newRow("in front, foreground presenter") << true << 1 << true << false << true;
        QTest::newRow("in front, banner only") << true << 2 << true << true << false;
    }

    void presentationWhileFrontmost()
    {
        QFETCH(bool, frontmost);
        QFETCH(int, delegate);
        QFETCH(bool, shown);
        QFETCH(bool, transient);
        QFETCH(bool, withSound);
        auto clock = MockClock::install(start);
        m_frontmost->value = frontmost;
        // Declared before the centre so they are destroyed after it, since setDelegate is given
        // their addresses.
        const ForegroundPresenter presenter;
        const BannerOnly bannerOnly;
        NotificationCenter center(setup());
        if (delegate == 1)
            center.display().setDelegate(&presenter);
        else if (delegate == 2)
            center.display().setDelegate(&bannerOnly);
        center.add(request(QStringLiteral("reminder-a"), 1, true));
        // One second takes the sounded request to its instant; it leaves the queue whether or not
        // it is shown.
        clock->elapse(1s);
        QVERIFY(center.pendingNotificationRequests().isEmpty());
        m_frontmost->value = false; // the marker always shows
        const QList<ReceivedNotification> got = callsUpToMarker(center);
        QCOMPARE(got.size(), shown ? 1 : 0);
        if (!shown)
            return;
        QCOMPARE(got.constFirst().hints.contains(u"transient"_qs), transient);
        QCOMPARE(got.constFirst().hints.contains(u"sound-file"_qs), withSound);
        QCOMPARE(got.constFirst().hints.contains(u"suppress-sound"_qs), !withSound);
    }

    void foregroundPresenterShowsEverything()
    {
        const ForegroundPresenter presenter;
        // With an empty message all three flags, sound, list and banner, are set.
        const PresentationOptions options = presenter.willPresent({});
        QVERIFY(options.testFlag(PresentationOption::sound));
        QVERIFY(options.testFlag(PresentationOption::list));
        QVERIFY(options.testFlag(PresentationOption::banner));
    }

    void bundledSoundIsAShortChime()
    {
        // The path lies under XDG_CACHE_HOME; the call is expected to put the bundled chime there
        // and return where it is.
        const QString path = NotificationCenter::Setup::bundledSoundFile();
        QCOMPARE(path, qEnvironmentVariable("XDG_CACHE_HOME") + u"/tokala/duka.wav"_qs);
        QFile wav(path);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray bytes = wav.readAll();
        QVERIFY(bytes.size() < 100 * 1024);
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        // Bytes 8 to 15 hold WAVE and the fmt chunk id; the fmt fields start at byte 20, after the
        // 4-byte chunk size, and the 16 bytes read are format, channels, rate, byte rate, block
        // align and bits, all little-endian.
        QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
        QDataStream header(bytes.mid(20, 16));
        header.setByteOrder(QDataStream::LittleEndian);
        quint16 format = 0, channels = 0, blockAlign = 0, bits = 0;
        quint32 rate = 0, byteRate = 0;
        header >> format >> channels >> rate >> byteRate >> blockAlign >> bits;
        QCOMPARE(format, quint16(1)); // PCM
        QCOMPARE(channels, quint16(1));
        QCOMPARE(rate, quint32(44'100));
        QCOMPARE(bits, quint16(16));
        // Assumes the usual 44-byte header with the samples right after it. Mono 16-bit at 44,100
        // Hz is 88,200 bytes a second, so 0.4 to 1.0 s is about 35,280 to 88,200 data bytes,
        // inside the 100 KiB cap.
        const double seconds = double(bytes.size() - 44) / byteRate;
        QVERIFY2(seconds > 0.4 && seconds < 1.0, qPrintable(QString::number(seconds)));

        // A second call finds the copy in place; a damaged copy is put right.
        QCOMPARE(NotificationCenter::Setup::bundledSoundFile(), path);
        wav.close();
        // Overwriting the copy with seven bytes damages it; the next call must restore byte for
        // byte what was read before.
        QVERIFY(wav.open(QIODevice::WriteOnly | QIODevice::Truncate));
        wav.write("damaged");
        wav.close();
        QCOMPARE(NotificationCenter::Setup::bundledSoundFile(), path);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        QCOMPARE(wav.readAll(), bytes);
    }

    void defaultStateFileFollowsXdg()
    {
        // With a usable absolute XDG_STATE_HOME the queue file sits in a subdirectory of it.
        QCOMPARE(NotificationCenter::Setup::defaultStateFile(),
            qEnvironmentVariable("XDG_STATE_HOME") + u"/tokala/notifications.json"_qs);
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", "relative/path"); // ignored, as the XDG rules say
        QCOMPARE(NotificationCenter::Setup::defaultStateFile(),
            QDir::homePath() + u"/.local/state/tokala/notifications.json"_qs);
        // Puts the variable back for the slots that follow.
        qputenv("XDG_STATE_HOME", saved);
    }
};

// A core application without a GUI: the centre and the fake server need only the event loop and
// D-Bus.
QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"

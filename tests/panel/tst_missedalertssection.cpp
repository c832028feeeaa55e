// "错过的提醒" at the top of the panel, in a shown panel under the offscreen platform with real
// stores against a loopback service: the row texts in China Standard Time, 完成 completing the
// reminder through the service, 知道了 and the close button, and the section hidden when empty.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AuthStore.h"
#include "alerts/MissedAlerts.h"
#include "panel/MissedAlertsSection.h"
#include "panel/PanelView.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every alert time in these tests is built here, in 2026 and in BJ::timeZone(), so row texts can
// be compared against now(), which rowText_data's comment places at 10:00 on 7 May in Beijing.
QDateTime bj(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), BJ::timeZone());
}

// The rows as the user reads them, top first.
QStringList rowTexts(const MissedAlertsSection &section)
{
    QStringList texts;
    const QList<QWidget *> rows = section.findChildren<QWidget *>(u"missed.row"_s);
    for (QWidget *row : rows) {
        // Hidden rows are still children of the section, so they are skipped to keep the list to
        // what is actually shown.
        if (row->isHidden())
            continue;
        const auto *text = row->findChild<QLabel *>(u"missed.text"_s);
        // The accessible name is read rather than the label's text, so the test checks what a
        // screen reader announces; the const_cast only serves to hand the label to accessibleName.
        texts.append(accessibleName(const_cast<QLabel *>(text)));
    }
    return texts;
}

// The button `name` of the row that reads `text`.
QAbstractButton *rowButton(
    const MissedAlertsSection &section, const QString &text, const QString &name)
{
    // The row is matched by its label's visible text. The first match wins, and nullptr comes back
    // when no row reads `text`, so a QVERIFY on the result catches a missing row.
    for (QWidget *row : section.findChildren<QWidget *>(u"missed.row"_s)) {
        const auto *label = row->findChild<QLabel *>(u"missed.text"_s);
        if (label && label->text() == text)
            return row->findChild<QAbstractButton *>(name);
    }
    return nullptr;
}

} // namespace

// A single MissedAlerts list is shared by every panel the tests build. It is registered once for
// the whole run, and init empties it before each test.
class TestMissedAlertsSection final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;
    MissedAlerts m_missed;

    [[nodiscard]] MissedAlertsSection *sectionOf(const PanelView &panel) const
    {
        // This returns the first MissedAlertsSection anywhere under the panel, or null when the
        // panel has none.
        return panel.findChild<MissedAlertsSection *>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        // The list is registered before any panel is built, so each section created afterwards
        // reads m_missed. cleanupTestCase unregisters it before m_missed is destroyed.
        MissedAlertsSection::setProgramList(&m_missed);
    }

    void cleanupTestCase() { MissedAlertsSection::setProgramList(nullptr); }

    void init()
    {
        m_service.reset();
        m_missed.clear();
        // The service holds reminders "a" and "b", whose ids match the alerts the tests add, so 完成
        // has a reminder to complete.
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"a"_s, u"2026-05-07"_s, u"todo"_s, u"交房租"_s),
                reminderJson(u"b"_s, u"2026-05-06"_s, u"health"_s, u"吃药"_s)}));
    }

    void rowText_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("text");
        // Seen at 10:00 on 7 May in Beijing.
        QTest::newRow("today") << bj(5, 7, 8, 5) << u"喝水 · 08:05"_s;
        // Midnight still counts as today and shows the time only. One minute earlier, at 23:59 on
        // 6 May, the row also shows the date, as 5月6日.
        QTest::newRow("just after midnight") << bj(5, 7, 0, 0) << u"喝水 · 00:00"_s;
        QTest::newRow("yesterday") << bj(5, 6, 23, 59) << u"喝水 · 5月6日 23:59"_s;
        QTest::newRow("another month") << bj(4, 30, 9, 0) << u"喝水 · 4月30日 09:00"_s;
    }

    void rowText()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, text);
        // The alert stores the instant in UTC. 08:05 in Beijing is 00:05 UTC, yet the row must
        // still read 08:05, so rowText converts back to Beijing time.
        const MissedAlert alert {u"x"_s, u"喝水"_s, instant.toUTC()};
        QCOMPARE(MissedAlertsSection::rowText(alert, now()), text);
    }

    void showsTheMissedAlerts()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        MissedAlertsSection *section = sectionOf(*panel);
        QVERIFY(section);
        QVERIFY(!section->isVisible());

        m_missed.add({u"b"_s, u"吃药"_s, bj(5, 6, 20, 0)});
        m_missed.add({u"a"_s, u"交房租"_s, bj(5, 7, 8, 30)});
        // The section is checked only after pending events have run, because its update from the
        // list may be queued.
        runPendingEvents();
        QVERIFY(section->isVisible());
        // At the top: above the reminders.
        QVERIFY(section->geometry().bottom() < child(*panel, u"panel.body"_s)->geometry().top());
        const QLabel *title = section->findChild<QLabel *>(u"missed.title"_s);
        QCOMPARE(title->text(), u"错过的提醒"_s);
        QCOMPARE(accessibleName(const_cast<QLabel *>(title)), u"错过的提醒"_s);
        // "b" was added first and "a" second, and the later alert, "a", is expected on top.
        QCOMPARE(rowTexts(*section), (QStringList {u"交房租 · 08:30"_s, u"吃药 · 5月6日 20:00"_s}));
        for (const QString &name : {u"missed.complete"_s, u"missed.dismiss"_s}) {
            QAbstractButton *button = rowButton(*section, u"交房租 · 08:30"_s, name);
            QVERIFY(button);
            QCOMPARE(accessibleName(button), button->text());
        }
        QCOMPARE(rowButton(*section, u"交房租 · 08:30"_s, u"missed.complete"_s)->text(), u"完成"_s);
        QCOMPARE(
            rowButton(*section, u"交房租 · 08:30"_s, u"missed.dismiss"_s)->text(), u"知道了"_s);
        QCOMPARE(accessibleName(section->closeButton()), u"关闭"_s);
    }

    void completeCompletesTheReminder()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        MissedAlertsSection *section = sectionOf(*panel);
        m_missed.add({u"a"_s, u"交房租"_s, bj(5, 7, 8, 30)});
        m_missed.add({u"b"_s, u"吃药"_s, bj(5, 7, 9, 0)});
        runPendingEvents();
        // Requests from loading the panel are cleared, so the count below sees only the one sent
        // by 完成.
        m_service.clearRequests();

        QTest::mouseClick(
            rowButton(*section, u"交房租 · 08:30"_s, u"missed.complete"_s), Qt::LeftButton);
        // The request travels over loopback, so the test waits for it instead of checking at once.
        QVERIFY(waitUntil([&] { return m_service.count(u"setStatus"_s) == 1; }));
        QCOMPARE(m_service.bodyOf(u"setStatus"_s).value(u"id"_s).toString(), u"a"_s);
        QCOMPARE(m_service.bodyOf(u"setStatus"_s)
                     .value(u"data"_s)
                     .toObject()
                     .value(u"status"_s)
                     .toString(),
            u"completed"_s);
        runPendingEvents();
        // Only the completed row goes. The section stays visible because one alert is left.
        QCOMPARE(rowTexts(*section), QStringList {u"吃药 · 09:00"_s});
        QCOMPARE(m_missed.entries().size(), 1);
        QVERIFY(section->isVisible());
    }

    void dismissAndClose_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("知道了 on each row") << false;
        QTest::newRow("the close button") << true;
    }

    void dismissAndClose()
    {
        QFETCH(bool, close);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        MissedAlertsSection *section = sectionOf(*panel);
        m_missed.add({u"a"_s, u"交房租"_s, bj(5, 7, 8, 30)});
        m_missed.add({u"b"_s, u"吃药"_s, bj(5, 7, 9, 0)});
        runPendingEvents();
        QVERIFY(section->isVisible());
        // Cleared here so the check at the end proves that neither 知道了 nor the close button sends
        // a setStatus request.
        m_service.clearRequests();

        if (close) {
            QTest::mouseClick(section->closeButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(
                rowButton(*section, u"吃药 · 09:00"_s, u"missed.dismiss"_s), Qt::LeftButton);
            runPendingEvents();
            QCOMPARE(rowTexts(*section), QStringList {u"交房租 · 08:30"_s});
            // With one row left, the section stays open. It hides only once the last row is
            // dismissed.
            QVERIFY(section->isVisible());
            QTest::mouseClick(
                rowButton(*section, u"交房租 · 08:30"_s, u"missed.dismiss"_s), Qt::LeftButton);
        }
        runPendingEvents();
        QVERIFY(m_missed.isEmpty());
        QVERIFY(!section->isVisible());
        QCOMPARE(m_service.count(u"setStatus"_s), 0);
    }
};

QTEST_MAIN(TestMissedAlertsSection)
#include "tst_missedalertssection.moc"

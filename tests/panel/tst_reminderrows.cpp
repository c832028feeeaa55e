// The rows of the panel and the reminder detail under the offscreen platform, with real stores
// against a loopback service: date lines and tooltips, completing, the anniversary badge, the
// two-step delete, editing, completed and delivery-log rows, and the clock text.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"

#include "account/AuthStore.h"
#include "panel/ClockText.h"
#include "panel/DoneRow.h"
#include "panel/LogRow.h"
#include "panel/PanelEnvironment.h"
#include "panel/ReminderDetail.h"
#include "panel/RowView.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Thursday 7 May 2026, ten in the morning in Beijing.
QDateTime now()
{
    return QDateTime::fromString(QStringLiteral("2026-05-07T10:00:00+08:00"), Qt::ISODate);
}

template <typename T = QWidget>
T *child(const QObject &parent, const QString &name)
{
    return parent.findChild<T *>(name);
}

Reminder decoded(const QJsonObject &object)
{
    return Reminder::fromJson(object).value();
}

Reminder reminder(
    const QString &type, const QString &due, const QString &time = QStringLiteral("09:00"))
{
    QJsonObject object = reminderJson(QStringLiteral("r1"), due, type, QStringLiteral("交房租"));
    object.insert(QStringLiteral("advance"), QJsonObject {{"time", time}});
    return decoded(object);
}

QImage symbolImage(QStringView name, int size, const QColor &colour)
{
    return Symbols::pixmap(name, size, colour).toImage();
}

} // namespace

class TestReminderRows final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<ReminderStore> m_store;
    std::unique_ptr<PanelEnvironment> m_environment;
    QStringList m_opened;

    // Opens the detail of `row` by clicking it.
    ReminderDetail *openDetail(RowView &row)
    {
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 4, row.height() / 2));
        return row.detail();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_opened.clear();
        m_auth = m_service.makeAuth();
        m_store = m_service.makeStore();
        m_environment = std::make_unique<PanelEnvironment>(*m_auth, *m_store);
        m_environment->setWindowOpener([this](const QString &id) { m_opened.append(id); });
    }

    void cleanup()
    {
        m_environment.reset();
        m_store.reset();
        m_auth.reset();
    }

    // ---- RowView
    // ---------------------------------------------------------------------------------

    void dateLine_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("today");

        QTest::newRow("today") << "2026-05-07"
                               << "今天  08:30" << true;
        QTest::newRow("tomorrow") << "2026-05-08"
                                  << "明天  08:30" << false;
        QTest::newRow("3 March") << "2026-03-03"
                                 << "03-03  08:30" << false;
        QTest::newRow("another year") << "2027-01-02"
                                      << "2027-01-02  08:30" << false;
    }

    void dateLine()
    {
        QFETCH(QString, due);
        QFETCH(QString, text);
        QFETCH(bool, today);
        const auto clock = MockClock::install(now());
        RowView row(reminder(QStringLiteral("todo"), due, QStringLiteral("08:30")), *m_environment);
        const auto *date = child<QLabel>(row, QStringLiteral("row.date"));
        QCOMPARE(date->text(), text);
        QCOMPARE(date->palette().color(QPalette::WindowText),
            today ? Style::orange : Style::secondaryText);
        QCOMPARE(date->font().weight(), today ? QFont::DemiBold : QFont::Normal);
        QCOMPARE(child<QLabel>(row, QStringLiteral("row.title"))->text(), QStringLiteral("交房租"));
    }

    void completeTooltip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("weekly") << "weekly"
                                << "完成本次，下次照常提醒";
        QTest::newRow("todo") << "todo"
                              << "标记完成";
        QTest::newRow("countdown") << "countdown"
                                   << "标记完成";
        QTest::newRow("health") << "health"
                                << "完成本次，下次照常提醒";
        QTest::newRow("unknown kind") << "meeting"
                                      << "完成本次，下次照常提醒";
    }

    void completeTooltip()
    {
        QFETCH(QString, type);
        QFETCH(QString, tooltip);
        const RowView row(reminder(type, QStringLiteral("2026-05-07")), *m_environment);
        QCOMPARE(child<QAbstractButton>(row, QStringLiteral("row.complete"))->toolTip(), tooltip);
    }

    void hoverShowsTheCheck()
    {
        RowView row(reminder(QStringLiteral("todo"), QStringLiteral("2026-05-07")), *m_environment);
        row.show();
        auto *button = child<QAbstractButton>(row, QStringLiteral("row.complete"));
        const auto iconImage = [&] { return button->icon().pixmap(18).toImage(); };
        QCOMPARE(iconImage(), symbolImage(u"circle", 18, Style::tertiaryText));

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(row.hovering());
        QCOMPARE(iconImage(), symbolImage(u"checkmark.circle.fill", 18, Brand::primary));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QVERIFY(!row.hovering());
        QCOMPARE(iconImage(), symbolImage(u"circle", 18, Style::tertiaryText));
    }

    void completing()
    {
        m_service.data.insert(
            "reminders", page({reminderJson("r1", "2026-05-07"), reminderJson("r2")}));
        awaitTask(m_store->load(*m_auth, false));
        RowView row(m_store->items().first(), *m_environment);
        m_service.clearRequests();

        child<QAbstractButton>(row, QStringLiteral("row.complete"))->click();
        QVERIFY(waitUntil([&] { return m_service.count("setStatus") == 1; }));
        QCOMPARE(m_service.bodyOf("setStatus").value("id").toString(), QStringLiteral("r1"));
        QCOMPARE(m_store->items().size(), 1); // gone at once
        // The store refreshes after the change; let it finish before the next test.
        QVERIFY(
            waitUntil([&] { return m_service.count("reminders") == 1 && !m_store->loading(); }));
    }

    void anniversaryBadge()
    {
        const auto clock = MockClock::install(now());
        QJsonObject wedding = reminderJson("w", "2027-05-01", "birthday", "结婚纪念日");
        wedding.insert("config",
            QJsonObject {{"anniversary_kind", "wedding"}, {"is_lunar", false}, {"birth_year", 2020},
                {"month", 5}, {"day", 1}});
        const Reminder item = decoded(wedding);
        QVERIFY(!item.anniversaryElapsed().isEmpty());
        const RowView row(item, *m_environment);
        const auto *badge = child<QLabel>(row, QStringLiteral("row.anniversary"));
        QVERIFY(badge);
        QCOMPARE(badge->text(), item.anniversaryElapsed());
        QColor accent = Brand::primary;
        accent.setAlphaF(0.8);
        QCOMPARE(badge->palette().color(QPalette::WindowText), accent);

        const RowView plain(
            reminder(QStringLiteral("todo"), QStringLiteral("2026-05-07")), *m_environment);
        QVERIFY(!child(plain, QStringLiteral("row.anniversary")));
    }

    // ---- ReminderDetail
    // --------------------------------------------------------------------------

    void clickingTheRowTogglesTheDetail()
    {
        RowView row(reminder(QStringLiteral("weekly"), QStringLiteral("2024-12-05"),
                        QStringLiteral("07:15")),
            *m_environment);
        row.show();
        ReminderDetail *detail = openDetail(row);
        QVERIFY(detail);
        QVERIFY(detail->isVisible());
        QVERIFY(detail->isWindow());
        QVERIFY(detail->windowFlags().testFlag(Qt::Popup));
        QCOMPARE(
            child<QLabel>(*detail, QStringLiteral("detail.type"))->text(), QStringLiteral("星期"));
        QCOMPARE(child<QLabel>(*detail, QStringLiteral("detail.title"))->text(),
            QStringLiteral("交房租"));
        QCOMPARE(child<QLabel>(*detail, QStringLiteral("detail.day"))->text(),
            QStringLiteral("2024-12-05"));
        QCOMPARE(child<QLabel>(*detail, QStringLiteral("detail.weekday"))->text(),
            QStringLiteral("周四"));
        QCOMPARE(
            child<QLabel>(*detail, QStringLiteral("detail.time"))->text(), QStringLiteral("07:15"));
        QCOMPARE(child<QAbstractButton>(*detail, QStringLiteral("detail.edit"))->text(),
            QStringLiteral("编辑"));
        QCOMPARE(child<QAbstractButton>(*detail, QStringLiteral("detail.delete"))->text(),
            QStringLiteral("删除这条提醒"));
        // It opens beside its row.
        QVERIFY(detail->geometry().top() >= row.mapToGlobal(QPoint(0, row.height())).y()
            || detail->geometry().bottom() <= row.mapToGlobal(QPoint(0, 0)).y());

        const QPointer<ReminderDetail> open = detail;
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 4, row.height() / 2));
        QVERIFY(!row.showDetail());
        QVERIFY(!open->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open.isNull());
        QVERIFY(openDetail(row));
    }

    void anOpenDetailGoesWithItsRow()
    {
        auto row = std::make_unique<RowView>(
            reminder(QStringLiteral("todo"), QStringLiteral("2026-05-07")), *m_environment);
        row->show();
        const QPointer<ReminderDetail> detail = openDetail(*row);
        QVERIFY(detail && detail->isVisible());
        row.reset(); // as when the list is rebuilt after a refresh
        QVERIFY(detail.isNull());
    }

    void deletingTakesTwoSteps()
    {
        m_service.data.insert("reminders", page({reminderJson("r1", "2026-05-07")}));
        awaitTask(m_store->load(*m_auth, false));
        RowView row(m_store->items().first(), *m_environment);
        row.show();
        QPointer<ReminderDetail> detail = openDetail(row);
        m_service.clearRequests();
        auto *remove = child<QAbstractButton>(*detail, QStringLiteral("detail.delete"));
        auto *edit = child<QAbstractButton>(*detail, QStringLiteral("detail.edit"));
        auto *confirm = child<QAbstractButton>(*detail, QStringLiteral("detail.confirmDelete"));
        auto *cancel = child<QAbstractButton>(*detail, QStringLiteral("detail.cancelDelete"));
        const auto *warning = child<QLabel>(*detail, QStringLiteral("detail.confirmText"));
        QVERIFY(!confirm->isVisible());

        remove->click();
        QVERIFY(detail->confirming());
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("删除后无法恢复"));
        QCOMPARE(confirm->text(), QStringLiteral("确认删除"));
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QVERIFY(!edit->isVisible());
        QVERIFY(m_service.ops().isEmpty()); // nothing is deleted on the first click

        cancel->click();
        QVERIFY(!detail->confirming());
        QVERIFY(edit->isVisible());
        QVERIFY(!confirm->isVisible());

        remove->click();
        confirm->click();
        QVERIFY(detail->saving());
        QVERIFY(waitUntil([&] { return detail.isNull(); })); // closed once the store is done
        QCOMPARE(m_service.ops(), QStringList {"delete"});
        QCOMPARE(m_service.bodyOf("delete").value("id").toString(), QStringLiteral("r1"));
        QVERIFY(m_store->items().isEmpty());
    }

    void editingHandsTheReminderToTheForm()
    {
        const Reminder item = reminder(QStringLiteral("annual"), QStringLiteral("2026-05-09"));
        RowView row(item, *m_environment);
        row.show();
        QPointer<ReminderDetail> detail = openDetail(row);
        child<QAbstractButton>(*detail, QStringLiteral("detail.edit"))->click();
        QCOMPARE(m_store->editTarget(), std::optional(item));
        QCOMPARE(m_opened, QStringList {"newReminder"});
        QVERIFY(!row.showDetail());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(detail.isNull());
    }

    // ---- DoneRow and LogRow
    // ----------------------------------------------------------------------

    void doneRow()
    {
        const auto clock = MockClock::install(now());
        QJsonObject object = reminderJson("d", "2026-05-01", "todo", "买菜");
        object.insert("status", "completed");
        const DoneRow row(decoded(object));
        const auto *title = child<QLabel>(row, QStringLiteral("doneRow.title"));
        QCOMPARE(title->text(), QStringLiteral("买菜"));
        QCOMPARE(title->palette().color(QPalette::WindowText), Style::secondaryText);
        QCOMPARE(
            child<QLabel>(row, QStringLiteral("doneRow.date"))->text(), QStringLiteral("05-01"));
        QVERIFY(row.findChildren<QAbstractButton *>().isEmpty());
    }

    void logRow_data()
    {
        QTest::addColumn<QJsonObject>("results");
        QTest::addColumn<QString>("failure"); // empty: no failure line

        QTest::newRow("delivered") << QJsonObject {{"wechat", true}, {"email", true}} << "";
        QTest::newRow("e-mail failed")
            << QJsonObject {{"wechat", true}, {"email", false}} << "邮件 发送失败";
    }

    void logRow()
    {
        QFETCH(QJsonObject, results);
        QFETCH(QString, failure);
        const SendLog log
            = SendLog::fromJson(QJsonObject {{"_id", "l1"}, {"reminder_title", "交房租"},
                                    {"channels", QJsonArray {"wechat", "email"}},
                                    {"results", results}, {"sent_at", "2026-05-06T13:05:00Z"}})
                  .value();
        const LogRow row(log);
        QCOMPARE(child<QLabel>(row, QStringLiteral("log.title"))->text(), QStringLiteral("交房租"));
        QCOMPARE(child<QLabel>(row, QStringLiteral("log.subtitle"))->text(),
            QStringLiteral("05-06 21:05  微信、邮件"));
        const auto *failed = child<QLabel>(row, QStringLiteral("log.failed"));
        QCOMPARE(failed ? failed->text() : QString(), failure);
        if (failed)
            QCOMPARE(failed->palette().color(QPalette::WindowText), Style::red);
    }

    // ---- ClockText
    // -------------------------------------------------------------------------------

    void clockTextFollowsTheClock()
    {
        const auto device = MockClock::install(
            QDateTime::fromString(QStringLiteral("2026-05-07T02:00:05Z"), Qt::ISODate));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BeijingClock::Setup setup;
        setup.service = TimeSyncService(
            {}, [](QString, double, CancelToken) -> QCoro::Task<NTPResult> { co_return 0.0; },
            [](CancelToken) -> QCoro::Task<TimeSyncOutcome> {
                co_return TimeSyncResult {TimeSyncSource::https(QStringLiteral("test")), 0.0};
            });
        setup.preferredHost = QString();
        const QString settings = dir.filePath(QStringLiteral("settings.json"));
        setup.defaults = [settings] { return UserDefaults(settings); };
        setup.wakeBus = [] { return QDBusConnection(QStringLiteral("no-such-bus")); };
        setup.timing.tick = 20ms;
        BeijingClock clock(std::move(setup));
        clock.start();

        const ClockText text(15, std::nullopt, clock);
        QCOMPARE(text.objectName(), QStringLiteral("header.clock"));
        QCOMPARE(text.text(), QStringLiteral("10:00:05"));
        QCOMPARE(text.font().pixelSize(), 15);
        QCOMPARE(text.font().weight(), QFont::Medium);
        QCOMPARE(text.palette().color(QPalette::WindowText), Style::primaryText);

        device->advanceSeconds(3);
        QVERIFY(waitUntil([&] { return text.text() == u"10:00:08"; }));

        const ClockText white(30, QColor(Qt::white), clock);
        QCOMPARE(white.palette().color(QPalette::WindowText), QColor(Qt::white));
    }
};

QTEST_MAIN(TestReminderRows)
#include "tst_reminderrows.moc"

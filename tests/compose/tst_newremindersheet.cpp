// The new-reminder window's content on the offscreen platform: what each kind shows, the keyboard
// (focus on open, Tab order, Return, Escape), accessible names, edit mode, and the closing rule.
#include "compose/NewReminderSheet.h"

#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "Settle.h"

#include "store/ReminderStore.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::StringLiterals;

namespace {

// Thursday 5 March 2026, 08:00 on the device's clock: a new to-do (today 09:00) lies ahead.
QDateTime testStart()
{
    return QDateTime(QDate(2026, 3, 5), QTime(8, 0));
}

// The sheet in a window of its own, as the application shows it.
struct Window final {
    // frame is declared before sheet, so it already exists when its address is given to the sheet
    // as parent; the sheet, being its child, is deleted along with it.
    explicit Window(ReminderStore &store, AuthStore &auth)
        : sheet(new NewReminderSheet(store, auth, &frame))
    {
        auto *layout = new QVBoxLayout(&frame);
        // With no margins the sheet fills the frame, whose size is fixed at the size the sheet
        // declares.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        frame.setFixedSize(NewReminderSheet::size);
    }
    bool open()
    {
        frame.show();
        // Focus checks read QApplication::focusWidget, which works only in an active window, so
        // open waits for activation rather than mere exposure.
        frame.activateWindow();
        return QTest::qWaitForWindowActive(&frame);
    }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        // Searches the sheet's descendants by object name and returns null when nothing matches,
        // which the tests check before using the result.
        return sheet->findChild<T *>(name);
    }

    QWidget frame;
    NewReminderSheet *sheet;
};

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Name) : QString();
}

} // namespace

class TestNewReminderSheet final : public QObject
{
    Q_OBJECT

public:
    TestNewReminderSheet() = default;

private:
    // One fake service serves the whole test case: it starts once in initTestCase and is reset
    // before every test by init.
    FakeReminderService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.reset(); }

    void opensWithTheKeyboardInTheTitle()
    {
        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Window window(store, auth);
        QVERIFY(window.open());
        QCOMPARE(QApplication::focusWidget(), window.sheet->titleField());
        QCOMPARE(window.sheet->titleField()->placeholderText(), u"要提醒什么？"_s);
        QCOMPARE(window.find<QLabel>(u"editor.header"_s)->text(), u"新建提醒"_s);
        QCOMPARE(window.sheet->saveButton()->text(), u"创建"_s);
        // With an empty title, 创建 stays disabled.
        QVERIFY(!window.sheet->saveButton()->isEnabled());
        // A new reminder opens as a to-do, and its status line describes a single reminder on one
        // day.
        QCOMPARE(window.find<QLabel>(u"editor.status"_s)->text(), u"只在这一天提醒一次"_s);
    }

    // Tab goes from the title through the six kinds in their order.
    void tabOrderTopToBottom()
    {
        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Window window(store, auth);
        QVERIFY(window.open());
        QStringList visited;
        // Each name is recorded before its Tab, so seven steps record the title and the six kinds;
        // where the last Tab lands is not checked.
        for (int step = 0; step < 7; ++step) {
            visited.append(QApplication::focusWidget()->objectName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited,
            (QStringList {u"editor.title"_s, u"editor.type.todo"_s, u"editor.type.birthday"_s,
                u"editor.type.annual"_s, u"editor.type.weekly"_s, u"editor.type.countdown"_s,
                u"editor.type.health"_s}));
    }

    void accessibleNames()
    {
        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Window window(store, auth);
        QVERIFY(window.open());
        QCOMPARE(accessibleName(window.sheet->titleField()), u"标题"_s);
        const QList<std::pair<QString, QString>> named {
            {u"editor.type.todo"_s, u"待办"_s},
            {u"editor.type.birthday"_s, u"纪念日"_s},
            {u"editor.type.annual"_s, u"周期"_s},
            {u"editor.type.weekly"_s, u"星期"_s},
            {u"editor.type.countdown"_s, u"倒计时"_s},
            {u"editor.type.health"_s, u"健康"_s},
            {u"editor.channel.wechat"_s, u"微信"_s},
            {u"editor.channel.email"_s, u"邮件"_s},
            {u"editor.channel.sms"_s, u"短信"_s},
            {u"editor.channel.voice"_s, u"电话"_s},
            {u"editor.cancel"_s, u"取消"_s},
            {u"editor.save"_s, u"创建"_s},
        };
        for (const auto &[objectName, name] : named) {
            QWidget *widget = window.find(objectName);
            // A missing widget fails with its object name instead of crashing on null.
            QVERIFY2(widget, qPrintable(objectName));
            QCOMPARE(accessibleName(widget), name);
        }
        // Every control of every kind the keyboard reaches has a name.
        for (const ReminderType type : allReminderTypes) {
            window.sheet->form().setType(type);
            for (const QString &mode : {u"all"_s, u"custom"_s, u"interval"_s}) {
                window.sheet->form().setWeeklyMode(mode);
                for (QWidget *widget : window.sheet->findChildren<QWidget *>()) {
                    if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
                        continue;
                    QVERIFY2(!accessibleName(widget).isEmpty(),
                        qPrintable(widget->objectName() + u' '
                            + QString::fromLatin1(widget->metaObject()->className())));
                }
            }
        }
    }

    void sectionsByKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");

        const QString date = u"editor.date"_s;
        const QString time = u"editor.time"_s;
        const QString advance = u"editor.advance"_s;
        // Every name listed, shown or hidden, must exist; each list says which ones must be
        // visible for that kind and weekly mode.
        QTest::newRow("todo") << u"todo"_s << u"all"_s << QStringList {date, advance}
                              << QStringList {time, u"editor.weeklyMode"_s};
        QTest::newRow("countdown")
            << u"countdown"_s << u"all"_s << QStringList {date, advance} << QStringList {time};
        QTest::newRow("birthday") << u"birthday"_s << u"all"_s
                                  << QStringList {u"editor.calendarKind"_s,
                                         u"editor.birthdayDate"_s, u"editor.birthYear"_s, time,
                                         advance}
                                  << QStringList {date};
        QTest::newRow("annual") << u"annual"_s << u"all"_s << QStringList {time, advance}
                                << QStringList {date};
        QTest::newRow("weekly every day")
            << u"weekly"_s << u"all"_s << QStringList {u"editor.weeklyMode"_s, time}
            << QStringList {advance, u"editor.interval"_s, u"editor.startDate"_s};
        QTest::newRow("weekly every N days")
            << u"weekly"_s << u"interval"_s
            << QStringList {u"editor.interval"_s, u"editor.startDate"_s, time}
            << QStringList {advance};
        QTest::newRow("health") << u"health"_s << u"all"_s
                                << QStringList {u"editor.healthTimes"_s, u"editor.newHealthTime"_s,
                                       u"editor.addHealthTime"_s}
                                << QStringList {time, advance, date};
    }

    void sectionsByKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);

        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Window window(store, auth);
        QVERIFY(window.open());
        // The type string is also the suffix of the kind button's object name, so the kind is
        // chosen by clicking its button, as a user does, and then checked against the form.
        QTest::mouseClick(window.find(u"editor.type."_s + type), Qt::LeftButton);
        QCOMPARE(rawValue(window.sheet->form().type()), type);
        // The weekly mode is set directly on the form; the non-weekly rows pass "all".
        window.sheet->form().setWeeklyMode(mode);
        for (const QString &name : shown)
            QVERIFY2(window.find(name) && window.find(name)->isVisible(), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(window.find(name) && !window.find(name)->isVisible(), qPrintable(name));
    }

    // Typing a title enables "创建"; Return saves, and the saved form closes its window.
    void returnSaves()
    {
        const auto auth = m_service.makeAuth();
        // The store and auth come from the fake service, so the save below reaches it as a create
        // request.
        const auto store = m_service.makeStore();
        auto clock = MockClock::install(testStart());
        Window window(*store, *auth);
        QVERIFY(window.open());
        QTest::keyClicks(window.sheet->titleField(), u"checkup"_s);
        QVERIFY(window.sheet->saveButton()->isEnabled());
        // Return in the title field saves the form, the same as clicking 创建.
        QTest::keyClick(window.sheet->titleField(), Qt::Key_Return);
        QVERIFY(!window.sheet->saveButton()->isEnabled()); // saving
        // The window closes only after the save finishes, so the test polls until it is hidden.
        QVERIFY(waitUntil([&] { return !window.frame.isVisible(); }));
        QCOMPARE(m_service.count(u"create"_s), 1);
        const QJsonObject data = m_service.bodyOf(u"create"_s).value(u"data"_s).toObject();
        QCOMPARE(data.value(u"title"_s).toString(), u"checkup"_s);
        // With the mock clock, a new to-do defaults to today, 2026-03-05.
        QCOMPARE(data.value(u"config"_s).toObject().value(u"date"_s).toString(), u"2026-03-05"_s);
        // Closing after the save clears what the form was filled from.
        QCOMPARE(window.sheet->form().prefilledFor(), std::nullopt);
    }

    void escapeCancels()
    {
        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Reminder reminder;
        reminder.id = u"r1"_s;
        reminder.title = u"交房租"_s;
        reminder.type = ReminderType::todo;
        // The edit target is set before the window is built, so the sheet opens on this reminder.
        store.setEditTarget(reminder);
        Window window(store, auth);
        QVERIFY(window.open());
        QTest::keyClick(window.sheet->titleField(), Qt::Key_Escape);
        QVERIFY(!window.frame.isVisible());
        // Escape both closes the window and clears the store's edit target and the form's prefill.
        QCOMPARE(store.editTarget(), std::nullopt);
        QCOMPARE(window.sheet->form().prefilledFor(), std::nullopt);
    }

    // Opened on a reminder: "编辑提醒" with "保存", filled; closed and opened anew: a new one.
    void editMode()
    {
        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Reminder reminder;
        reminder.id = u"r1"_s;
        reminder.title = u"妈妈生日"_s;
        reminder.type = ReminderType::birthday;
        store.setEditTarget(reminder);
        Window window(store, auth);
        QVERIFY(window.open());
        QCOMPARE(window.find<QLabel>(u"editor.header"_s)->text(), u"编辑提醒"_s);
        // The window title follows the header.
        QCOMPARE(window.frame.windowTitle(), u"编辑提醒"_s);
        QCOMPARE(window.sheet->saveButton()->text(), u"保存"_s);
        QCOMPARE(accessibleName(window.sheet->saveButton()), u"保存"_s);
        QCOMPARE(window.sheet->titleField()->text(), u"妈妈生日"_s);
        QVERIFY(window.find<QToolButton>(u"editor.type.birthday"_s)->isChecked());
        QCOMPARE(QApplication::focusWidget(), window.sheet->titleField());
        // A filled-in title means 保存 is enabled at once.
        QVERIFY(window.sheet->saveButton()->isEnabled());

        QTest::mouseClick(window.find(u"editor.cancel"_s), Qt::LeftButton);
        QVERIFY(!window.frame.isVisible());
        // The same window, opened again after Cancel, shows an empty new reminder.
        QVERIFY(window.open());
        QCOMPARE(window.find<QLabel>(u"editor.header"_s)->text(), u"新建提醒"_s);
        QCOMPARE(window.sheet->saveButton()->text(), u"创建"_s);
        QCOMPARE(window.sheet->titleField()->text(), QString());
    }

    // A chip tap goes through the form: an unblocked channel toggles.
    void channelChipsToggle()
    {
        auto clock = MockClock::install(testStart());
        ReminderStore store;
        AuthStore auth;
        Window window(store, auth);
        QVERIFY(window.open());
        auto *email = window.find<QToolButton>(u"editor.channel.email"_s);
        QVERIFY(!email->isChecked());
        QTest::mouseClick(email, Qt::LeftButton);
        QVERIFY(email->isChecked());
        QVERIFY(window.sheet->form().channels().contains(u"email"_s));
        // The click on wechat adds nothing: once email is turned off again, the list is empty.
        QTest::mouseClick(window.find(u"editor.channel.wechat"_s), Qt::LeftButton);
        QTest::mouseClick(email, Qt::LeftButton);
        QVERIFY(window.sheet->form().channels().isEmpty());
        window.sheet->titleField()->setFocus();
        QTest::keyClicks(window.sheet->titleField(), u"checkup"_s);
        // A title alone does not enable 创建 here, unlike in returnSaves, where no channel was
        // touched.
        QVERIFY(!window.sheet->saveButton()->isEnabled());
    }
};

QTEST_MAIN(TestNewReminderSheet)
#include "tst_newremindersheet.moc"

// The panel from the keyboard, as someone without a mouse or with a screen reader meets it: Tab
// reaches every control, in the order they are laid out, and each has a name; Space and Return
// press what has the keyboard; Escape closes the tray popup.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AuthStore.h"
#include "app/Popover.h"
#include "panel/PanelMode.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"
#include "ui/WindowId.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound on Tab presses in walk: the walk stops after this many steps even if focus never
// comes back to a control it has already met, so a chain that does not close, or one with 80 or
// more stops, makes the size check in tabReachesEveryControlInOrder fail.
constexpr int walkLimit = 80;

// The panel's window: the tray popup around a compact panel, or the main window's panel alone.
struct ShownPanel {
    // Set only for the tray popup case of show; the popup owns the compact panel as its content.
    std::unique_ptr<Popover> popover;
    // Set only for the main-window case; the panel is then its own top-level window.
    std::unique_ptr<PanelView> alone;
    // Every WindowId the panel asked to open through the opener that show installs, in call order;
    // the press tests compare it with the expected list.
    QList<WindowId> opened;

    // The top-level widget that gets the key clicks and is walked: the popup when there is one,
    // else the panel itself.
    [[nodiscard]] QWidget *window() const
    {
        return popover ? static_cast<QWidget *>(popover.get()) : alone.get();
    }
    [[nodiscard]] PanelView *panel() const
    {
        // The cast relies on show having given the popup a factory that builds a PanelView.
        return popover ? static_cast<PanelView *>(popover->content()) : alone.get();
    }
};

// Decides whether a widget should be a Tab stop of the given window; the walk's start and the
// check that every such widget was visited both use it, so the two agree on what counts.
bool takesTab(const QWidget *widget, const QWidget *window)
{
    // Of a group of exclusive choices (the mode tabs) Tab reaches the chosen one; the arrow keys
    // move between them.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
        button && button->group() && button->group()->exclusive() && !button->isChecked())
        return false;
    // A widget with a focus proxy is skipped because focus goes to the proxy, which is checked on
    // its own; policies without the Tab bit, such as click-only focus, are not Tab stops.
    return window->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) != 0 && !widget->focusProxy();
}

// What a screen reader says for the widget: its accessible name, else a button's text.
QString spokenName(QWidget *widget)
{
    // Trimmed so a name of only spaces counts as no name and the button text is used instead.
    if (const QString name = accessibleName(widget); !name.trimmed().isEmpty())
        return name;
    if (const auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    // Neither an accessible name nor a button: the empty result fails the check in
    // tabReachesEveryControlInOrder.
    return {};
}

// Builds the failure message text, each widget as "objectName(ClassName)" joined by commas, in the
// order given.
QString describe(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets)
        names.append(widget->objectName() + u'('
            + QString::fromLatin1(widget->metaObject()->className()) + u')');
    return names.join(u", ");
}

// Object names of the mode tabs in the order of allPanelModes, which arrowsMoveBetweenTheTabs
// takes to be the order the Right key walks.
QStringList modeTabs()
{
    QStringList names;
    for (const PanelMode mode : allPanelModes)
        names.append(u"mode."_s + identifier(mode));
    return names;
}

} // namespace

// Every test gets a fresh service, auth and store from init and builds its own panel with show,
// after installing a mock clock; cleanup hides windows before the stores are released.
class TestPanelKeyboard final : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run in initTestCase and reset before each test.
    FakeReminderService m_service;
    // Made in init from the service and released in cleanup; the panels take it by reference, so
    // it must outlive every shown panel.
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<ReminderStore> m_store;

    // Seeds the service with two to-do reminders due 05-07 and 05-09, a membership and a check-in
    // record, so the panel has content once its first refresh finishes.
    void serveReminders()
    {
        m_service.data.insert(u"reminders"_s,
            page({reminderJson(u"t"_s, u"2026-05-07"_s, u"todo"_s, u"周会"_s),
                reminderJson(u"s"_s, u"2026-05-09"_s, u"todo"_s, u"取快递"_s)}));
        m_service.data.insert(u"membership"_s,
            QJsonObject {
                {u"growth"_s, QJsonObject {{u"level_name"_s, u"Lv3"_s}, {u"quota"_s, 30}}}});
        m_service.data.insert(u"checkinInfo"_s,
            QJsonObject {
                {u"points"_s, 40}, {u"streak"_s, 2}, {u"today_min"_s, 5}, {u"today_max"_s, 20}});
    }

    // Shown, active, with its first refresh done.
    [[nodiscard]] std::unique_ptr<ShownPanel> show(bool compact)
    {
        // On the heap so the pointer the opener captures stays valid however the returned
        // unique_ptr is moved.
        auto shown = std::make_unique<ShownPanel>();
        ShownPanel *target = shown.get();
        const auto opener = [target](WindowId id) { target->opened.append(id); };
        if (compact) {
            shown->popover = std::make_unique<Popover>();
            // The factory captures this by reference to reach the auth and store, and the opener
            // by value.
            shown->popover->setContent([&, opener] {
                auto panel = std::make_unique<PanelView>(*m_auth, *m_store, layout(true));
                panel->setWindowOpener(opener);
                return panel;
            });
            // The spy is made before showAt so the loading changes the show causes are counted;
            // two changes with loading false mean a refresh started and finished.
            QSignalSpy loading(m_store.get(), &ReminderStore::loadingChanged);
            shown->popover->showAt(QRect(200, 10, 20, 20));
            // qFatal instead of QVERIFY because this helper returns a value and QVERIFY can only
            // return from a void function.
            if (!waitUntil([&] { return loading.count() >= 2 && !m_store->loading(); }))
                qFatal("the first refresh did not finish");
            // Handles events the finished refresh queued, so the controls are in place before any
            // key is sent.
            runPendingEvents();
        } else {
            shown->alone = shownPanel(*m_auth, *m_store, layout(false), opener);
            // Key clicks go to the active window, so the main-window panel is activated here like
            // the popup above.
            shown->alone->activateWindow();
        }
        // Both cases wait for activation; without it the key clicks would reach no focused widget.
        if (!QTest::qWaitForWindowActive(shown->window()))
            qFatal("the panel's window did not become active");
        return shown;
    }

    // Tab from the first control until the keyboard comes back to it.
    static QList<QWidget *> walk(QWidget *window)
    {
        QWidget *first = nullptr;
        // Finds the first Tab stop by following the window's focus chain from the window itself,
        // the same chain Tab moves along.
        for (QWidget *next = window->nextInFocusChain(); next != window;
             next = next->nextInFocusChain()) {
            if (takesTab(next, window)) {
                first = next;
                break;
            }
        }
        if (!first)
            return {};
        // TabFocusReason so the start looks to the widgets like an arrival by Tab.
        first->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visited;
        // Records the focused widget before each Tab; the loop ends when focus is lost or lands on
        // a widget already recorded, so after a full round the start is listed once and holds
        // focus again.
        for (int step = 0; step < walkLimit; ++step) {
            QWidget *focus = QApplication::focusWidget();
            if (!focus || visited.contains(focus))
                break;
            visited.append(focus);
            // Sent to the window handle so the key passes through Qt's normal event path and focus
            // handling.
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        }
        return visited;
    }

private Q_SLOTS:
    // A failure here skips every test, since none can run without the service.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // Drops whatever the previous test left in the service before seeding it again.
        m_service.reset();
        serveReminders();
        m_auth = m_service.makeAuth();
        m_store = m_service.makeStore();
    }

    void cleanup()
    {
        // Hides every top-level widget still shown so nothing carries focus or activation into the
        // next test; the stores go after that, the reverse of how init made them.
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
        m_store.reset();
        m_auth.reset();
    }

    void tabReachesEveryControlInOrder_data()
    {
        QTest::addColumn<bool>("compact");
        // Controls the walk must meet, in this order (others may come between).
        QTest::addColumn<QStringList>("inOrder");

        // The popup's stops, top to bottom: the quick-add row, then the footer buttons.
        QTest::newRow("tray popup")
            << true
            << QStringList {u"quickAdd.field"_s, u"quickAdd.submit"_s, u"quickAdd.compose"_s,
                   u"quickAdd.dukaStore"_s, u"footer.new"_s, u"footer.refresh"_s,
                   u"footer.mainWindow"_s, u"footer.miniprogram"_s, u"footer.checkin"_s,
                   u"footer.settings"_s};
        // The main window starts at a mode tab; the only mode tab that takes Tab is the checked
        // one of its exclusive group.
        QTest::newRow("main window")
            << false
            << QStringList {u"mode.calendar"_s, u"footer.new"_s, u"footer.refresh"_s,
                   u"footer.miniprogram"_s, u"footer.checkin"_s, u"footer.settings"_s};
    }

    void tabReachesEveryControlInOrder()
    {
        QFETCH(bool, compact);
        QFETCH(QStringList, inOrder);
        const auto clock = MockClock::install(now());
        const auto shown = show(compact);
        QWidget *window = shown->window();

        const QList<QWidget *> visited = walk(window);
        // Strictly more stops than listed names, as other controls are expected between them.
        QVERIFY2(visited.size() > inOrder.size(), qPrintable(describe(visited)));
        // Round and back to the start, never leaving the window.
        QVERIFY2(visited.size() < walkLimit, qPrintable(describe(visited)));
        // After the round, focus must be back on the first stop.
        QCOMPARE(QApplication::focusWidget(), visited.constFirst());

        // Every control that takes Tab is on the way, and each says what it is.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // Any widget that should take Tab but was skipped by the walk is named in the failure
            // message.
            if (takesTab(widget, window))
                QVERIFY2(visited.contains(widget), qPrintable(widget->objectName()));
        }
        for (QWidget *widget : visited) {
            // Focus can only be seen through QApplication, so this catches a Tab that left the
            // window.
            QVERIFY2(window->isAncestorOf(widget), qPrintable(widget->objectName()));
            QVERIFY2(!spokenName(widget).isEmpty(),
                qPrintable(widget->objectName() + u' '
                    + QString::fromLatin1(widget->metaObject()->className())));
        }

        // The order of the layout: top to bottom, left to right.
        qsizetype at = -1;
        // Each listed name must be found at a larger index than the one before; for example,
        // footer.new at 5 and footer.refresh at 4 fails on footer.refresh.
        for (const QString &name : std::as_const(inOrder)) {
            const auto found = std::find_if(visited.begin(), visited.end(),
                [&](const QWidget *widget) { return widget->objectName() == name; });
            QVERIFY2(found != visited.end(), qPrintable(name + u" not in "_s + describe(visited)));
            const qsizetype index = found - visited.begin();
            QVERIFY2(index > at, qPrintable(name + u" out of order in "_s + describe(visited)));
            at = index;
        }
    }

    void spaceAndReturnPress_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<WindowId>>("opened");

        const QList<WindowId> newReminder {WindowId::newReminder};
        const QList<WindowId> dukaStore {WindowId::dukaStore};
        // One row per key and control, six in all, named like "compose, Return".
        for (const int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
            const char *keyName = key == Qt::Key_Space ? "Space" : "Return";
            QTest::addRow("footer's new, %s", keyName)
                << false << u"footer.new"_s << key << newReminder;
            QTest::addRow("compose, %s", keyName)
                << true << u"quickAdd.compose"_s << key << newReminder;
            QTest::addRow("Duka Store, %s", keyName)
                << true << u"quickAdd.dukaStore"_s << key << dukaStore;
        }
    }

    // Each row expects exactly the one WindowId it lists, once, after a single key press.
    void spaceAndReturnPress()
    {
        QFETCH(bool, compact);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QList<WindowId>, opened);
        const auto clock = MockClock::install(now());
        const auto shown = show(compact);
        auto *button = child(*shown->window(), control);
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        // Confirms focus really moved, so a failure below is about the key and not about focus.
        QCOMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key(key));
        QCOMPARE(shown->opened, opened);
    }

    void returnOrSpaceChoosesATab_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        // Enter is the keypad key, distinct from Return.
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void returnOrSpaceChoosesATab()
    {
        QFETCH(int, key);
        const auto clock = MockClock::install(now());
        const auto shown = show(false);
        PanelView *panel = shown->panel();
        // Goes through three modes in turn, each press on a different tab, so every press must
        // change the mode to the tab's own.
        for (const PanelMode mode : {PanelMode::all, PanelMode::done, PanelMode::calendar}) {
            auto *tab = child(*panel, u"mode."_s + identifier(mode));
            QVERIFY(tab);
            tab->setFocus(Qt::TabFocusReason);
            QTest::keyClick(shown->window()->windowHandle(), Qt::Key(key));
            QCOMPARE(panel->mode(), mode);
        }
    }

    // Relies on allPanelModes having at least two entries: the Left check reads the one before
    // last.
    void arrowsMoveBetweenTheTabs()
    {
        const auto clock = MockClock::install(now());
        const auto shown = show(false);
        const QStringList tabs = modeTabs();
        auto *first = child(*shown->panel(), tabs.constFirst());
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 1; i < tabs.size(); ++i) {
            // Arrow keys move focus along the exclusive group, not Tab, so each Right must land on
            // the next mode's tab.
            QTest::keyClick(shown->window()->windowHandle(), Qt::Key_Right);
            QCOMPARE(QApplication::focusWidget()->objectName(), tabs.at(i));
        }
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget()->objectName(), tabs.at(tabs.size() - 2));
    }

    // The popup's field holds focus as soon as it is shown; Return there must submit the text
    // rather than press a button.
    void returnInTheFieldStillAdds()
    {
        const auto clock = MockClock::install(now());
        const auto shown = show(true);
        auto *field = child<QLineEdit>(*shown->window(), u"quickAdd.field"_s);
        QVERIFY(field);
        QCOMPARE(QApplication::focusWidget(), field);
        type(field, u"买牛奶"_s);
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key_Return);
        // The cleared field is the sign the entry went in; an empty opened list shows no button
        // took the Return.
        QVERIFY(field->text().isEmpty());
        QVERIFY(shown->opened.isEmpty());
    }

    void escapeClosesThePopup_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("in the field") << u"quickAdd.field"_s;
        QTest::newRow("on a footer button") << u"footer.settings"_s;
        // The list row covers focus inside the reminders list, not only in the input and buttons.
        QTest::newRow("in the list") << u"compactList"_s;
    }

    void escapeClosesThePopup()
    {
        QFETCH(QString, control);
        const auto clock = MockClock::install(now());
        const auto shown = show(true);
        auto *focus = child(*shown->window(), control);
        QVERIFY(focus);
        focus->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), focus);
        QTest::keyClick(shown->window()->windowHandle(), Qt::Key_Escape);
        // Escape from any of the three places must hide the popup.
        QVERIFY(!shown->popover->isVisible());
    }
};

// A full QApplication, since these tests show widgets and send keys.
QTEST_MAIN(TestPanelKeyboard)
#include "tst_panelkeyboard.moc"

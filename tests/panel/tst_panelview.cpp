// The main panel under the offscreen platform, with real stores against a loopback service:
// what it shows for each login state, the first load and its failure, the compact body with the
// quick add, the four tabs of the full body with their empty lines, the search field, the footer
// with the check-in button, and signing out from the settings.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AccountGate.h"
#include "account/AuthStore.h"
#include "account/LoginView.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/PanelView.h"
#include "panel/ReminderDetail.h"
#include "panel/RowActions.h"
#include "store/ReminderStore.h"
#include "ui/Spinner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using State = AuthStore::LoginState;

// The object name of the body's current page, such as "loading", "error", "compactBody" or
// "fullBody", or an empty string when there is no body or no page, so tests can name what the body
// shows.
QString bodyPage(const PanelView &panel)
{
    const auto *body = child<QStackedWidget>(panel, QStringLiteral("panel.body"));
    return body && body->currentWidget() ? body->currentWidget()->objectName() : QString();
}

// The list the panel shows: the popup's, or the chosen tab's.
PanelListView *shownList(const QWidget &panel)
{
    // Returns the first visible list; the tests rely on only one list being visible at a time.
    for (PanelListView *list : panel.findChildren<PanelListView *>()) {
        if (list->isVisible())
            return list;
    }
    return nullptr;
}

// A text of every row of `kind`, top to bottom.
QStringList rowTexts(const PanelListView *list, RowKind kind, int role = Qt::DisplayRole)
{
    // Reads the text of the given role for each row whose kind matches, through rowAt rather than
    // the view, so the check does not depend on painting.
    QStringList result;
    const PanelListModel *model = list->panelModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->rowAt(row).kind == kind)
            result.append(model->index(row).data(role).toString());
    }
    return result;
}

// The section cards, top to bottom, as "section." + the group's id.
QStringList sections(const PanelListView *list)
{
    // The holidays card is left out, so expected lists name only reminder groups;
    // compactBodyShowsWhatIsNear checks that card by itself.
    QStringList names;
    for (const QString &id : rowTexts(list, RowKind::section, PanelListModel::IdRole)) {
        if (id != u"holidays")
            names.append(QStringLiteral("section.") + id);
    }
    return names;
}

// The texts of the entries of a list as its rows write them, other than the cards' headers, the
// reminders' date lines, the completed reminders' days and the empty line.
QStringList entryTexts(const PanelListView *list)
{
    // Every row that is not a card header or an empty line adds its display text, plus the extras
    // of its kind: a log adds its detail and, through the fallthrough, its badge; a reminder adds
    // its badge; a holiday adds its detail. For the logs tab this gives the title, the subtitle
    // line and then the failure line.
    QStringList result;
    const PanelListModel *model = list->panelModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        QStringList texts {index.data().toString()};
        switch (model->rowAt(row).kind) {
        case RowKind::section:
        case RowKind::emptyLine:
        case RowKind::emptyState:
            continue;
        case RowKind::log:
            texts.append(index.data(PanelListModel::DetailRole).toString());
            [[fallthrough]];
        case RowKind::reminder:
            texts.append(index.data(PanelListModel::BadgeRole).toString());
            break;
        case RowKind::holiday:
            texts.append(index.data(PanelListModel::DetailRole).toString());
            break;
        case RowKind::dayHeader:
        case RowKind::done:
            break;
        }
        // Empty extras are dropped, so a row without a badge or detail adds just its title.
        texts.removeAll(QString());
        result.append(texts);
    }
    return result;
}

} // namespace

// Drives real PanelView, AuthStore and ReminderStore objects against the loopback service, and
// reads the outcome through widgets, model rows, accessibility interfaces and the service's
// recorded requests.
class TestPanelView final : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run and reset before each test, so data and overrides set by one
    // test do not reach the next.
    FakeReminderService m_service;
    // Filled by the window callback given to every panel this class shows; cleared in init.
    QStringList m_opened; // windows the panel asked for

    // A shown panel whose first refresh has finished.
    std::unique_ptr<PanelView> shownPanel(AuthStore &auth, ReminderStore &store, bool compact)
    {
        // Passes a callback that records each requested window by its key, which
        // buttonsOpenWindows compares against.
        return tokala::test::shownPanel(
            auth, store, layout(compact), [this](WindowId id) { m_opened.append(windowKey(id)); });
    }

    // Relative to the mocked today of 05-07 (as the date lines show): one reminder is overdue
    // (05-06), one is due today, one is within three days (05-09) and one is beyond (05-20). Of
    // the holidays, 05-08 and 05-10 fall within three days and 05-05 is already past.
    void serveReminders()
    {
        m_service.data.insert(u"reminders"_s,
            page({
                reminderJson(u"o"_s, u"2026-05-06"_s, u"todo"_s, u"昨天的账单"_s),
                reminderJson(u"t"_s, u"2026-05-07"_s, u"weekly"_s, u"周会"_s),
                reminderJson(u"s"_s, u"2026-05-09"_s, u"todo"_s, u"取快递"_s),
                reminderJson(u"f"_s, u"2026-05-20"_s, u"countdown"_s, u"考试"_s),
            }));
        m_service.data.insert(u"completed"_s,
            page({reminderJson(u"c1"_s, u"2026-05-01"_s, u"todo"_s, u"买菜"_s),
                reminderJson(u"c2"_s, u"2026-05-02"_s, u"todo"_s, u"交电费"_s)}));
        m_service.data.insert(
            u"stats"_s, QJsonObject {{u"total"_s, 6}, {u"active"_s, 4}, {u"completed"_s, 2}});
        m_service.data.insert(u"logs"_s,
            QJsonObject {{u"list"_s,
                QJsonArray {QJsonObject {{u"_id"_s, u"l1"_s}, {u"reminder_title"_s, u"周会"_s},
                    {u"channels"_s, QJsonArray {u"wechat"_s, u"email"_s}},
                    {u"results"_s, QJsonObject {{u"wechat"_s, true}, {u"email"_s, false}}},
                    {u"sent_at"_s, u"2026-05-06T01:00:00Z"_s}}}}});
        m_service.data.insert(u"holidays"_s,
            QJsonObject {{u"list"_s,
                QJsonArray {
                    QJsonObject {{u"date"_s, u"2026-05-08"_s}, {u"name"_s, u"护士节前夜"_s},
                        {u"type"_s, u"holiday"_s}},
                    QJsonObject {{u"date"_s, u"2026-05-05"_s}, {u"name"_s, u"立夏"_s},
                        {u"type"_s, u"term"_s}},
                    QJsonObject {{u"date"_s, u"2026-05-10"_s}, {u"name"_s, u"母亲节"_s},
                        {u"type"_s, u"festival"_s}},
                }}});
        m_service.data.insert(u"membership"_s,
            QJsonObject {
                {u"growth"_s, QJsonObject {{u"level_name"_s, u"Lv3"_s}, {u"quota"_s, 30}}}});
    }

private Q_SLOTS:
    // The service must be listening before any test builds stores against it.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_opened.clear();
    }

    // ---- login state, loading, failure
    // -----------------------------------------------------------

    void loginStateDecidesWhatShows_data()
    {
        // bootstrapped false keeps the login in its checking state even with a stored sign-in.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("bootstrapped");
        QTest::addColumn<QString>("shown");

        QTest::newRow("checking") << true << false << u"checking"_s;
        QTest::newRow("signed out") << false << true << u"loginView"_s;
        QTest::newRow("signed in") << true << true << u"panel.content"_s;
    }

    void loginStateDecidesWhatShows()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, bootstrapped);
        QFETCH(QString, shown);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth(signedIn, bootstrapped);
        const auto store = m_service.makeStore();
        PanelView panel(*auth, *store, layout(false));
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
        panel.show();
        runPendingEvents(); // the refresh starts once the showing is over

        const QWidget *current = panel.gate()->currentWidget();
        // Only the signed-out row shows the login screen as the gate's current page.
        QCOMPARE(current == panel.gate()->loginView(), shown == u"loginView");
        // A start that never signs out never builds the login screen.
        QCOMPARE(panel.gate()->loginView() != nullptr, shown == u"loginView");
        QCOMPARE(current->objectName() == u"panel.content", shown == u"panel.content");
        if (shown == u"checking") {
            const auto *spinner = current->findChild<Spinner *>();
            QVERIFY(spinner && spinner->isVisible());
        }
        // Only the signed-in content refreshes the store; a refresh is loading from its start.
        const bool refreshes = shown == u"panel.content";
        // The spy is non-empty exactly when a refresh started, which only the signed-in content
        // does.
        QCOMPARE(!loading.isEmpty(), refreshes);
        if (refreshes)
            QVERIFY(
                waitUntil([&] { return m_service.opSet() == FakeReminderService::fullRefresh; }));
        else
            QVERIFY(!m_service.ops().contains(u"reminders"_s));
    }

    void appearingRefreshesFully_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("window") << false;
        QTest::newRow("popup") << true;
    }

    // Each show, in either layout, asks the service for everything again.
    void appearingRefreshesFully()
    {
        QFETCH(bool, compact);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        QCOMPARE(m_service.opSet(), FakeReminderService::fullRefresh);

        // Opening the popup or the window again refreshes again.
        panel->hide();
        // Requests are cleared before showing again, so opSet reflects only the second opening.
        m_service.clearRequests();
        panel->show();
        QVERIFY(waitUntil([&] { return m_service.opSet() == FakeReminderService::fullRefresh; }));
    }

    void sizeFollowsTheLayout()
    {
        // A signed-out auth is enough: the sizes are fixed at construction, with nothing loaded.
        const auto auth = m_service.makeAuth(false);
        const auto store = m_service.makeStore();
        const PanelView full(*auth, *store, layout(false));
        QCOMPARE(full.minimumSize(), QSize(336, 596));
        QCOMPARE(full.maximumSize(), QSize(336, 596));
        const PanelView compact(*auth, *store, layout(true));
        QCOMPARE(compact.minimumWidth(), 340);
        QCOMPARE(compact.maximumWidth(), 340);
        QCOMPARE(compact.maximumHeight(), QWIDGETSIZE_MAX); // the content decides
        // The compact layout from the helper is also a popover layout.
        QVERIFY(compact.panelLayout().inPopover);
    }

    void goingAwayDuringTheFirstLoad()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Held in a unique_ptr so the request hook can destroy the panel mid-load.
        auto panel = std::make_unique<PanelView>(*auth, *store, layout(true));
        // Gone while the service is being asked for the reminders.
        m_service.onRequest = [&](const QString &op) {
            if (op == u"reminders") {
                QVERIFY(store->loading());
                // Destroys the panel from inside the service's request, while the store's load is
                // still under way.
                panel.reset();
            }
        };
        panel->show();
        QVERIFY(waitUntil([&] { return !panel; }));

        // The refresh belongs to the store and completes there; nothing touches the panel.
        QVERIFY(waitUntil([&] { return !store->loading(); }));
        // The store still ends up with all four reminders, though no panel is left to show them.
        QCOMPARE(store->items().size(), 4);
        // The hook captures locals of this test while the service lives on, so it must be cleared
        // before they go.
        m_service.onRequest = nullptr;
    }

    void spinnerWhileTheFirstLoadRuns()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        PanelView panel(*auth, *store, layout(false));
        // What shows while the service is being asked for the reminders.
        QStringList shownWhileAsked;
        // Records which body page is current each time the reminders are asked for.
        m_service.onRequest = [&](const QString &op) {
            if (op == u"reminders") {
                QVERIFY(store->loading());
                shownWhileAsked.append(bodyPage(panel));
            }
        };
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
        panel.show();
        // Two loading changes are the start and the end of the first refresh.
        QVERIFY(waitUntil([&] { return loading.count() >= 2 && !store->loading(); }));
        QCOMPARE(shownWhileAsked, QStringList {u"loading"_s});
        QCOMPARE(bodyPage(panel), QStringLiteral("fullBody"));

        // A later refresh of a store that holds reminders keeps the list on screen.
        child<QAbstractButton>(panel, QStringLiteral("footer.refresh"))->click();
        // The click starts the refresh at once, so the store is loading when the click returns.
        QVERIFY(store->loading());
        QCOMPARE(bodyPage(panel), QStringLiteral("fullBody"));
        QVERIFY(waitUntil([&] { return !store->loading(); }));
        QCOMPARE(shownWhileAsked, (QStringList {u"loading"_s, u"fullBody"_s}));
        m_service.onRequest = nullptr;
    }

    // While the stored login is read the window shows a spinner, and showing it does not measure
    // or lay out the signed-in content behind it: that waits until the content shows.
    void theSpinnerShowsWithoutTheContentsCost()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        // Signed in but not bootstrapped, so the state stays checking until bootstrap() is called.
        const auto auth = m_service.makeAuth(true, false);
        const auto store = m_service.makeStore();
        PanelView panel(*auth, *store, layout(false));
        panel.show();
        QCOMPARE(auth->state(), AuthStore::LoginState::checking);
        // Never given a place: nothing behind the spinner was laid out.
        const auto *body = child<QWidget>(panel, QStringLiteral("fullBody"));
        // A layout that has never been given a place has an invalid geometry.
        QVERIFY(!body->layout()->geometry().isValid());
        const auto *calendar = child<QWidget>(panel, QStringLiteral("calendar"));
        QVERIFY(!calendar->layout()->geometry().isValid());

        // Ends the checking state, which swaps the spinner for the content and starts the first
        // refresh.
        auth->bootstrap();
        QVERIFY(waitUntil([&] { return bodyPage(panel) == u"fullBody" && !store->loading(); }));
        QVERIFY(calendar->isVisible());
        // Laid out once the layout's request comes round.
        QVERIFY(waitUntil([&] { return calendar->layout()->geometry().isValid(); }));
    }

    // The signed-in window is drawn without Qt style sheets: a widget under one costs several
    // kilobytes of rule caches and pulls the whole style-sheet machinery into the start.
    void theWindowDrawsWithoutStyleSheets()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        QVERIFY(waitUntil([&] { return bodyPage(*panel) == u"fullBody"; }));
        QVERIFY(qApp->styleSheet().isEmpty());
        const QList<QWidget *> widgets = panel->findChildren<QWidget *>();
        // More than fifty widgets makes sure the loop below checks the built content and not an
        // almost empty panel.
        QVERIFY(widgets.size() > 50);
        for (const QWidget *widget : widgets) {
            const QString name = QString::fromLatin1(widget->metaObject()->className()) + u' '
                + widget->objectName();
            QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(name));
            // A style sheet anywhere above a widget swaps its style for QStyleSheetStyle, so the
            // class name is checked as well as the widget's own sheet.
            QVERIFY2(qstrcmp(widget->style()->metaObject()->className(), "QStyleSheetStyle") != 0,
                qPrintable(name));
        }
    }

    // What the store went through while the panel was hidden shows the moment it opens again.
    void aHiddenPanelCatchesUpWhenShown()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Compact, so the body that succeeds is named compactBody.
        PanelView panel(*auth, *store, layout(true));
        panel.show();
        QVERIFY(waitUntil([&] { return bodyPage(panel) == u"compactBody" && !store->loading(); }));
        panel.hide();

        // HTTP 200 with an error code in the body: the store treats it as a failed load.
        m_service.overrides.insert(u"reminders"_s, {200, R"({"code":500,"msg":"数据库忙"})"});
        // The load runs to its end while the panel is hidden.
        awaitTask(store->load(*auth, true));
        QVERIFY(store->errorText().has_value());
        panel.show();
        // Compared at once, not waited for: the error page is in place as soon as the panel shows.
        QCOMPARE(bodyPage(panel), QStringLiteral("error"));
        m_service.overrides.clear();
        // Showing also starts a refresh, which now succeeds and brings the list back.
        QVERIFY(waitUntil([&] { return bodyPage(panel) == u"compactBody" && !store->loading(); }));
    }

    void failedLoadOffersARetry()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        // Set before the panel is built, so the very first load fails.
        m_service.overrides.insert(u"reminders"_s, {200, R"({"code":500,"msg":"数据库忙"})"});
        PanelView panel(*auth, *store, layout(true));
        panel.show();
        QVERIFY(waitUntil([&] { return bodyPage(panel) == u"error"; }));
        QCOMPARE(child<QLabel>(panel, QStringLiteral("error.title"))->text(),
            QStringLiteral("加载失败"));
        QCOMPARE(
            child<QLabel>(panel, QStringLiteral("error.text"))->text(), QStringLiteral("数据库忙"));
        auto *retry = child<QAbstractButton>(panel, QStringLiteral("error.retry"));
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        QVERIFY(retry->isVisible());

        m_service.overrides.clear();
        m_service.clearRequests();
        retry->click();
        QVERIFY(waitUntil([&] { return bodyPage(panel) == u"compactBody"; }));
        // The retry asks for the same full set as the first load.
        QCOMPARE(m_service.opSet(), FakeReminderService::fullRefresh);
    }

    // ---- compact body
    // ----------------------------------------------------------------------------

    void compactBodyShowsWhatIsNear()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);

        const PanelListView *list = shownList(*panel);
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("compactList"));
        // The reminder on 05-20 is beyond the three days and gets no card; each card sits in date
        // order.
        QCOMPARE(sections(list),
            (QStringList {u"section.overdue"_s, u"section.today"_s, u"section.soon"_s}));
        QCOMPARE(rowTexts(list, RowKind::section),
            (QStringList {u"已逾期"_s, u"今天"_s, u"未来 3 天"_s, u"节日 · 节气"_s}));
        // A card's detail is the number of its rows: one reminder each, and two holidays.
        QCOMPARE(rowTexts(list, RowKind::section, PanelListModel::DetailRole),
            (QStringList {u"1"_s, u"1"_s, u"1"_s, u"2"_s}));
        QCOMPARE(rowTexts(list, RowKind::reminder),
            (QStringList {u"昨天的账单"_s, u"周会"_s, u"取快递"_s}));
        QCOMPARE(rowTexts(list, RowKind::reminder, PanelListModel::DetailRole),
            (QStringList {u"05-06  09:00"_s, u"今天  09:00"_s, u"05-09  09:00"_s}));

        // Holidays from today to three days ahead, by date, on the last card.
        QCOMPARE(rowTexts(list, RowKind::section, PanelListModel::IdRole).last(),
            QStringLiteral("holidays"));
        QCOMPARE(rowTexts(list, RowKind::holiday), (QStringList {u"护士节前夜"_s, u"母亲节"_s}));
        // The 05-05 holiday is already past and is left out; 05-08 reads as tomorrow, 05-10 as a
        // short date.
        QCOMPARE(rowTexts(list, RowKind::holiday, PanelListModel::DetailRole),
            (QStringList {u"明天"_s, u"05-10"_s}));
        // The symbol follows the holiday's type: a holiday and a festival get different symbols.
        QCOMPARE(rowTexts(list, RowKind::holiday, PanelListModel::SymbolRole),
            (QStringList {u"party.popper.fill"_s, u"leaf.fill"_s}));
        QCOMPARE(
            list->panelModel()->rowAt(list->panelModel()->rowCount() - 1).kind, RowKind::holiday);

        QVERIFY(rowTexts(list, RowKind::emptyState).isEmpty());
        // The list is as tall as its rows (up to 400 px), and none of them is a widget.
        QVERIFY(list->contentHeight() > 0 && list->contentHeight() < 400);
        QCOMPARE(list->sizeHint().height(), list->contentHeight());
        // Given what it asks for (as the popup does), the list is as tall as its rows.
        panel->resize(panel->sizeHint());
        runPendingEvents(); // the layout follows on the next turn
        QCOMPARE(list->height(), list->contentHeight());
        // Rows are painted by the view, not built from child widgets.
        QVERIFY(list->viewport()->findChildren<QWidget *>().isEmpty());
        QCOMPARE(child<QAbstractButton>(*panel, QStringLiteral("header.level"))->text(),
            QStringLiteral("Lv3"));
        QCOMPARE(child<QLineEdit>(*panel, QStringLiteral("quickAdd.field"))->placeholderText(),
            QStringLiteral("添加今天的提醒"));
        QCOMPARE(child<QAbstractButton>(*panel, QStringLiteral("quickAdd.compose"))->text(),
            QStringLiteral("选类型和时间"));
        QCOMPARE(child<QAbstractButton>(*panel, QStringLiteral("quickAdd.dukaStore"))->text(),
            QStringLiteral("Duka Store：挑个场景，填两项就能用"));
    }

    // The empty state shows only when nothing at all would be listed. A reminder beyond the three
    // days gets no card yet still keeps the empty state away, as does a holiday today; a completed
    // reminder counts as nothing.
    void compactEmptyState_data()
    {
        QTest::addColumn<QJsonArray>("reminders");
        QTest::addColumn<QJsonArray>("holidays");
        QTest::addColumn<bool>("empty");

        QTest::newRow("nothing at all") << QJsonArray {} << QJsonArray {} << true;
        QTest::newRow("only something far off")
            << QJsonArray {reminderJson(u"f"_s, u"2026-06-01"_s)} << QJsonArray {} << false;
        QTest::newRow("only a holiday") << QJsonArray {}
                                        << QJsonArray {QJsonObject {{u"date"_s, u"2026-05-07"_s},
                                               {u"name"_s, u"立夏"_s}, {u"type"_s, u"term"_s}}}
                                        << false;
        QTest::newRow("only one done") << QJsonArray {QJsonObject {
            {u"_id"_s, u"d"_s}, {u"status"_s, u"completed"_s}, {u"next_date"_s, u"2026-05-07"_s}}}
                                       << QJsonArray {} << true;
    }

    void compactEmptyState()
    {
        QFETCH(QJsonArray, reminders);
        QFETCH(QJsonArray, holidays);
        QFETCH(bool, empty);
        const auto clock = MockClock::install(now());
        m_service.data.insert(u"reminders"_s, page(reminders));
        m_service.data.insert(u"holidays"_s, QJsonObject {{u"list"_s, holidays}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);

        const PanelListView *list = shownList(*panel);
        QVERIFY(list);
        // No row of this table gives a reminder card; the holiday card is not counted by
        // sections().
        QVERIFY(sections(list).isEmpty());
        const QStringList state = rowTexts(list, RowKind::emptyState);
        QCOMPARE(state.size(), empty ? 1 : 0);
        if (empty) {
            QCOMPARE(state, QStringList {u"没有待办"_s});
            QCOMPARE(rowTexts(list, RowKind::emptyState, PanelListModel::DetailRole),
                QStringList {u"享受清净，或者在上面添一条"_s});
            QCOMPARE(rowTexts(list, RowKind::emptyState, PanelListModel::SymbolRole),
                QStringList {u"checkmark.circle"_s});
            // When shown, the empty state is the list's only row.
            QCOMPARE(list->panelModel()->rowCount(), 1);
        }
    }

    void quickAddClearsAtOnce_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("return key") << false;
        QTest::newRow("button") << true;
    }

    void quickAddClearsAtOnce()
    {
        QFETCH(bool, byButton);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        // Requests from the first load are cleared, so the counts below come from the add alone.
        m_service.clearRequests();

        auto *field = child<QLineEdit>(*panel, QStringLiteral("quickAdd.field"));
        QStringList fieldWhileAsked;
        // Records the field's text at the moment the create request reaches the service.
        m_service.onRequest = [&](const QString &op) {
            if (op == u"create")
                fieldWhileAsked.append(field->text());
        };
        type(field, QStringLiteral("买牛奶"));
        if (byButton)
            child<QAbstractButton>(*panel, QStringLiteral("quickAdd.submit"))->click();
        else
            QTest::keyClick(field, Qt::Key_Return);

        QCOMPARE(field->text(), QString()); // before the service has even been asked
        QVERIFY(waitUntil([&] { return m_service.count(u"create"_s) == 1; }));
        // The one create request saw the field already empty.
        QCOMPARE(fieldWhileAsked, QStringList {QString()});
        const QJsonObject data = m_service.bodyOf(u"create"_s).value(u"data"_s).toObject();
        QCOMPARE(data.value(u"title"_s).toString(), QStringLiteral("买牛奶"));
        QCOMPARE(data.value(u"type"_s).toString(), QStringLiteral("todo"));
        QCOMPARE(data.value(u"config"_s).toObject().value(u"date"_s).toString(),
            QStringLiteral("2026-05-07"));
        // The store refreshes after the answer.
        QVERIFY(waitUntil([&] { return m_service.count(u"reminders"_s) == 1; }));
        m_service.onRequest = nullptr;
    }

    void blankQuickAddSendsNothing()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        m_service.clearRequests();
        auto *field = child<QLineEdit>(*panel, QStringLiteral("quickAdd.field"));
        // Spaces only: nothing to add.
        type(field, QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        // The field keeps the spaces, which shows no add was started.
        QCOMPARE(field->text(), QStringLiteral("   ")); // an add clears the field at once
        runPendingEvents();

        // Whatever the card had sent would reach the service before a refresh asked for after.
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        QVERIFY(waitUntil([&] {
            return m_service.opSet() == FakeReminderService::fullRefresh && !store->loading();
        }));
        // An exact match: a create sent by the card would have shown up as an extra op here.
        QCOMPARE(m_service.opSet(), FakeReminderService::fullRefresh);
        QCOMPARE(field->text(), QStringLiteral("   "));
    }

    void buttonsOpenWindows_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");

        // Each row: the layout, the button to click and the key of the one window it must ask for.
        QTest::newRow("quick add: kinds and times")
            << true << u"quickAdd.compose"_s << u"newReminder"_s;
        QTest::newRow("quick add: Duka Store") << true << u"quickAdd.dukaStore"_s << u"dukaStore"_s;
        QTest::newRow("footer, popup") << true << u"footer.new"_s << u"newReminder"_s;
        QTest::newRow("footer, window") << false << u"footer.new"_s << u"newReminder"_s;
    }

    void buttonsOpenWindows()
    {
        QFETCH(bool, compact);
        QFETCH(QString, button);
        QFETCH(QString, window);
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        child<QAbstractButton>(*panel, button)->click();
        // Exactly one window asked for, and the right one.
        QCOMPARE(m_opened, QStringList {window});
    }

    // ---- footer
    // ----------------------------------------------------------------------------------

    void footerControls()
    {
        const auto clock = MockClock::install(now());
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);

        // No check-in data is put in the service here, and the tooltip shows a 0~0 range.
        const QList<std::pair<QString, QString>> expected {
            {u"footer.new"_s, u"新建提醒"_s},
            {u"footer.refresh"_s, u"刷新"_s},
            {u"footer.miniprogram"_s, u"扫码打开「嘟卡提醒」小程序"_s},
            {u"footer.checkin"_s, u"签到可得 0~0 积分"_s},
            {u"footer.settings"_s, u"设置"_s},
        };
        int previousX = -1;
        for (const auto &[name, tooltip] : expected) {
            const auto *control = child<QAbstractButton>(*panel, name);
            QVERIFY2(control && control->isVisible(), qPrintable(name));
            QCOMPARE(control->toolTip(), tooltip);
            // Positions are mapped to the panel, so buttons in different parent widgets compare on
            // one axis.
            const int x = control->mapTo(panel.get(), QPoint()).x();
            QVERIFY2(x > previousX, qPrintable(name)); // left to right
            previousX = x;
        }
        QCOMPARE(child<QAbstractButton>(*panel, QStringLiteral("footer.miniprogram"))->text(),
            QStringLiteral("小程序入口 ›"));

        // The mini-program entry only toggles its flag for now.
        QVERIFY(!panel->showMPQR());
        // Each click flips the flag: on, then off again.
        child<QAbstractButton>(*panel, QStringLiteral("footer.miniprogram"))->click();
        QVERIFY(panel->showMPQR());
        child<QAbstractButton>(*panel, QStringLiteral("footer.miniprogram"))->click();
        QVERIFY(!panel->showMPQR());

        m_service.clearRequests();
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        QVERIFY(waitUntil([&] { return m_service.opSet() == FakeReminderService::fullRefresh; }));
        // All asked for; let the answers land before the store goes away.
        QVERIFY(waitUntil([&] { return !store->loading(); }));
    }

    void levelBadgeOnlyInThePopup()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto compact = shownPanel(*auth, *store, true);
        auto *badge = child<QAbstractButton>(*compact, QStringLiteral("header.level"));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->toolTip(), QStringLiteral("看等级和额度"));
        badge->click();
        // The badge toggles the growth view the same way.
        QVERIFY(compact->showGrowth());
        badge->click();
        QVERIFY(!compact->showGrowth());
        QCOMPARE(child<QLabel>(*compact, QStringLiteral("header.clock"))->text().size(), 8);

        // A full panel over the same stores, not shown: it has a clock and a date but no level
        // badge.
        const PanelView full(*auth, *store, layout(false));
        QVERIFY(!child(full, QStringLiteral("header.level")));
        QVERIFY(child(full, QStringLiteral("header.clock")));
        // The date follows the mocked clock's day.
        QCOMPARE(child<QLabel>(full, QStringLiteral("header.date"))->text(),
            QStringLiteral("2026年5月7日"));
    }

    void checkinButton_data()
    {
        // The rows: what the service answers, then the button's expected text, tooltip and enabled
        // state.
        QTest::addColumn<QJsonValue>("info"); // null: the service does not answer
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("not yet") << QJsonValue(QJsonObject {
            {u"points"_s, 40}, {u"streak"_s, 2}, {u"today_min"_s, 5}, {u"today_max"_s, 20}})
                                 << u"签到"_s << u"签到可得 5~20 积分"_s << true;
        // Checked in today: the button is disabled and no points range is needed.
        QTest::newRow("checked in") << QJsonValue(
            QJsonObject {{u"points"_s, 40}, {u"streak"_s, 3}, {u"checked_today"_s, true}})
                                    << u"3 天"_s << u"今天已签到，连续 3 天 · 40 积分"_s << false;
        QTest::newRow("unknown") << QJsonValue() << u""_s << u""_s << false;
    }

    void checkinButton()
    {
        QFETCH(QJsonValue, info);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(bool, enabled);
        const auto clock = MockClock::install(now());
        if (info.isNull())
            m_service.overrides.insert(u"checkinInfo"_s, {500, {}});
        else
            m_service.data.insert(u"checkinInfo"_s, info);
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);

        auto *button = child<QToolButton>(*panel, QStringLiteral("footer.checkin"));
        // The button shows only when the info is known.
        QCOMPARE(button->isVisible(), !info.isNull());
        if (info.isNull())
            return;
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), tooltip);
        QCOMPARE(button->isEnabled(), enabled);
        QVERIFY(!button->icon().isNull());
    }

    void checkingIn()
    {
        const auto clock = MockClock::install(now());
        m_service.data.insert(u"checkinInfo"_s,
            QJsonObject {
                {u"points"_s, 40}, {u"streak"_s, 2}, {u"today_min"_s, 5}, {u"today_max"_s, 20}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        // Swapped before the click, so the info read after checking in returns the new state.
        m_service.data.insert(u"checkinInfo"_s,
            QJsonObject {{u"points"_s, 52}, {u"streak"_s, 3}, {u"checked_today"_s, true}});
        m_service.clearRequests();

        auto *button = child<QToolButton>(*panel, QStringLiteral("footer.checkin"));
        button->click();
        // Disabled once the second answer has been applied.
        QVERIFY(waitUntil([&] { return !button->isEnabled(); }));
        // In this order: the check-in itself, then a fresh read of the info.
        QCOMPARE(m_service.ops(), (QStringList {u"checkin"_s, u"checkinInfo"_s}));
        QCOMPARE(button->text(), QStringLiteral("3 天"));
        QCOMPARE(button->toolTip(), QStringLiteral("今天已签到，连续 3 天 · 52 积分"));
    }

    void settingsSignOut()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        QVERIFY(!store->items().isEmpty());

        child<QAbstractButton>(*panel, QStringLiteral("footer.settings"))->click();
        QVERIFY(panel->showSettings());
        auto *logout = child<QAbstractButton>(*panel, QStringLiteral("settings.logout"));
        QCOMPARE(logout->text(), QStringLiteral("注销"));

        QSignalSpy states(auth.get(), &AuthStore::stateChanged);
        logout->click();
        // Objects torn down on sign-out are deleted later; flushing them now lets the checks below
        // see the state after the teardown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Signed out; the login screen that takes over starts a new attempt by itself.
        QList<State> seen;
        for (const QList<QVariant> &arguments : std::as_const(states))
            seen.append(arguments.first().value<State>());
        QVERIFY(seen.contains(State::loggedOut));
        // Not compared with loggedOut, because the login screen may already have started a new
        // attempt.
        QVERIFY(auth->state() != State::loggedIn);
        // Signing out empties the store's reminders and its check-in info.
        QVERIFY(store->items().isEmpty());
        QVERIFY(!store->checkin());
        // The settings view closes on sign-out.
        QVERIFY(!panel->showSettings());
        QVERIFY(waitUntil(
            [&] { return panel->gate()->currentWidget() == panel->gate()->loginView(); }));
    }

    // ---- full body
    // -------------------------------------------------------------------------------

    void modes_data()
    {
        // The rows: whether the service has data, the tab, a search keyword, the section cards,
        // the list's other texts, its empty line, and whether the search field shows.
        QTest::addColumn<bool>("withData");
        QTest::addColumn<PanelMode>("mode");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("sectionCards");
        QTest::addColumn<QStringList>("shown"); // texts of the list, other than the sections'
        QTest::addColumn<QString>("emptyLine");
        QTest::addColumn<bool>("search");

        const QStringList none;
        // The calendar lists today's day header and today's reminders, here only the weekly one
        // under its card.
        QTest::newRow("calendar") << true << PanelMode::calendar << u""_s
                                  << QStringList {u"section.weekly"_s}
                                  << QStringList {u"5月7日 周四 · 今天"_s, u"周会"_s} << u""_s
                                  << false;
        QTest::newRow("all") << true << PanelMode::all << u""_s
                             << QStringList {u"section.todo"_s, u"section.weekly"_s,
                                    u"section.countdown"_s}
                             << QStringList {u"昨天的账单"_s, u"取快递"_s, u"周会"_s, u"考试"_s}
                             << u""_s << true;
        QTest::newRow("done") << true << PanelMode::done << u""_s << none
                              << QStringList {u"买菜"_s, u"交电费"_s} << u""_s << true;
        // The keyword also filters the completed list: only the title containing it is left.
        QTest::newRow("done, searched") << true << PanelMode::done << u"电"_s << none
                                        << QStringList {u"交电费"_s} << u""_s << true;
        // A log row adds its subtitle and its failure line after the title.
        QTest::newRow("logs") << true << PanelMode::logs << u""_s << none
                              << QStringList {u"周会"_s, u"05-06 09:00  微信、邮件"_s,
                                     u"邮件 发送失败"_s}
                              << u""_s << false;

        // The day header stays even when the day has nothing.
        QTest::newRow("calendar, empty")
            << false << PanelMode::calendar << u""_s << none
            << QStringList {u"5月7日 周四 · 今天"_s} << u"这天没有安排"_s << false;
        QTest::newRow("all, empty")
            << false << PanelMode::all << u""_s << none << none << u"还没有提醒"_s << true;
        QTest::newRow("done, empty")
            << false << PanelMode::done << u""_s << none << none << u"还没有完成的提醒"_s << true;
        // With completed items that do not match, the empty line differs from the one for no
        // completed items at all.
        QTest::newRow("done, no match")
            << true << PanelMode::done << u"abc"_s << none << none << u"没有匹配的记录"_s << true;
        QTest::newRow("logs, empty")
            << false << PanelMode::logs << u""_s << none << none << u"还没有发送记录"_s << false;
    }

    void modes()
    {
        QFETCH(bool, withData);
        QFETCH(PanelMode, mode);
        QFETCH(QString, keyword);
        QFETCH(QStringList, sectionCards);
        QFETCH(QStringList, shown);
        QFETCH(QString, emptyLine);
        QFETCH(bool, search);
        const auto clock = MockClock::install(now());
        if (withData)
            serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        // Every panel starts on the calendar with today selected.
        QCOMPARE(panel->mode(), PanelMode::calendar);
        QCOMPARE(panel->selectedDay().text(), QStringLiteral("2026-05-07"));

        child<QAbstractButton>(*panel, QStringLiteral("mode.") + identifier(mode))->click();
        QCOMPARE(panel->mode(), mode);
        store->setKeyword(keyword);
        // Lists are rebuilt on the next turn, so pending events run before they are read.
        runPendingEvents();

        const auto *list
            = child<PanelListView>(*panel, QStringLiteral("content.") + identifier(mode));
        QVERIFY(list && list->isVisible());
        QCOMPARE(shownList(*panel), list);
        // The list is named by its tab's label.
        QCOMPARE(list->accessibleName(), rawValue(mode));
        QCOMPARE(sections(list), sectionCards);
        QCOMPARE(entryTexts(list), shown);
        QCOMPARE(rowTexts(list, RowKind::emptyLine),
            emptyLine.isEmpty() ? QStringList() : QStringList {emptyLine});
        // The search field is built when a tab with a search first shows.
        const QWidget *field = child(*panel, QStringLiteral("search"));
        QCOMPARE(field && field->isVisible(), search);
        QVERIFY(list->viewport()->findChildren<QWidget *>().isEmpty()); // no widget per row
    }

    void tabs()
    {
        // Signed out, not shown: the tab buttons exist from construction.
        const auto auth = m_service.makeAuth(false);
        const auto store = m_service.makeStore();
        const PanelView panel(*auth, *store, layout(false));
        QStringList labels;
        for (const PanelMode mode : allPanelModes)
            labels.append(
                child<QAbstractButton>(panel, QStringLiteral("mode.") + identifier(mode))->text());
        QCOMPARE(labels, (QStringList {u"日历"_s, u"全部"_s, u"已完成"_s, u"记录"_s}));
    }

    void searchField()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        panel->setMode(PanelMode::all);

        auto *field = child<QLineEdit>(*panel, QStringLiteral("search.field"));
        auto *clear = child<QAbstractButton>(*panel, QStringLiteral("search.clear"));
        auto *counter = child<QLabel>(*panel, QStringLiteral("search.counter"));
        QCOMPARE(field->placeholderText(), QStringLiteral("搜索提醒"));
        QVERIFY(!clear->isVisible());
        // Shown over total; the total goes with the stats answer, since the counter hides when
        // stats fails (see counterHiddenWhenTheRefreshFails).
        QCOMPARE(counter->text(), QStringLiteral("4/4"));
        QCOMPARE(counter->toolTip(), QStringLiteral("显示 4 条，共 4 条进行中的提醒"));

        type(field, QStringLiteral("快递"));
        // Typing sets the store's keyword at once; only the list waits for the next turn.
        QCOMPARE(store->keyword(), QStringLiteral("快递"));
        QVERIFY(clear->isVisible());
        runPendingEvents(); // the list is rebuilt on the next turn
        QCOMPARE(rowTexts(shownList(*panel), RowKind::reminder), QStringList {u"取快递"_s});
        QCOMPARE(counter->text(), QStringLiteral("1/4"));

        // The clear button empties both the store's keyword and the field, and hides itself.
        clear->click();
        QCOMPARE(store->keyword(), QString());
        QCOMPARE(field->text(), QString());
        QVERIFY(!clear->isVisible());

        // The field follows the store.
        store->setKeyword(QStringLiteral("周"));
        // A keyword set on the store shows in the field, along with its clear button.
        QCOMPARE(field->text(), QStringLiteral("周"));
        QVERIFY(clear->isVisible());
    }

    // ---- the lists
    // -------------------------------------------------------------------------------

    void anOpenDetailSurvivesRefreshesThatChangeNothing()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        panel->setMode(PanelMode::all);
        PanelListView *list = shownList(*panel);
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("s"));
        // Opens the detail of reminder "s" in the list's actions.
        list->toggleDetail(row);
        // A QPointer, so a detail that gets deleted reads as null instead of dangling.
        const QPointer<ReminderDetail> detail = list->actions()->detail();
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->item().title, QStringLiteral("取快递"));

        QSignalSpy resets(list->panelModel(), &QAbstractItemModel::modelReset);
        // Watched by its signal: a refresh over loopback can start and end between two looks.
        QSignalSpy loading(store.get(), &ReminderStore::loadingChanged);
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        QVERIFY(waitUntil([&] { return loading.count() >= 1; }));
        // The first change is true: the refresh had started.
        QVERIFY(loading.first().first().toBool());
        QVERIFY(waitUntil([&] { return !store->loading(); }));
        // Lets any deferred rebuild run before resets are counted.
        runPendingEvents();
        QCOMPARE(resets.count(), 0); // nothing changed, nothing was rebuilt
        QVERIFY(detail && detail->isVisible());

        // A refresh without that reminder closes it.
        m_service.data.insert(
            u"reminders"_s, page({reminderJson(u"t"_s, u"2026-05-07"_s, u"weekly"_s, u"周会"_s)}));
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        // Removing "s" from the data resets the model once, which closes its detail.
        QVERIFY(waitUntil([&] { return resets.count() == 1; }));
        QVERIFY(!list->actions()->detail());
        // Waits for the end so the store does not go away mid-refresh.
        QVERIFY(waitUntil([&] { return !store->loading(); }));
    }

    // A click on a reminder's alert opens its detail, in either layout; an unknown id opens
    // nothing.
    void openDetailById_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("window") << false;
        QTest::newRow("popup") << true;
    }

    void openDetailById()
    {
        QFETCH(bool, compact);
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        PanelListView *list = shownList(*panel);

        // An unknown id returns false and leaves no detail open.
        QVERIFY(!panel->openDetail(QStringLiteral("no-such-reminder")));
        QVERIFY(!list->actions()->detail());
        // A known id returns true and opens the same detail a click on its row would.
        QVERIFY(panel->openDetail(QStringLiteral("s")));
        const QPointer<ReminderDetail> detail = list->actions()->detail();
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->item().title, QStringLiteral("取快递"));
    }

    void controlsHaveAccessibleNames_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("window") << false;
        QTest::newRow("popup") << true;
    }

    void controlsHaveAccessibleNames()
    {
        QFETCH(bool, compact);
        const auto clock = MockClock::install(now());
        serveReminders();
        m_service.data.insert(u"checkinInfo"_s,
            QJsonObject {
                {u"points"_s, 40}, {u"streak"_s, 2}, {u"today_min"_s, 5}, {u"today_max"_s, 20}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        if (!compact) {
            panel->setMode(PanelMode::all);
            // In the window, the "all" tab and a keyword bring up the search field and its clear
            // button.
            store->setKeyword(QStringLiteral("周")); // shows the search field's clear button
        }
        runPendingEvents();

        // Searched under the signed-in content only, so the login screen's widgets are not
        // counted.
        const QWidget *content = child(*panel, QStringLiteral("panel.content"));
        QList<QWidget *> controls;
        for (QWidget *widget : content->findChildren<QWidget *>()) {
            if (widget->isVisible()
                && (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                    || qobject_cast<QAbstractItemView *>(widget)))
                controls.append(widget);
        }
        QCOMPARE(controls.size(), 12); // the popup's footer has "打开主窗口" besides
        for (QWidget *control : std::as_const(controls)) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
            QVERIFY(accessible);
            const QString name = accessible->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
            // A control showing only a symbol is named by its tooltip.
            if (const auto *button = qobject_cast<QAbstractButton *>(control);
                button && button->text().isEmpty())
                QCOMPARE(name, button->toolTip());
        }
    }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<PanelMode>("mode");

        // One popup row, and one window row for each tab.
        QTest::newRow("popup") << true << PanelMode::calendar;
        for (const PanelMode mode : allPanelModes)
            QTest::newRow(qPrintable(QStringLiteral("window, ") + identifier(mode)))
                << false << mode;
    }

    // Whatever takes the keyboard or a click says what it is, and the window's modes are page
    // tabs, the chosen one selected.
    void everyControlIsNamed()
    {
        QFETCH(bool, compact);
        QFETCH(PanelMode, mode);
        const auto clock = MockClock::install(now());
        serveReminders();
        m_service.data.insert(u"checkinInfo"_s,
            QJsonObject {
                {u"points"_s, 40}, {u"streak"_s, 2}, {u"today_min"_s, 5}, {u"today_max"_s, 20}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, compact);
        panel->setMode(mode);
        store->setKeyword(QStringLiteral("周")); // shows the search field's clear button
        runPendingEvents();

        QStringList named;
        for (QWidget *widget : panel->findChildren<QWidget *>()) {
            const bool focusable = widget->focusPolicy() != Qt::NoFocus;
            // A widget counts as clickable if it is a button or has a pointing-hand cursor set on
            // it explicitly.
            const bool clickable = qobject_cast<QAbstractButton *>(widget)
                || (widget->testAttribute(Qt::WA_SetCursor)
                    && widget->cursor().shape() == Qt::PointingHandCursor);
            if (!widget->isVisible() || (!focusable && !clickable))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            const QString name = accessible->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
            named.append(widget->objectName());
        }
        QVERIFY(named.contains(QStringLiteral("footer.refresh")));
        // The main-window button and the quick add field are in the popup only.
        QCOMPARE(named.contains(QStringLiteral("footer.mainWindow")), compact);
        QCOMPARE(named.contains(QStringLiteral("quickAdd.field")), compact);
        // The search field shows only on the tabs with a search.
        QCOMPARE(named.contains(QStringLiteral("search.field")),
            mode == PanelMode::all || mode == PanelMode::done);
        if (compact)
            return;

        // The tabs are read through the tab bar's interface, as an assistive tool would see them.
        QAccessibleInterface *bar
            = QAccessible::queryAccessibleInterface(child(*panel, QStringLiteral("modeTabs")));
        QCOMPARE(bar->role(), QAccessible::PageTabList);
        QStringList tabs;
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface *tab = bar->child(i);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            tabs.append(tab->text(QAccessible::Name));
            const bool chosen = tab->text(QAccessible::Name) == rawValue(mode);
            QCOMPARE(tab->state().selected, chosen);
            // Selected, not checked: the tabs read as pages, not as toggles.
            QVERIFY(!tab->state().checkable);
        }
        QCOMPARE(tabs, (QStringList {u"日历"_s, u"全部"_s, u"已完成"_s, u"记录"_s}));
    }

    void aTabIsChosenByItsAction()
    {
        // Signed out and never shown: pressing through accessibility works on a bare panel.
        const auto auth = m_service.makeAuth(false);
        const auto store = m_service.makeStore();
        PanelView panel(*auth, *store, layout(false));
        QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(
            child(panel, QStringLiteral("mode.") + identifier(PanelMode::logs)));
        QVERIFY(tab->actionInterface());
        QVERIFY(tab->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        // The press action alone switches the tab, without a click.
        tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(panel.mode(), PanelMode::logs);
        QVERIFY(tab->state().selected);
    }

    void rowsAreReadAloud()
    {
        const auto clock = MockClock::install(now());
        serveReminders();
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, true);
        PanelListView *list = shownList(*panel);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(list);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("近期提醒"));
        QAccessibleTableInterface *table = accessible->tableInterface();
        QVERIFY(table);
        // One accessible row for each model row, cards included.
        QCOMPARE(table->rowCount(), list->panelModel()->rowCount());
        QStringList read;
        for (int row = 0; row < table->rowCount(); ++row)
            read.append(table->cellAt(row, 0)->text(QAccessible::Name));
        // Each row reads as its text and detail joined by a space: a card gives its title and
        // count, and a reminder gives its title and date line.
        QCOMPARE(read.mid(0, 4),
            (QStringList {
                u"已逾期 1"_s, u"昨天的账单 05-06  09:00"_s, u"今天 1"_s, u"周会 今天  09:00"_s}));
        QCOMPARE(read.last(), QStringLiteral("母亲节 05-10"));
        // A reminder's description says its kind and how to complete it.
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Description),
            QStringLiteral("待办，按空格键标记完成"));
        QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Description),
            QStringLiteral("星期，按空格键完成本次，下次照常提醒"));
        // A card has no description.
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Description), QString());
    }

    void switchingTabsStartsAtTheTop()
    {
        const auto clock = MockClock::install(now());
        QJsonArray many;
        for (int i = 0; i < 200; ++i)
            many.append(reminderJson(QStringLiteral("m%1").arg(i), u"2026-05-09"_s));
        m_service.data.insert(u"reminders"_s, page(many));
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        panel->setMode(PanelMode::all);
        PanelListView *list = shownList(*panel);
        // The 200 reminders share one card, so 201 rows.
        QCOMPARE(list->panelModel()->rowCount(), 201);
        // Enough rows to scroll, so the place kept and the return to the top can be told apart.
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        const int middle = list->verticalScrollBar()->value();

        // A refresh that changes a row keeps the place…
        many.replace(
            0, reminderJson(QStringLiteral("m0"), u"2026-05-09"_s, u"todo"_s, u"改过的"_s));
        m_service.data.insert(u"reminders"_s, page(many));
        QSignalSpy resets(list->panelModel(), &QAbstractItemModel::modelReset);
        child<QAbstractButton>(*panel, QStringLiteral("footer.refresh"))->click();
        QVERIFY(waitUntil([&] { return resets.count() == 1; }));
        QCOMPARE(list->verticalScrollBar()->value(), middle);

        // …another tab starts at its top.
        panel->setMode(PanelMode::done);
        // Switching away and back puts the list back at its top.
        panel->setMode(PanelMode::all);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        // Lets the refresh end before the store goes away.
        QVERIFY(waitUntil([&] { return !store->loading(); }));
    }

    void counterHiddenWhenTheRefreshFails()
    {
        const auto clock = MockClock::install(now());
        // Only the stats request fails; the rest of the refresh goes through.
        m_service.overrides.insert(u"stats"_s, {500, {}});
        const auto auth = m_service.makeAuth();
        const auto store = m_service.makeStore();
        const auto panel = shownPanel(*auth, *store, false);
        panel->setMode(PanelMode::all);
        // The search field still shows; only its counter is hidden.
        QVERIFY(child(*panel, QStringLiteral("search"))->isVisible());
        QVERIFY(!child(*panel, QStringLiteral("search.counter"))->isVisible());
    }
};

// The widget tests need a full GUI application.
QTEST_MAIN(TestPanelView)
#include "tst_panelview.moc"

// The panel's lists over a store of 10,000 reminders, on the offscreen platform.
//
// (a) What one refresh costs the main thread, step by step, for the 全部 and 日历 tabs and the
//     popup: the store's refresh against the loopback service (load, full = false), reading the
//     store's views into a list's content, the model's reset, the list's layout and paint, and
//     all of it from the refresh to the list painted on screen.
// (b) The longest time the event loop stands still (no turn for that long) while the window's
//     panel shows 10,000 reminders of which 20 have titles of a megabyte: the first load, the four
//     tabs, scrolling the 全部 tab from top to bottom, and opening the detail of a reminder with a
//     1 MB title and reading it to its end; beside it the same measurement of an idle loop.
//
// Stalls are the median over several runs of each run's longest one, with the worst beside it.
//
// The loopback service runs on a thread of its own, so that its work (writing answers of many
// megabytes) is not counted as the program's. The store reads its login token from a private
// keyring (tests/support/with-keyring).
#include "AwaitTask.h"
#include "EventLoopStall.h"
#include "FakeReminderService.h"
#include "ReminderData.h"
#include "ServiceThread.h"

#include "account/AuthStore.h"
#include "panel/PanelContent.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/PanelView.h"
#include "panel/ReminderDetail.h"
#include "panel/RowActions.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace tokala;
using namespace tokala::test;
using namespace tokala::bench;

constexpr int reminderCount = 10'000;
constexpr int hugeTitleCount = 20;
constexpr int hugeTitleBytes = 1 << 20; // UTF-8
constexpr int completedCount = 60;
constexpr int waitLimitMs = 120'000;
constexpr int settleMs = 20;

// ---- the service and the store -------------------------------------------------------------

// The data of a reminders answer ({"list": […], "hasMore": false}) of `count` reminders.
QJsonObject remindersPage(int count)
{
    const QByteArray answer = ReminderData::remindersAnswer(count, ReminderData::beijingToday());
    return QJsonDocument::fromJson(answer).object().value(QLatin1StringView("data")).toObject();
}

// The same page with the title of one reminder due today changed: a refresh that changes one row
// of every list (the popup and the calendar show today's reminders too).
QJsonObject withOneChange(QJsonObject page)
{
    QJsonArray list = page.value(QLatin1StringView("list")).toArray();
    const QString today = ReminderData::beijingToday().toString(Qt::ISODate);
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject reminder = list.at(i).toObject();
        if (reminder.value(QLatin1StringView("next_date")).toString() != today
            || reminder.value(QLatin1StringView("status")).toString() != u"active"
            || reminder.value(QLatin1StringView("type")).toString() == u"meeting")
            continue;
        reminder.insert(
            QStringLiteral("title"), reminder.value(QLatin1StringView("title")).toString() + u'改');
        list.replace(i, reminder);
        break;
    }
    page.insert(QStringLiteral("list"), list);
    return page;
}

// A title of `bytes` bytes of UTF-8: Chinese and English words, spaces, a few line breaks; one
// kind is a single run of Chinese without any place to break.
QString hugeTitle(int index, int bytes)
{
    const QString phrase = index % 5 == 0
        ? QStringLiteral("很长很长的标题没有空格")
        : QStringLiteral("很长的标题 a long title 第%1条 ").arg(index);
    QString title;
    title.reserve(bytes / 2);
    int used = 0;
    for (int n = 0; used < bytes; ++n) {
        title += phrase;
        used += int(phrase.toUtf8().size());
        if (index % 5 != 0 && n % 400 == 399) {
            title += u'\n';
            ++used;
        }
    }
    return title;
}

// `page` with `count` of its reminders, spread over the list, given titles of a megabyte; each is
// a pending to-do, so that every tab that lists reminders shows it.
QJsonObject withHugeTitles(QJsonObject page, int count)
{
    QJsonArray list = page.value(QLatin1StringView("list")).toArray();
    const QDate today = ReminderData::beijingToday();
    for (int i = 0; i < count; ++i) {
        const qsizetype at = (i * list.size()) / count + 7;
        QJsonObject reminder = list.at(at).toObject();
        const QString due = today.addDays(i % 10).toString(Qt::ISODate);
        reminder.insert(QStringLiteral("title"), hugeTitle(i, hugeTitleBytes));
        reminder.insert(QStringLiteral("type"), QStringLiteral("todo"));
        reminder.insert(QStringLiteral("status"), QStringLiteral("active"));
        reminder.insert(QStringLiteral("next_date"), due);
        reminder.insert(QStringLiteral("config"), QJsonObject {{QStringLiteral("date"), due}});
        list.replace(at, reminder);
    }
    page.insert(QStringLiteral("list"), list);
    return page;
}

// The service, a signed-in login and a store, made once and kept until the program ends.
class Fixture final
{
public:
    static Fixture &instance()
    {
        if (!s_instance)
            s_instance.reset(new Fixture);
        return *s_instance;
    }
    // Before the application goes.
    static void release() { s_instance.reset(); }

    [[nodiscard]] AuthStore &auth() { return *m_auth; }
    [[nodiscard]] ReminderStore &store() { return *m_store; }

    // Serves `page` as the user's reminders from now on.
    void serveReminders(const QJsonObject &page)
    {
        m_service.serve(QStringLiteral("reminders"), page);
        m_served = page;
        m_loaded = false;
    }

    // One refresh; false when it did not bring `expected` reminders.
    bool refresh(bool full, qsizetype expected)
    {
        awaitTask(m_store->load(*m_auth, full), waitLimitMs);
        m_loaded = m_store->items().size() == expected && !m_store->errorText();
        return m_loaded;
    }

    // Whether the store holds what a refresh of `page` brought.
    [[nodiscard]] bool holds(const QJsonObject &page) const
    {
        return m_loaded && m_served == page && !m_store->items().isEmpty();
    }

private:
    Fixture()
    {
        const QDate today = ReminderData::beijingToday();
        m_service.serve(QStringLiteral("completed"),
            QJsonDocument::fromJson(ReminderData::completedAnswer(completedCount, today))
                .object()
                .value(QLatin1StringView("data")));
        m_service.serve(QStringLiteral("holidays"),
            QJsonDocument::fromJson(ReminderData::holidaysAnswer(today))
                .object()
                .value(QLatin1StringView("data")));
        m_auth = m_service.service().makeAuth();
        if (m_auth->state() != AuthStore::LoginState::loggedIn)
            qFatal("no login: is the keyring running (tests/support/with-keyring)?");
        m_store = m_service.service().makeStore();
    }
    Q_DISABLE_COPY_MOVE(Fixture)

    friend struct std::default_delete<Fixture>;
    ~Fixture() = default;

    static inline std::unique_ptr<Fixture> s_instance;
    ServiceThread m_service;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<ReminderStore> m_store;
    QJsonObject m_served;
    bool m_loaded = false;
};

// ---- measuring the event loop ----------------------------------------------------------------

// Watches `widget` from its making; wait() runs the event loop until it has been painted (while
// `counts` holds) and false when that takes unreasonably long.
class PaintWait final : public QObject
{
public:
    explicit PaintWait(
        QWidget *widget, std::function<bool()> counts = [] { return true; })
        : m_widget(widget)
        , m_counts(std::move(counts))
    {
        widget->installEventFilter(this);
    }
    ~PaintWait() override { m_widget->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(PaintWait)

    bool wait()
    {
        if (!m_painted) {
            QTimer::singleShot(waitLimitMs, &m_loop, &QEventLoop::quit);
            m_loop.exec();
        }
        return m_painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_painted && m_counts()) {
            m_painted = true;
            // After the paint has returned.
            QTimer::singleShot(0, &m_loop, &QEventLoop::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_widget;
    std::function<bool()> m_counts;
    QEventLoop m_loop;
    bool m_painted = false;
};

// ---- (a) a refresh, step by step -------------------------------------------------------------

enum class Shown { all, calendar, popup };

const char *labelOf(Shown shown)
{
    switch (shown) {
    case Shown::all:
        return "全部";
    case Shown::calendar:
        return "日历";
    case Shown::popup:
        return "popup";
    }
    return "";
}

PanelContent contentOf(const ReminderStore &store, Shown shown)
{
    switch (shown) {
    case Shown::all:
        return PanelContents::forMode(store, PanelMode::all, BJ::today(0));
    case Shown::calendar:
        return PanelContents::forMode(store, PanelMode::calendar, BJ::today(0));
    case Shown::popup:
        return PanelContents::forPopup(store);
    }
    return {};
}

// The store holding the 10,000 ordinary reminders; nullptr when the refresh failed.
ReminderStore *filledStore()
{
    static const QJsonObject page = remindersPage(reminderCount);
    Fixture &fixture = Fixture::instance();
    if (!fixture.holds(page)) {
        fixture.serveReminders(page);
        if (!fixture.refresh(true, reminderCount))
            return nullptr;
    }
    return &fixture.store();
}

// Two contents of `shown` that differ in one reminder, so that showing them in turn resets the
// model every time.
std::pair<PanelContent, PanelContent> twoContents(const ReminderStore &store, Shown shown)
{
    PanelContent first = contentOf(store, shown);
    PanelContent second = first;
    if (!second.groups.isEmpty() && !second.groups.first().items.isEmpty())
        second.groups.first().items.first().title += u'改';
    else
        second.days.tomorrow = DayKey(second.days.tomorrow.text() + u'改');
    return {std::move(first), std::move(second)};
}

// store.load(full = false) that brings one changed reminder among 10,000, with no list following
// the store. The counters are the longest the event loop stood still meanwhile: the store's own.
void BM_StoreRefresh(benchmark::State &state)
{
    if (!filledStore()) {
        state.SkipWithError("the store did not fill");
        return;
    }
    Fixture &fixture = Fixture::instance();
    const QJsonObject pages[]
        = {remindersPage(reminderCount), withOneChange(remindersPage(reminderCount))};
    StallMeter meter;
    StallRuns stalls;
    int turn = 0;
    for (auto _ : state) {
        fixture.serveReminders(pages[++turn % 2]);
        QElapsedTimer clock;
        clock.start();
        meter.start(QStringLiteral("refresh"));
        const bool loaded = fixture.refresh(false, reminderCount);
        meter.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        stalls.add(meter.longest());
        if (!loaded) {
            state.SkipWithError("the refresh failed");
            break;
        }
    }
    stalls.report(state);
    fixture.serveReminders(pages[0]);
    fixture.refresh(false, reminderCount);
}
BENCHMARK(BM_StoreRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Reading the store's views into the content of a list (PanelContents).
void BM_ListContent(benchmark::State &state)
{
    const auto shown = Shown(state.range(0));
    state.SetLabel(labelOf(shown));
    ReminderStore *store = filledStore();
    if (!store) {
        state.SkipWithError("the store did not fill");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(contentOf(*store, shown));
}

// The model taking a content that differs from the one it shows: compare, flatten, reset.
void BM_ModelReset(benchmark::State &state)
{
    const auto shown = Shown(state.range(0));
    state.SetLabel(labelOf(shown));
    ReminderStore *store = filledStore();
    if (!store) {
        state.SkipWithError("the store did not fill");
        return;
    }
    const auto [first, second] = twoContents(*store, shown);
    PanelListModel model;
    int turn = 0;
    for (auto _ : state)
        model.setContent(++turn % 2 ? first : second);
    state.counters["rows"] = double(model.rowCount());
}

// The same in a list on screen, with the list's layout and the paint of what it shows.
void BM_ModelResetLayoutPaint(benchmark::State &state)
{
    const auto shown = Shown(state.range(0));
    state.SetLabel(labelOf(shown));
    ReminderStore *store = filledStore();
    if (!store) {
        state.SkipWithError("the store did not fill");
        return;
    }
    const auto [first, second] = twoContents(*store, shown);
    PanelEnvironment environment(Fixture::instance().auth(), *store);
    PanelListView list(environment);
    list.resize(312, 420);
    list.show();
    spin(20);
    int turn = 0;
    for (auto _ : state) {
        list.panelModel()->setContent(++turn % 2 ? first : second);
        list.viewport()->repaint();
    }
    state.counters["rows"] = double(list.panelModel()->rowCount());
}

#define LIST_BENCHMARK(name)                                                                       \
    BENCHMARK(name)                                                                                \
        ->Arg(int(Shown::all))                                                                     \
        ->Arg(int(Shown::calendar))                                                                \
        ->Arg(int(Shown::popup))                                                                   \
        ->Unit(benchmark::kMillisecond)

LIST_BENCHMARK(BM_ListContent);
LIST_BENCHMARK(BM_ModelReset);
LIST_BENCHMARK(BM_ModelResetLayoutPaint);

// A panel on screen showing `shown`, after its first refresh; nullptr when that failed.
std::unique_ptr<PanelView> shownPanel(Shown shown)
{
    Fixture &fixture = Fixture::instance();
    const bool compact = shown == Shown::popup;
    auto panel = std::make_unique<PanelView>(
        fixture.auth(), fixture.store(), PanelView::Layout {compact, compact});
    if (!compact)
        panel->setMode(shown == Shown::all ? PanelMode::all : PanelMode::calendar);
    panel->resize(compact ? 340 : 336, 596);
    panel->show(); // starts a full refresh
    if (!waitUntil([&] { return !fixture.store().loading(); }, waitLimitMs))
        return nullptr;
    spin(20);
    return panel;
}

PanelListView *visibleList(const PanelView &panel)
{
    for (PanelListView *list : panel.findChildren<PanelListView *>()) {
        if (list->isVisible())
            return list;
    }
    return nullptr;
}

// The whole way in a panel on screen: a refresh that changes one reminder, until the list shows
// it painted. The counters are the longest the event loop stood still meanwhile, overall and
// split at the end of the store's refresh: the store's part, and the list's (the rebuild of its
// model and the paint).
void BM_RefreshToPaintedList(benchmark::State &state)
{
    const auto shown = Shown(state.range(0));
    state.SetLabel(labelOf(shown));
    const std::unique_ptr<PanelView> panel = filledStore() ? shownPanel(shown) : nullptr;
    PanelListView *list = panel ? visibleList(*panel) : nullptr;
    if (!list) {
        state.SkipWithError("no panel with a filled store");
        return;
    }
    Fixture &fixture = Fixture::instance();
    const QJsonObject pages[]
        = {remindersPage(reminderCount), withOneChange(remindersPage(reminderCount))};
    StallMeter meter;
    StallRuns overall;
    StallRuns storePart;
    StallRuns listPart;
    const QMetaObject::Connection loaded = QObject::connect(
        &fixture.store(), &ReminderStore::loadingChanged, [&meter](bool loading) {
            if (!loading)
                meter.enter(QStringLiteral("list"));
        });
    int turn = 0;
    for (auto _ : state) {
        fixture.serveReminders(pages[++turn % 2]);
        bool reset = false;
        const QMetaObject::Connection resets = QObject::connect(
            list->panelModel(), &QAbstractItemModel::modelReset, [&reset] { reset = true; });
        PaintWait painted(list->viewport(), [&reset] { return reset; });
        QElapsedTimer clock;
        clock.start();
        meter.start(QStringLiteral("store"));
        awaitTask(fixture.store().load(fixture.auth(), false), waitLimitMs);
        painted.wait();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        spin(settleMs); // what the list leaves for later turns counts too
        meter.stop();
        QObject::disconnect(resets);
        overall.add(meter.longest());
        storePart.add(meter.longest(QStringLiteral("store")));
        listPart.add(meter.longest(QStringLiteral("list")));
        if (!reset) {
            state.SkipWithError("the list was not rebuilt");
            break;
        }
    }
    QObject::disconnect(loaded);
    overall.report(state);
    state.counters["store_ms"] = storePart.medianWall();
    state.counters["list_ms"] = listPart.medianWall();
    state.counters["list_cpu_ms"] = listPart.medianCpu();
    fixture.serveReminders(pages[0]);
    fixture.refresh(false, reminderCount);
}
BENCHMARK(BM_RefreshToPaintedList)
    ->Arg(int(Shown::all))
    ->Arg(int(Shown::calendar))
    ->Arg(int(Shown::popup))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- (b) the longest stall with titles of a megabyte -----------------------------------------

// The same measurement with nothing to do for as long as one run of the scenario below: what the
// computer itself adds (on a shared virtual machine even the thread's CPU clock runs on while the
// host has taken the CPU away).
void BM_IdleStall(benchmark::State &state)
{
    constexpr int idleMs = 1'500;
    StallMeter meter;
    StallRuns runs;
    for (auto _ : state) {
        meter.start(QStringLiteral("idle"));
        spin(idleMs);
        meter.stop();
        runs.add(meter.longest());
    }
    runs.report(state);
}
BENCHMARK(BM_IdleStall)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first reminder row of `list` whose title is longer than `length`; invalid when none is.
QModelIndex rowWithTitleLongerThan(const PanelListView &list, qsizetype length)
{
    const PanelListModel &model = *list.panelModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        const Reminder *reminder = model.reminderAt(row);
        if (reminder && reminder->title.size() > length)
            return model.index(row);
    }
    return {};
}

// Scrolls `list` from its top to its bottom a screen at a time, each step painted.
bool scrollThrough(PanelListView &list)
{
    QScrollBar *bar = list.verticalScrollBar();
    bar->setValue(0);
    const int step = qMax(1, list.viewport()->height());
    for (int value = 0; value <= bar->maximum(); value += step) {
        PaintWait painted(list.viewport());
        bar->setValue(value);
        if (value > 0 && !painted.wait())
            return false;
    }
    return true;
}

// Opens the detail of a reminder with a huge title, reads it to its end, and closes it.
bool readHugeDetail(PanelListView &list)
{
    const QModelIndex row = rowWithTitleLongerThan(list, 100'000);
    if (!row.isValid())
        return false;
    list.toggleDetail(row);
    ReminderDetail *detail = list.actions()->detail();
    if (!detail || !PaintWait(detail).wait())
        return false;
    auto *text = detail->findChild<QPlainTextEdit *>(QStringLiteral("detail.title"));
    if (!text)
        return false;
    QScrollBar *bar = text->verticalScrollBar();
    for (int i = 0; i < 50 && bar->value() < bar->maximum(); ++i) {
        PaintWait painted(text->viewport());
        bar->setValue(bar->maximum());
        painted.wait();
    }
    detail->close();
    spin(20);
    return true;
}

const QStringList scenarioPhases {QStringLiteral("load"), QStringLiteral("tabs"),
    QStringLiteral("scroll"), QStringLiteral("detail")};

// One run of the scenario in a fresh window panel, measured by `meter`; the reason when a step
// did not happen.
std::optional<QString> runScenario(StallMeter &meter)
{
    Fixture &fixture = Fixture::instance();
    fixture.store().reset();
    PanelView panel(fixture.auth(), fixture.store(), {});
    panel.resize(336, 596);

    meter.start(QStringLiteral("load"));
    panel.show(); // the panel asks for a full refresh
    const bool loaded = waitUntil(
        [&] {
            return !fixture.store().loading() && fixture.store().items().size() == reminderCount;
        },
        waitLimitMs);
    spin(50);
    if (!loaded)
        return QStringLiteral("the store did not fill");

    meter.enter(QStringLiteral("tabs"));
    for (const PanelMode mode :
        {PanelMode::all, PanelMode::done, PanelMode::logs, PanelMode::calendar, PanelMode::all}) {
        panel.setMode(mode);
        spin(50);
    }

    auto *list = panel.findChild<PanelListView *>(QStringLiteral("content.all"));
    meter.enter(QStringLiteral("scroll"));
    if (!list || !scrollThrough(*list))
        return QStringLiteral("the list did not scroll");
    meter.enter(QStringLiteral("detail"));
    if (!readHugeDetail(*list))
        return QStringLiteral("no detail of a huge title");
    meter.stop();
    return std::nullopt;
}

void BM_LongestStallWithMegabyteTitles(benchmark::State &state)
{
    Fixture::instance().serveReminders(
        withHugeTitles(remindersPage(reminderCount), hugeTitleCount));
    StallMeter meter;
    StallRuns overall;
    QMap<QString, StallRuns> phases;
    for (auto _ : state) {
        if (const std::optional<QString> failure = runScenario(meter)) {
            static std::string reason; // the library may keep the pointer
            reason = failure->toStdString();
            state.SkipWithError(reason.c_str());
            break;
        }
        overall.add(meter.longest());
        for (const QString &phase : scenarioPhases)
            phases[phase].add(meter.longest(phase));
    }
    overall.report(state);
    for (const QString &phase : scenarioPhases)
        state.counters[phase.toStdString() + "_ms"] = phases[phase].medianWall();
    Fixture::instance().store().reset();
}
BENCHMARK(BM_LongestStallWithMegabyteTitles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture::release();
    return 0;
}

// The scene store window over the stand-in service's catalogue scaled up to 200 and 2,000 scenes
// (a tenth of them added by the user), on the offscreen platform. Each run opens the window, waits
// until the catalogue and the added scenes are listed and painted, then scrolls the list from top
// to bottom a page at a time, painting each page.
//
// Reported per size: the longest time the event loop stands still during a run (median over the
// runs, and the worst), the time from opening to the painted list, and, measured alternately with
// the runs, an idle event loop of the same length as the baseline with the ratio of the two. The
// loopback service runs on a thread of its own; the login token is in the (private) keyring.
#include "AwaitTask.h"
#include "EventLoopStall.h"
#include "ServiceThread.h"

#include "SceneCatalogue.h"

#include "account/AuthStore.h"
#include "scenes/StoreListPage.h"
#include "scenes/StoreSheet.h"
#include "store/ReminderStore.h"

#include <QApplication>
#include <QJsonArray>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tokala;
using namespace tokala::bench;
namespace catalogue = tokala::devserver::sceneCatalogue;

constexpr int waitLimitMs = 60'000;
constexpr int settleMs = 20;
constexpr int installedEvery = 10;

// The stand-in's scenes repeated until there are `count`, each with an id and name of its own.
QJsonObject scaledCatalogue(int count)
{
    QJsonArray cats;
    for (const devserver::SceneCategory &cat : catalogue::categories()) {
        cats.append(QJsonObject {{QStringLiteral("id"), cat.id}, {QStringLiteral("name"), cat.name},
            {QStringLiteral("icon"), cat.icon}});
    }
    const QList<devserver::Scene> &scenes = catalogue::scenes();
    QJsonArray apps;
    QJsonArray installed;
    for (int index = 0; index < count; ++index) {
        QJsonObject app = catalogue::toJson(scenes.at(index % scenes.size()));
        const QString id
            = app.value(QLatin1StringView("id")).toString() + u'_' + QString::number(index);
        app.insert(QStringLiteral("id"), id);
        app.insert(QStringLiteral("name"),
            app.value(QLatin1StringView("name")).toString() + u' ' + QString::number(index));
        apps.append(app);
        if (index % installedEvery == 0)
            installed.append(id);
    }
    return {{QStringLiteral("cats"), cats}, {QStringLiteral("apps"), apps},
        {QStringLiteral("installed"), installed}};
}

// What the user added: one entry per tenth scene.
QJsonArray addedScenes(int count)
{
    QJsonArray list;
    for (int index = 0; index < count; index += installedEvery) {
        list.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("r%1").arg(index)},
            {QStringLiteral("app_id"), QStringLiteral("drink_water_%1").arg(index)},
            {QStringLiteral("app_name"), QStringLiteral("喝水提醒")},
            {QStringLiteral("icon"), QStringLiteral("💧")},
            {QStringLiteral("title"), QStringLiteral("喝水啦 %1").arg(index)},
            {QStringLiteral("next_fire_date"), QStringLiteral("2026-05-08 09:00")},
            {QStringLiteral("fire_times"), 4}});
    }
    return list;
}

// The service, a signed-in login and a reminder store, made once.
class Fixture final
{
public:
    static Fixture &instance()
    {
        if (!s_instance)
            s_instance.reset(new Fixture);
        return *s_instance;
    }
    static void release() { s_instance.reset(); }

    void serve(int count)
    {
        m_service.serve(QStringLiteral("storeList"), scaledCatalogue(count));
        m_service.serve(QStringLiteral("storeMine"), addedScenes(count));
    }

    [[nodiscard]] std::unique_ptr<StoreSheet> makeSheet()
    {
        return std::make_unique<StoreSheet>(*m_store, *m_auth,
            StoreSheetModel::Options {.bases = m_service.service().storeOptions().bases});
    }

private:
    Fixture()
    {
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
};

// Runs the event loop until `done` holds; false after the wait limit.
template <typename Condition>
bool runUntil(Condition done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > waitLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// One run: open, wait for the painted list, scroll it through. The milliseconds to the painted
// list; a negative number when the list never came.
double openAndScroll(StallMeter &meter)
{
    QElapsedTimer clock;
    meter.start(QStringLiteral("open"));
    clock.start();
    std::unique_ptr<StoreSheet> sheet = Fixture::instance().makeSheet();
    sheet->resize(336, 596);
    sheet->show();
    const StoreSheetModel &model = sheet->model();
    if (!runUntil([&] { return model.data() && !model.mine().isEmpty(); }))
        return -1;
    QListView *list = sheet->listPage()->list();
    list->viewport()->repaint();
    const double opened = milliseconds(clock.nsecsElapsed());
    spin(settleMs);

    meter.enter(QStringLiteral("scroll"));
    QScrollBar *bar = list->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        list->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    meter.stop();
    sheet.reset();
    return opened;
}

void BM_OpenAndScrollStore(benchmark::State &state)
{
    const int count = int(state.range(0));
    Fixture::instance().serve(count);
    StallMeter meter;
    StallRuns runs;
    StallRuns idle;
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        const double opened = openAndScroll(meter);
        if (opened < 0) {
            state.SkipWithError("the catalogue was not listed");
            return;
        }
        runs.add(meter.longest());
        state.SetIterationTime(opened / 1000.0);
        // The baseline: an idle loop just as long, right after.
        meter.start(QStringLiteral("idle"));
        spin(int(whole.elapsed()));
        meter.stop();
        idle.add(meter.longest());
    }
    runs.report(state);
    idle.report(state, "idle_");
    state.counters["stall_ratio"]
        = idle.medianWall() > 0 ? runs.medianWall() / idle.medianWall() : 0;
}
BENCHMARK(BM_OpenAndScrollStore)
    ->Arg(200)
    ->Arg(2'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture::release();
    return 0;
}

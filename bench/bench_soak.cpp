// Weeks of running, compressed: the store refreshed 10,000 times back to back against the loopback
// service, with the main window's panel (the 全部 tab) following it and the local alerts scheduled
// afresh after every refresh as in the program; then 1,000 alert panels shown and dismissed with
// their close button. Each prints the resident memory, open file descriptors and threads at the
// start (after a warm-up, so that one-time caches do not count) and at the end, and the growth of
// resident memory per cycle. The goal: flat within 1 MB over the 10,000 refreshes.
//
//   bench_soak [--refreshes=N] [--panels=N] [Google Benchmark options]
//
// The store reads its login token from a private keyring (tests/support/with-keyring); the
// settings and the alert files go to a temporary folder.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "ProcReadings.h"
#include "ReminderData.h"
#include "ServiceThread.h"

#include "account/AuthStore.h"
#include "alerts/AlertPanel.h"
#include "alerts/Notifications.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"
#include "util/Detached.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace tokala;
using namespace tokala::bench;

constexpr int reminderCount = 100;
constexpr int completedCount = 20;
constexpr int refreshLimitMs = 20'000;
// The fake service keeps every request it saw; it forgets them this often, so that its memory
// does not count as the program's.
constexpr int forgetRequestsEvery = 50;

// What the process holds at one moment.
struct Holdings final {
    qint64 residentKiB = 0;
    int files = 0;
    int threads = 0;

    static Holdings now()
    {
        return {proc::residentKiB().value_or(-1), proc::openFileCount(), proc::threadCount()};
    }
};

// The counters of a soak: the holdings at its start and end and the growth per cycle.
void report(benchmark::State &state, const char *what, const Holdings &start, const Holdings &end,
    int cycles)
{
    state.counters["rss_start_KiB"] = double(start.residentKiB);
    state.counters["rss_end_KiB"] = double(end.residentKiB);
    state.counters["rss_growth_KiB"] = double(end.residentKiB - start.residentKiB);
    state.counters["B_per_cycle"] = double(end.residentKiB - start.residentKiB) * 1024 / cycles;
    state.counters["fds_start"] = start.files;
    state.counters["fds_end"] = end.files;
    state.counters["threads_start"] = start.threads;
    state.counters["threads_end"] = end.threads;
    std::printf("%s: %d cycles; resident %lld → %lld KiB (%+lld KiB, %.1f B a cycle); "
                "file descriptors %d → %d; threads %d → %d\n",
        what, cycles, start.residentKiB, end.residentKiB, end.residentKiB - start.residentKiB,
        double(end.residentKiB - start.residentKiB) * 1024 / cycles, start.files, end.files,
        start.threads, end.threads);
    std::fflush(stdout);
}

// Runs `step` for the warm-up, then `cycles` times between two readings of the holdings, and
// reports them; stops at the first step that fails, with `failure`.
template <typename Step>
void soak(benchmark::State &state, const char *what, int warmUp, int cycles, Step step,
    const char *failure)
{
    for (auto _ : state) {
        bool ok = true;
        for (int n = 0; n < warmUp && ok; ++n)
            ok = step(n);
        const Holdings start = Holdings::now();
        for (int n = 0; n < cycles && ok; ++n)
            ok = step(n);
        if (!ok) {
            state.SkipWithError(failure);
            return;
        }
        report(state, what, start, Holdings::now(), cycles);
    }
}

QJsonValue dataOf(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value(QLatin1StringView("data"));
}

// The same page with one title changed, so that every other refresh changes a reminder.
QJsonObject withChangedTitle(QJsonObject page)
{
    QJsonArray list = page.value(QLatin1StringView("list")).toArray();
    QJsonObject first = list.at(0).toObject();
    first.insert(QStringLiteral("title"),
        first.value(QLatin1StringView("title")).toString() + QStringLiteral("（改）"));
    list.replace(0, first);
    page.insert(QStringLiteral("list"), list);
    return page;
}

// The local alerts as the program schedules them, their files in `folder`; no wake-up bus.
std::unique_ptr<Notifications> makeNotifications(const QString &folder)
{
    NotificationsSetup setup;
    setup.center.stateFile = folder + QStringLiteral("/notifications.json");
    setup.center.soundFile = [] { return QString(); };
    setup.wakeBus = [] { return QDBusConnection(QStringLiteral("tokala-bench-no-bus")); };
    setup.panelStateFile = folder + QStringLiteral("/panel-alerts.json");
    return std::make_unique<Notifications>(std::move(setup));
}

void BM_RefreshSoak(benchmark::State &state)
{
    const int cycles = int(state.range(0));
    const int warmUp = std::max(1, std::min(200, cycles / 10));
    QTemporaryDir folder;
    ServiceThread service;
    const QDate today = ReminderData::beijingToday();
    const QJsonObject page = dataOf(ReminderData::remindersAnswer(reminderCount, today)).toObject();
    const QJsonObject pages[] = {page, withChangedTitle(page)};
    service.serve(
        QStringLiteral("completed"), dataOf(ReminderData::completedAnswer(completedCount, today)));
    service.serve(QStringLiteral("holidays"), dataOf(ReminderData::holidaysAnswer(today)));

    const std::unique_ptr<Notifications> alerts = makeNotifications(folder.path());
    const std::unique_ptr<AuthStore> auth = service.service().makeAuth();
    ReminderStore::Options options = service.service().storeOptions();
    options.rescheduleAlerts
        = [&alerts](const QList<Reminder> &items) { startDetached(alerts->reschedule(items)); };
    ReminderStore store(options);
    PanelView panel(*auth, store, {});
    panel.setMode(PanelMode::all);
    panel.resize(336, 596);
    panel.show();

    const auto refresh = [&](int n) {
        service.serve(QStringLiteral("reminders"), pages[n % 2]);
        if (n % forgetRequestsEvery == 0)
            service.run([&service] { service.service().clearRequests(); });
        test::awaitTask(store.load(*auth, n % 30 == 0), refreshLimitMs);
        QCoreApplication::processEvents();
        return store.items().size() == reminderCount && !store.errorText();
    };
    soak(state, "refreshes", warmUp, cycles, refresh, "a refresh did not bring the reminders");
}

void BM_AlertPanelSoak(benchmark::State &state)
{
    const int cycles = int(state.range(0));
    const int warmUp = std::max(1, std::min(50, cycles / 10));
    AlertPanel panels(AlertPanel::Options {.soundEnabled = [] { return false; }});
    const auto showAndDismiss = [&panels](int n) {
        panels.show({.title = QStringLiteral("提醒 %1：给妈妈打电话").arg(n),
            .body = QStringLiteral("待办 · 09:00"),
            .seconds = 20});
        QCoreApplication::processEvents();
        AlertPanelView *view = panels.panel();
        if (!view)
            return false;
        view->closeButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return panels.panel() == nullptr;
    };
    soak(state, "alert panels", warmUp, cycles, showAndDismiss,
        "an alert panel did not open and close");
}

QtMessageHandler previousHandler = nullptr;

void dropRepeatedNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler && !message.contains(QLatin1StringView("does not support raise()")))
        previousHandler(type, context, message);
}

// `--name=N` out of argv: its value, or `fallback` without it.
int takeCount(int &argc, char **argv, const char *name, int fallback)
{
    const std::string prefix = std::string("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0)
            continue;
        const int value = std::atoi(argv[i] + prefix.size());
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return value > 0 ? value : fallback;
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    const int refreshes = takeCount(argc, argv, "refreshes", 10'000);
    const int panels = takeCount(argc, argv, "panels", 1'000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The settings the alerts read, away from the user's own.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_STATE_HOME", settings.filePath(QStringLiteral("state")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Thousands of the same lines ("已排 2 条本地通知", the offscreen platform's "does not support
    // raise()") would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("tokala.*.info=false"));
    previousHandler = qInstallMessageHandler(dropRepeatedNotes);
    benchmark::RegisterBenchmark("BM_RefreshSoak", BM_RefreshSoak)
        ->Arg(refreshes)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_AlertPanelSoak", BM_AlertPanelSoak)
        ->Arg(panels)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What a row of the 全部 tab costs in resident memory: the main window's panel, signed in with 90
// reminders from the loopback service, first on its calendar tab; then the 全部 tab opened and
// painted. The growth of resident memory divided by the reminders is "KiB_per_row" (goal: at most
// 10 KiB a row); the widgets made for it, per row, beside it.
//
// One measurement per process: memory freed by an earlier one would be taken again without
// growing the process, so the benchmark runs a single iteration. The store reads its login token
// from a private keyring (tests/support/with-keyring).
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "ProcReadings.h"
#include "ReminderData.h"
#include "ServiceThread.h"

#include "account/AuthStore.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/PanelView.h"
#include "store/ReminderStore.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace tokala;
using namespace tokala::bench;

constexpr int reminderCount = 90;
constexpr int completedCount = 20;
constexpr int waitLimitMs = 30'000;
constexpr int settleMs = 300;

QJsonValue dataOf(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value(QLatin1StringView("data"));
}

// Runs the event loop for `ms` milliseconds: layouts, paints and deferred deletions happen.
void settle(int ms = settleMs)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The rows of `list` that show a reminder (not a group's heading).
int reminderRows(const PanelListView &list)
{
    const PanelListModel &model = *list.panelModel();
    int rows = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        rows += model.reminderAt(row) != nullptr ? 1 : 0;
    return rows;
}

void BM_AllTabMemoryPerRow(benchmark::State &state)
{
    ServiceThread service;
    const QDate today = ReminderData::beijingToday();
    service.serve(
        QStringLiteral("reminders"), dataOf(ReminderData::remindersAnswer(reminderCount, today)));
    service.serve(
        QStringLiteral("completed"), dataOf(ReminderData::completedAnswer(completedCount, today)));
    service.serve(QStringLiteral("holidays"), dataOf(ReminderData::holidaysAnswer(today)));
    const std::unique_ptr<AuthStore> auth = service.service().makeAuth();
    const std::unique_ptr<ReminderStore> store = service.service().makeStore();

    PanelView panel(*auth, *store, {});
    panel.resize(336, 596);
    panel.show(); // the calendar tab; starts a full refresh
    const bool loaded = test::waitUntil(
        [&] { return !store->loading() && store->items().size() == reminderCount; }, waitLimitMs);
    settle();
    if (!loaded) {
        state.SkipWithError("the store did not fill");
        return;
    }
    for (auto _ : state) {
        const qint64 before = proc::residentKiB().value_or(0);
        const qsizetype widgetsBefore = QApplication::allWidgets().size();
        panel.setMode(PanelMode::all);
        settle();
        auto *list = panel.findChild<PanelListView *>(QStringLiteral("content.all"));
        if (!list || !list->isVisible()) {
            state.SkipWithError("the 全部 tab shows no list");
            return;
        }
        list->viewport()->repaint();
        settle();
        const qint64 after = proc::residentKiB().value_or(0);
        const int rows = std::max(1, reminderRows(*list));
        state.counters["rows"] = rows;
        state.counters["rss_before_KiB"] = double(before);
        state.counters["rss_growth_KiB"] = double(after - before);
        state.counters["KiB_per_row"] = double(after - before) / rows;
        state.counters["widgets_per_row"]
            = double(QApplication::allWidgets().size() - widgetsBefore) / rows;
    }
}
BENCHMARK(BM_AllTabMemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

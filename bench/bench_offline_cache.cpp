// The offline copy at 10,000 reminders: the whole save (snapshot → JSON → file) and the whole
// load (file → JSON → records), as a worker thread runs them, and what a save costs the thread
// that asks for it (the main thread), with new data and with data unchanged since the last save.
#include "ReminderData.h"

#include "service/APIEnvelope.h"
#include "service/ReminderRecords.h"
#include "store/OfflineCache.h"
#include "store/OfflineCopyWriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tokala;
namespace ReminderData = tokala::bench::ReminderData;

const QString token = QStringLiteral("bench-token");

template <typename Page>
QList<Reminder> remindersOf(const QByteArray &body)
{
    json::Decoded<APIEnvelope<Page>> answer = decodeEnvelope<Page>(body);
    if (!answer || !answer->data)
        qFatal("the bench data did not decode");
    return std::move(answer->data->list);
}

// A busy account's data, as a refresh leaves it in the store.
OfflineSnapshot snapshotOf(int count)
{
    const QDate today = ReminderData::beijingToday();
    OfflineSnapshot snapshot;
    snapshot.savedAt = QDateTime::currentDateTimeUtc();
    snapshot.items = remindersOf<ReminderPage>(ReminderData::remindersAnswer(count, today));
    snapshot.completed = remindersOf<ReminderPage>(ReminderData::completedAnswer(60, today));
    snapshot.stats = ReminderStats {count + 60, count, 60};
    return snapshot;
}

void report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Encoding and writing the file, all of which ran on the main thread after every refresh.
void saveCopy(benchmark::State &state)
{
    const QTemporaryDir home;
    const OfflineCache cache(home.filePath(QStringLiteral("offline.json")));
    OfflineSnapshot snapshot = snapshotOf(int(state.range(0)));
    for (auto _ : state) {
        snapshot.savedAt = snapshot.savedAt.addSecs(60);
        cache.save(snapshot, token);
    }
    report(state);
}

// Reading and decoding the file, which ran on the main thread at start.
void loadCopy(benchmark::State &state)
{
    const QTemporaryDir home;
    const OfflineCache cache(home.filePath(QStringLiteral("offline.json")));
    cache.save(snapshotOf(int(state.range(0))), token);
    for (auto _ : state) {
        std::optional<OfflineSnapshot> copy = cache.load(token);
        if (!copy || copy->items.size() != state.range(0)) {
            state.SkipWithError("the copy did not load");
            break;
        }
        benchmark::DoNotOptimize(copy);
    }
    report(state);
}

// What a refresh's save costs the main thread now: the comparison with the last save and the
// queued task (the write itself is waited for outside the measurement). `changed` gives each save
// new data (its last reminder changed, so the comparison reads them all); otherwise only the time
// of syncing moves, a minute per save.
void queueSave(benchmark::State &state, bool changed)
{
    const QTemporaryDir home;
    OfflineCopyWriter writer(home.filePath(QStringLiteral("offline.json")));
    OfflineSnapshot snapshot = snapshotOf(int(state.range(0)));
    writer.save(snapshot, token);
    writer.waitForWrites();
    for (auto _ : state) {
        state.PauseTiming();
        writer.waitForWrites();
        snapshot.savedAt = snapshot.savedAt.addSecs(60);
        if (changed) // a new list, as a refresh that brought a change sets it
            snapshot.items.last().title += u'.';
        state.ResumeTiming();
        writer.save(snapshot, token);
    }
    writer.waitForWrites();
    report(state);
}

void queueChangedSave(benchmark::State &state)
{
    queueSave(state, true);
}

void queueUnchangedSave(benchmark::State &state)
{
    queueSave(state, false);
}

#define OFFLINE_BENCHMARK(name)                                                                    \
    BENCHMARK(name)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)

OFFLINE_BENCHMARK(saveCopy);
OFFLINE_BENCHMARK(loadCopy);
// A fixed count: the measured part is short beside the paused one, and Google Benchmark would
// otherwise repeat it until the measured time alone adds up.
#define QUEUE_BENCHMARK(name)                                                                      \
    BENCHMARK(name)->Arg(10'000)->Iterations(30)->Unit(benchmark::kMicrosecond)

QUEUE_BENCHMARK(queueChangedSave);
QUEUE_BENCHMARK(queueUnchangedSave);

} // namespace

// The reminder store's caches and views over a store holding 100, 1,000 and 10,000 reminders:
// rebuild() (the pending list, the calendar dots and the holiday names), typing a search text,
// and each list the panel reads. The store fills itself the way the program does: a full refresh
// against a loopback service, with the login token in the (private) keyring.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "ReminderData.h"

#include "account/AuthStore.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace tokala;
using namespace tokala::test;
namespace ReminderData = tokala::bench::ReminderData;

constexpr int completedCount = 60; // the page size the store asks for

// The loopback service, the signed-in login and one filled store per size, made on first use and
// kept until the application goes.
class StoreFixture final : public QObject
{
public:
    static StoreFixture &instance()
    {
        static auto *const fixture = new StoreFixture(QCoreApplication::instance());
        return *fixture;
    }

    // A store after a full refresh that brought `count` reminders; nullptr when that failed.
    ReminderStore *store(int count)
    {
        std::unique_ptr<ReminderStore> &slot = m_stores[count];
        if (!slot)
            slot = load(count);
        return slot.get();
    }

private:
    explicit StoreFixture(QObject *parent)
        : QObject(parent)
    {
        if (!m_service.start())
            qFatal("the loopback service did not start");
        m_service.reset();
        m_auth = m_service.makeAuth();
        if (m_auth->state() != AuthStore::LoginState::loggedIn)
            qFatal("no login: is the keyring running (tests/support/with-keyring)?");
    }

    // Statistics, profile, membership, delivery log and check-in answer an empty object: nothing
    // is measured on them.
    std::unique_ptr<ReminderStore> load(int count)
    {
        m_service.overrides.insert(
            QStringLiteral("reminders"), {200, ReminderData::remindersAnswer(count, m_today)});
        m_service.overrides.insert(QStringLiteral("completed"),
            {200, ReminderData::completedAnswer(completedCount, m_today)});
        m_service.overrides.insert(
            QStringLiteral("holidays"), {200, ReminderData::holidaysAnswer(m_today)});
        auto store = m_service.makeStore();
        awaitTask(store->load(*m_auth, true), 60'000);
        if (store->items().size() != count || store->completed().size() != completedCount
            || store->holidays().isEmpty())
            return nullptr;
        return store;
    }

    FakeReminderService m_service;
    std::unique_ptr<AuthStore> m_auth;
    std::map<int, std::unique_ptr<ReminderStore>> m_stores;
    QDate m_today = ReminderData::beijingToday();
};

// Runs `work` on the store of state.range(0) reminders.
template <typename Work>
void measure(benchmark::State &state, Work work)
{
    const int count = int(state.range(0));
    ReminderStore *store = StoreFixture::instance().store(count);
    if (!store) {
        state.SkipWithError("the store did not fill");
        return;
    }
    for (auto _ : state)
        work(*store);
    state.counters["pending"] = double(store->pendingCache().size());
}

// Recomputing the caches after a refresh that brought nothing new (each cache compares equal and
// notifies nobody).
void rebuild(benchmark::State &state)
{
    measure(state, [](ReminderStore &store) { store.rebuild(); });
}

// Typing a search text and deleting it again: two rebuilds that change every cache.
void searchAndClear(benchmark::State &state)
{
    const QString keyword = QStringLiteral("生日");
    measure(state, [&keyword](ReminderStore &store) {
        store.setKeyword(keyword);
        store.setKeyword(QString());
    });
}

void upcoming(benchmark::State &state)
{
    measure(state, [](ReminderStore &store) { benchmark::DoNotOptimize(store.upcoming()); });
}

void byType(benchmark::State &state)
{
    measure(state, [](ReminderStore &store) { benchmark::DoNotOptimize(store.byType()); });
}

void groupsOnToday(benchmark::State &state)
{
    const DayKey today = BJ::today(0);
    measure(
        state, [&today](ReminderStore &store) { benchmark::DoNotOptimize(store.groups(today)); });
}

// With a search text; without one the list is handed out as it is.
void visibleCompleted(benchmark::State &state)
{
    ReminderStore *store = StoreFixture::instance().store(int(state.range(0)));
    if (store)
        store->setKeyword(QStringLiteral("生日"));
    measure(
        state, [](ReminderStore &store) { benchmark::DoNotOptimize(store.visibleCompleted()); });
    if (store)
        store->setKeyword(QString());
}

void upcomingHolidays(benchmark::State &state)
{
    measure(
        state, [](ReminderStore &store) { benchmark::DoNotOptimize(store.upcomingHolidays()); });
}

void todayCount(benchmark::State &state)
{
    measure(state, [](ReminderStore &store) { benchmark::DoNotOptimize(store.todayCount()); });
}

// What one refresh costs the store after decoding, with the panel then reading every list once.
void rebuildAndViews(benchmark::State &state)
{
    const DayKey today = BJ::today(0);
    measure(state, [&today](ReminderStore &store) {
        store.rebuild();
        benchmark::DoNotOptimize(store.upcoming());
        benchmark::DoNotOptimize(store.byType());
        benchmark::DoNotOptimize(store.groups(today));
        benchmark::DoNotOptimize(store.visibleCompleted());
        benchmark::DoNotOptimize(store.upcomingHolidays());
        benchmark::DoNotOptimize(store.todayCount());
    });
}

#define STORE_BENCHMARK(name)                                                                      \
    BENCHMARK(name)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)

STORE_BENCHMARK(rebuild);
STORE_BENCHMARK(searchAndClear);
STORE_BENCHMARK(upcoming);
STORE_BENCHMARK(byType);
STORE_BENCHMARK(groupsOnToday);
STORE_BENCHMARK(visibleCompleted);
STORE_BENCHMARK(upcomingHolidays);
STORE_BENCHMARK(todayCount);
STORE_BENCHMARK(rebuildAndViews);

} // namespace

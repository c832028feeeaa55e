// The stand-in service's reminder list: one page of 100 reminders (the client's page size) for a
// user with 100, 1,000 or 10,000 of them, answered from the SQLite file as a request is, without
// the HTTP side. A page should cost the same whatever the user's count.
#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "Reminders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace tokala::devserver;

constexpr qint64 pageSize = 100;

// A draft of the i-th reminder: mostly to-dos over the coming year, and every recurring kind.
ReminderDraft draft(int i)
{
    ReminderDraft draft;
    draft.title = QStringLiteral("提醒 %1").arg(i);
    const auto config = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    switch (i % 10) {
    case 6:
        draft.type = QStringLiteral("birthday");
        draft.config = {{QStringLiteral("month"), i % 12 + 1}, {QStringLiteral("day"), i % 28 + 1}};
        break;
    case 7:
        draft.type = QStringLiteral("weekly");
        draft.config = {{QStringLiteral("mode"), QStringLiteral("custom")},
            {QStringLiteral("weekdays"), QJsonArray {i % 7}}};
        break;
    case 8:
        draft.type = QStringLiteral("annual");
        draft.config = config(R"({"months":[1,4,7,10],"days":[1,15]})");
        break;
    case 9:
        draft.type = QStringLiteral("health");
        draft.config = config(R"({"intervals":["09:00","15:00"]})");
        break;
    default:
        draft.type = QStringLiteral("todo");
        draft.config = {{QStringLiteral("date"),
            QDate(2026, 5, 7).addDays(i * 37 % 365).toString(Qt::ISODate)}};
    }
    return draft;
}

// A member (no quota) with `count` reminders, a tenth of them completed, in a fresh data file.
class Account final
{
public:
    explicit Account(int count)
        : m_clock(QDateTime(QDate(2026, 5, 7), QTime(10, 0), QTimeZone(8 * 3600)))
        , m_accounts(m_database, m_clock)
        , m_reminders(m_database, m_accounts, m_clock)
    {
        if (m_database.open(m_folder.filePath(QStringLiteral("bench.sqlite"))))
            return;
        const Outcome<UserRecord> user = m_accounts.ensure(QStringLiteral("bench"));
        if (!user
            || !m_accounts.patch(QStringLiteral("bench"), {{QStringLiteral("is_member"), true}}))
            return;
        QList<ReminderDraft> drafts;
        for (int i = 0; i < count; ++i)
            drafts.append(draft(i));
        const Outcome<QStringList> ids = m_reminders.insert(user->id, drafts);
        if (!ids)
            return;
        Transaction transaction(m_database);
        for (qsizetype i = 3; i < ids->size(); i += 10)
            m_reminders.setState(ids->at(i), QStringLiteral("completed"), std::nullopt);
        if (transaction.commit())
            m_userId = user->id;
    }

    [[nodiscard]] bool ready() const { return !m_userId.isEmpty(); }
    [[nodiscard]] ManualClock &clock() { return m_clock; }

    // The page's reminders and the list's total; nullopt on a failure.
    std::optional<std::pair<qsizetype, qint64>> list(qint64 page)
    {
        const Outcome<QJsonObject> answer = m_reminders.list(m_userId,
            {{QStringLiteral("action"), QStringLiteral("list")},
                {QStringLiteral("filter"),
                    QJsonObject {
                        {QStringLiteral("page"), page}, {QStringLiteral("pageSize"), pageSize}}}});
        if (!answer)
            return std::nullopt;
        return std::pair {answer->value(QLatin1StringView("list")).toArray().size(),
            answer->value(QLatin1StringView("total")).toInteger()};
    }

private:
    QTemporaryDir m_folder;
    ManualClock m_clock;
    Database m_database;
    Accounts m_accounts;
    Reminders m_reminders;
    QString m_userId;
};

// The page of `state.range(0)` reminders that `pageOf(total)` names, again and again.
template <typename PageOf>
void listPage(benchmark::State &state, PageOf pageOf)
{
    Account account(int(state.range(0)));
    const auto first = account.list(1); // the first answer also sets every reminder's place
    if (!account.ready() || !first) {
        state.SkipWithError("the account could not be set up");
        return;
    }
    const qint64 page = pageOf(first->second);
    for (auto _ : state) {
        const auto answer = account.list(page);
        if (!answer || answer->first == 0) {
            state.SkipWithError("the page was empty");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}

void listFirstPage(benchmark::State &state)
{
    listPage(state, [](qint64) { return 1; });
}

void listLastPage(benchmark::State &state)
{
    listPage(state, [](qint64 total) { return (total + pageSize - 1) / pageSize; });
}

// The first page on each of the following days: the reminders whose day has passed (every
// day's, this week's, …) are placed again first.
void listFirstPageNextDay(benchmark::State &state)
{
    Account account(int(state.range(0)));
    if (!account.ready() || !account.list(1)) {
        state.SkipWithError("the account could not be set up");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        account.clock().advanceSeconds(24 * 3600);
        state.ResumeTiming();
        const auto answer = account.list(1);
        if (!answer || answer->first == 0) {
            state.SkipWithError("the page was empty");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}

#define LIST_BENCHMARK(name)                                                                       \
    BENCHMARK(name)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)

LIST_BENCHMARK(listFirstPage);
LIST_BENCHMARK(listLastPage);
LIST_BENCHMARK(listFirstPageNextDay)->Iterations(200);

} // namespace

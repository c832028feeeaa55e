// Reading the reminders page: the body of reminder-crud "list" through the decoders the client
// uses for it (the envelope, then the page with every reminder and its schedule). The two halves
// are measured on their own as well: Qt's JSON parser, and our records over the parsed value.
#include "ReminderData.h"

#include "service/APIEnvelope.h"
#include "service/ReminderRecords.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace tokala;
namespace ReminderData = tokala::bench::ReminderData;

QByteArray answerBody(int count)
{
    return ReminderData::remindersAnswer(count, ReminderData::beijingToday());
}

void report(benchmark::State &state, const QByteArray &body)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * body.size());
}

// Body → records, as the client does it for every answer.
void decodeRemindersPage(benchmark::State &state)
{
    const QByteArray body = answerBody(int(state.range(0)));
    for (auto _ : state) {
        json::Decoded<APIEnvelope<ReminderPage>> answer = decodeEnvelope<ReminderPage>(body);
        if (!answer || !answer->data || answer->data->list.size() != state.range(0)) {
            state.SkipWithError("the page did not decode");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    report(state, body);
}

// Only the JSON parser: body → QJsonDocument.
void parseJson(benchmark::State &state)
{
    const QByteArray body = answerBody(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    report(state, body);
}

// Only the records: the parsed page → ReminderPage.
void decodeParsedPage(benchmark::State &state)
{
    const QByteArray body = answerBody(int(state.range(0)));
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QLatin1StringView("data"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReminderPage::fromJson(data));
    report(state, body);
}

#define DECODE_BENCHMARK(name)                                                                     \
    BENCHMARK(name)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)

DECODE_BENCHMARK(decodeRemindersPage);
DECODE_BENCHMARK(parseJson);
DECODE_BENCHMARK(decodeParsedPage);

} // namespace

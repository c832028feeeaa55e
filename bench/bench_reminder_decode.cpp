// Reading the reminders page: the body of reminder-crud "list" through the decoders the client
// uses for it (the envelope, then the page with every reminder and its schedule), read by the fast
// reader as the client does, and by Qt's parser, the general path an unusual answer takes.
#include "ReminderData.h"

#include "service/APIEnvelope.h"
#include "service/ReminderRecords.h"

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

// The same through Qt's parser.
void decodeRemindersPageWithQt(benchmark::State &state)
{
    const QByteArray body = answerBody(int(state.range(0)));
    for (auto _ : state) {
        json::Decoded<APIEnvelope<ReminderPage>> answer = decodeEnvelopeWithQt<ReminderPage>(body);
        if (!answer || !answer->data || answer->data->list.size() != state.range(0)) {
            state.SkipWithError("the page did not decode");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    report(state, body);
}

#define DECODE_BENCHMARK(name)                                                                     \
    BENCHMARK(name)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)

DECODE_BENCHMARK(decodeRemindersPage);
DECODE_BENCHMARK(decodeRemindersPageWithQt);

} // namespace

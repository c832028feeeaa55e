// Feeds arbitrary bytes to every decoder of service answers. Whatever the bytes, each decoder
// must end in a value or a decoding error; the sanitizers turn any crash, overflow or undefined
// behaviour into a finding.
#include "service/APIEnvelope.h"
#include "service/AccountRecords.h"
#include "service/BJ.h"
#include "service/OperationRecords.h"
#include "service/ReminderRecords.h"
#include "service/StoreRecords.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

using namespace tokala;

namespace {

// Re-encoding a decoded store record and decoding it again must give the same record.
template <typename T>
void checkRoundTrip(const T &record)
{
    const json::Decoded<T> again = T::fromJson(record.toJson());
    if (!again || !(*again == record))
        std::abort();
}

template <typename T>
void decode(const QByteArray &body)
{
    (void)decodeEnvelope<T>(body);
}

void exerciseReminders(const QByteArray &body)
{
    // The fast reader of reminder pages must agree with Qt's whenever it answers at all.
    if (const std::optional<APIEnvelope<ReminderPage>> fast
        = FastEnvelopeDecoder<ReminderPage>::decode(body)) {
        const json::Decoded<APIEnvelope<ReminderPage>> general
            = decodeEnvelopeWithQt<ReminderPage>(body);
        if (!general || general->code != fast->code || general->msg != fast->msg
            || general->data != fast->data)
            std::abort();
    }
    const json::Decoded<APIEnvelope<ReminderPage>> page = decodeEnvelope<ReminderPage>(body);
    if (!page || !page->data)
        return;
    for (const Reminder &reminder : page->data->list) {
        (void)reminder.anniversaryElapsed();
        if (const std::optional<DayKey> day = reminder.dueDay())
            (void)BJ::moment(*day, reminder.time);
    }
}

void exerciseSendLogs(const QByteArray &body)
{
    const json::Decoded<APIEnvelope<SendLogPage>> page = decodeEnvelope<SendLogPage>(body);
    if (!page || !page->data)
        return;
    for (const SendLog &log : page->data->list) {
        (void)log.sentAtBeijing();
        (void)log.failedChannels();
    }
}

void exerciseStore(const QByteArray &body)
{
    const json::Decoded<APIEnvelope<StoreList>> list = decodeEnvelope<StoreList>(body);
    if (list && list->data)
        checkRoundTrip(*list->data);
    const json::Decoded<APIEnvelope<StorePreview>> preview = decodeEnvelope<StorePreview>(body);
    if (preview && preview->data)
        checkRoundTrip(*preview->data);
    const json::Decoded<APIEnvelope<QList<StoreInstalled>>> mine
        = decodeEnvelope<QList<StoreInstalled>>(body);
    if (mine && mine->data) {
        for (const StoreInstalled &installed : *mine->data)
            checkRoundTrip(installed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    (void)Head::fromBody(body);
    decode<DesktopSession>(body);
    decode<PollResult>(body);
    decode<UserInfo>(body);
    decode<MembershipStatus>(body);
    decode<CheckinInfo>(body);
    decode<ReminderStats>(body);
    decode<HolidayList>(body);
    decode<TitleAck>(body);
    decode<MiniProgramCode>(body);
    decode<MiniProgramLink>(body);
    exerciseReminders(body);
    exerciseSendLogs(body);
    exerciseStore(body);

    // The date helpers take text straight from the service as well.
    const QString text = QString::fromUtf8(body.left(64));
    const qsizetype split = text.indexOf(u' ');
    (void)BJ::moment(QStringView(text).left(split < 0 ? text.size() : split),
        split < 0 ? QStringView() : QStringView(text).sliced(split + 1));
    return 0;
}

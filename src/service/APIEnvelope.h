#pragma once

#include "service/JsonCodec.h"

#include <QByteArray>

#include <optional>

namespace tokala {

// The wrapper around every answer of the service: {"code": …, "msg": …, "data": …}.
// `code` is required; `msg` may be missing or null but not of another type; `data` may be
// missing or null, and when present must decode as the payload.
template <typename T>
struct APIEnvelope final {
    qint64 code = 0;
    std::optional<QString> msg;
    std::optional<T> data;
};

// The envelope with its payload still undecoded.
struct RawEnvelope final {
    qint64 code = 0;
    std::optional<QString> msg;
    std::optional<QJsonValue> data;

    // Parses a response body. The body must be one JSON object.
    [[nodiscard]] static json::Decoded<RawEnvelope> fromBody(const QByteArray &body);
};

// What an answer without a result is read for: the code and the message, `data` ignored.
struct Head final {
    qint64 code = 0;
    std::optional<QString> msg;

    [[nodiscard]] static json::Decoded<Head> fromBody(const QByteArray &body);
};

// A faster reader of a whole answer for a payload that can be large; it gives nothing whenever
// it is not sure, and the general path below then decides. Specialised next to the payload's
// record (ReminderPage).
template <typename T>
struct FastEnvelopeDecoder final {
    [[nodiscard]] static std::optional<APIEnvelope<T>> decode(const QByteArray &) { return {}; }
};

// The answer read with Qt's parser, by the rules above.
template <typename T>
[[nodiscard]] json::Decoded<APIEnvelope<T>> decodeEnvelopeWithQt(const QByteArray &body)
{
    json::Decoded<RawEnvelope> raw = RawEnvelope::fromBody(body);
    if (!raw)
        return unexpected(raw.error());
    APIEnvelope<T> envelope {raw->code, std::move(raw->msg), std::nullopt};
    if (raw->data) {
        json::Decoded<T> data = JsonCodec<T>::decode(*raw->data);
        if (!data)
            return json::failureAt(u"data", data.error());
        envelope.data = std::move(data).value();
    }
    return envelope;
}

template <typename T>
[[nodiscard]] json::Decoded<APIEnvelope<T>> decodeEnvelope(const QByteArray &body)
{
    if (std::optional<APIEnvelope<T>> fast = FastEnvelopeDecoder<T>::decode(body))
        return std::move(*fast);
    return decodeEnvelopeWithQt<T>(body);
}

} // namespace tokala

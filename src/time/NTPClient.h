#pragma once

#include "time/NTPError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// How far the local clock is from one time server, by a single SNTP exchange (RFC 4330): one
// 48-byte request out, one reply in. Only the offset is measured; the local clock is never set.
// Stateless: every query owns its socket, timer and completion guard, so any number may run at
// once.
namespace tokala::NTPClient {

inline constexpr quint16 defaultPort = 123;
inline constexpr qsizetype packetSize = 48;
// Seconds from 1900-01-01 (the NTP epoch) to 1970-01-01 (the Unix epoch).
inline constexpr qint64 unixEpochInNTP = 2'208'988'800;

// Writes Unix seconds as an NTP timestamp (big-endian whole seconds since 1900 and the fraction in
// units of 2^-32 s) into bytes index..index+7, which must exist. The seconds are those of the
// current NTP era: from 2036-02-07 06:28:16 UTC they start again at 0, as the protocol counts.
void writeTimestamp(double unixSeconds, QByteArray &bytes, qsizetype index);

// Reads the NTP timestamp at bytes index..index+7 (which must exist) as Unix seconds, taking
// the seconds field in era 0 (1900 to 2036).
[[nodiscard]] double readTimestamp(const QByteArray &bytes, qsizetype index);

// The client request: all zero but byte 0 (leap 0, version 4, mode 3) and the transmit timestamp.
[[nodiscard]] QByteArray requestPacket(double sentAt);

// Validates a reply to `requestPacket` and returns the offset, server time minus local time,
// positive when the local clock is behind. `sentAt` and `receivedAt` are the local send and
// receive times. Fails with NTPError::invalidResponse naming the first defect found.
[[nodiscard]] Expected<double, NTPError> offset(
    const QByteArray &response, const QByteArray &requestPacket, double sentAt, double receivedAt);

// One query to `host` on UDP `port`: at most `timeoutSeconds` until a reply, then the offset.
// Fails with NTPError, or with Cancelled at once when `cancel` is cancelled; the socket is
// closed as soon as the query ends, whichever way.
[[nodiscard]] QCoro::Task<NTPResult> offset(
    QString host, double timeoutSeconds, CancelToken cancel = {}, quint16 port = defaultPort);

} // namespace tokala::NTPClient

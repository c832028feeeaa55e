/*
 * Builds and reads SNTP packets and turns a reply into an offset. requestPacket writes the client
 * header and the transmit timestamp. The pure offset checks a reply against that request and
 * applies the four-timestamp formula. The coroutine offset runs one NTPExchange, which owns the
 * socket and calls back into these functions. Timestamps convert between Unix seconds as double
 * and NTP's 32-bit seconds plus 32-bit fraction, and reads are placed in the era nearest the local
 * clock.
 */
#include "time/NTPClient.h"

#include "time/NTPExchange.h"

#include <QCoroSignal>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tokala::NTPClient {
namespace {

// Byte offsets of the originate, receive and transmit timestamps in the 48-byte packet.
constexpr double eraSeconds = 4294967296.0; // 2^32: one NTP era, and fraction units per second
constexpr qsizetype originateAt = 24;
constexpr qsizetype receiveAt = 32;
constexpr qsizetype transmitAt = 40;
constexpr qsizetype timestampSize = 8;
constexpr char clientHeader = 0x23; // leap indicator 0, version 4, mode 3 (client)
constexpr quint8 serverMode = 4;

[[nodiscard]] bool holdsTimestampAt(const QByteArray &bytes, qsizetype index)
{
    // Written as index <= size − 8, so the check needs no addition on index.
    return index >= 0 && index <= bytes.size() - timestampSize;
}

[[nodiscard]] bool isAllZero(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == 0; });
}

// The timestamp at `index` in the NTP era that puts it nearest to `pivot` (Unix seconds). Within
// 68 years of the pivot this is the era-0 reading unchanged; past 2036 it keeps server times in
// the same era as the local clock.
[[nodiscard]] double readTimestampNear(const QByteArray &bytes, qsizetype index, double pivot)
{
    const double eraZero = readTimestamp(bytes, index);
    // Pivot 2,100,000,000 with wrapped NTP seconds 14,021,504 reads as −2,194,967,296 in era 0;
    // the difference is exactly 2^32, so eras = 1, and the result is 2,100,000,000.
    const double eras = std::round((pivot - eraZero) / eraSeconds);
    // A non-finite pivot leaves the era-0 reading as it is.
    return std::isfinite(eras) ? eraZero + eras * eraSeconds : eraZero;
}

[[nodiscard]] Unexpected<NTPError> invalid(const char16_t *defect)
{
    return unexpected(NTPError::invalidResponse(QString::fromUtf16(defect)));
}

[[nodiscard]] std::chrono::milliseconds toDuration(double seconds)
{
    // Like the HTTPS timeout: rounded up, clamped to 0 through the largest int in milliseconds,
    // and NaN gives 0.
    constexpr double longest = std::numeric_limits<int>::max();
    const double ms = std::ceil(seconds * 1000.0);
    return std::chrono::milliseconds(
        std::isnan(ms) ? 0 : static_cast<qint64>(std::clamp(ms, 0.0, longest)));
}

} // namespace

void writeTimestamp(double unixSeconds, QByteArray &bytes, qsizetype index)
{
    Q_ASSERT(holdsTimestampAt(bytes, index));
    if (!holdsTimestampAt(bytes, index))
        return;
    const double ntp = unixSeconds + static_cast<double>(unixEpochInNTP);
    quint32 seconds = 0;
    quint32 fraction = 0;
    if (std::isfinite(ntp)) {
        const double whole = std::floor(ntp);
        // Reduced into 0..2^32−1 so the cast to quint32 is defined; a time before 1900 wraps to
        // the top of the era.
        double inEra = std::fmod(whole, eraSeconds); // exact; negative before 1900
        if (inEra < 0)
            inEra += eraSeconds;
        seconds = static_cast<quint32>(inEra);
        // The fractional second scaled by 2^32: 0.5 s becomes 2^31.
        fraction = static_cast<quint32>((ntp - whole) * eraSeconds);
    }
    qToBigEndian(seconds, bytes.data() + index);
    qToBigEndian(fraction, bytes.data() + index + 4);
}

double readTimestamp(const QByteArray &bytes, qsizetype index)
{
    Q_ASSERT(holdsTimestampAt(bytes, index));
    if (!holdsTimestampAt(bytes, index))
        return 0;
    const auto seconds = qFromBigEndian<quint32>(bytes.constData() + index);
    const auto fraction = qFromBigEndian<quint32>(bytes.constData() + index + 4);
    // Subtracted in qint64, so seconds below the Unix epoch go negative instead of wrapping.
    const qint64 sinceUnixEpoch = static_cast<qint64>(seconds) - unixEpochInNTP;
    return static_cast<double>(sinceUnixEpoch) + static_cast<double>(fraction) / eraSeconds;
}

QByteArray requestPacket(double sentAt)
{
    QByteArray packet(packetSize, '\0');
    packet[0] = clientHeader;
    // The server echoes these bytes as its originate timestamp, which offset compares byte for
    // byte.
    writeTimestamp(sentAt, packet, transmitAt);
    return packet;
}

Expected<double, NTPError> offset(
    const QByteArray &response, const QByteArray &requestPacket, double sentAt, double receivedAt)
{
    if (response.size() < packetSize || requestPacket.size() < packetSize)
        return invalid(u"数据包长度不足");
    // The low three bits of byte 0 are the mode.
    if ((static_cast<quint8>(response[0]) & 0x07) != serverMode)
        return invalid(u"响应模式错误");
    const auto stratum = static_cast<quint8>(response[1]);
    // Stratum 0, which RFC 4330 uses for kiss-of-death replies, and 16 and above are refused.
    if (stratum < 1 || stratum > 15)
        return invalid(u"stratum 无效");
    const QByteArrayView bytes(response);
    // A reply whose originate timestamp is not our own transmit bytes answers some other request
    // and is refused.
    if (bytes.sliced(originateAt, timestampSize)
        != QByteArrayView(requestPacket).sliced(transmitAt, timestampSize))
        return invalid(u"originate timestamp 不匹配");
    if (isAllZero(bytes.sliced(receiveAt, timestampSize))
        || isAllZero(bytes.sliced(transmitAt, timestampSize)))
        return invalid(u"服务器时间戳为空");

    // Send 100.0, server receive 105.1, server send 105.2, local receive 100.5: ((5.1) + (4.7)) /
    // 2 = 4.9 s.
    const double t1 = sentAt;
    const double t2 = readTimestampNear(response, receiveAt, sentAt);
    const double t3 = readTimestampNear(response, transmitAt, sentAt);
    const double t4 = receivedAt;
    return ((t2 - t1) + (t3 - t4)) / 2;
}

QCoro::Task<NTPResult> offset(QString host, double timeoutSeconds, CancelToken cancel, quint16 port)
{
    if (cancel.isCancelled())
        co_return unexpected(Cancelled {});
    const std::unique_ptr<NTPExchange, LaterDeleter> exchange(
        new NTPExchange(std::move(host), port, toDuration(timeoutSeconds)));
    exchange->start(cancel);
    // start may finish the exchange at once, for instance on an already cancelled token; the
    // signal would not come again, so there is no wait then.
    if (!exchange->isFinished())
        co_await qCoro(exchange.get(), &NTPExchange::finished);
    co_return exchange->result();
}

} // namespace tokala::NTPClient

#pragma once

#include "util/Cancellation.h"
#include "util/Expected.h"

#include <QString>

namespace tokala {

// Where an offset came from: the SNTP host that answered, or the HTTPS source by the name
// TimeSources gives it ("Cloudflare", "TimeAPI", or the origin that replaced one of them).
class TimeSyncSource final
{
public:
    enum class Kind { ntp, https };

    [[nodiscard]] static TimeSyncSource ntp(QString host) { return {Kind::ntp, std::move(host)}; }
    [[nodiscard]] static TimeSyncSource https(QString name)
    {
        return {Kind::https, std::move(name)};
    }

    TimeSyncSource() = default;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &name() const { return m_name; }
    // "NTP · <host>" or "HTTPS 备用 · <name>".
    [[nodiscard]] QString statusText() const;

    friend bool operator==(const TimeSyncSource &, const TimeSyncSource &) = default;

private:
    TimeSyncSource(Kind kind, QString name)
        : m_kind(kind)
        , m_name(std::move(name))
    { }

    Kind m_kind = Kind::ntp;
    QString m_name;
};

// One measured offset: server time minus local time, in seconds.
struct TimeSyncResult final {
    TimeSyncSource source;
    double offset = 0;

    friend bool operator==(const TimeSyncResult &, const TimeSyncResult &) = default;
};

// Why the time could not be had; the message is the text shown to the user.
struct TimeSyncFailure final {
    QString message;

    [[nodiscard]] const QString &description() const { return message; }

    friend bool operator==(const TimeSyncFailure &, const TimeSyncFailure &) = default;
};

using TimeSyncOutcome = Expected<TimeSyncResult, OrCancelled<TimeSyncFailure>>;

} // namespace tokala

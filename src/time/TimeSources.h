#pragma once

#include <QStringList>
#include <QUrl>

namespace tokala {

// Where the clock asks for the time. The defaults below are the only place the public servers
// are named; tests point every source at 127.0.0.1.
struct TimeSources final {
    // SNTP servers in order of preference: Alibaba Cloud, China's National Time Service Center,
    // the China zone of the NTP Pool, Cloudflare, Apple.
    QStringList ntpHosts {
        QStringLiteral("ntp.aliyun.com"),
        QStringLiteral("ntp.ntsc.ac.cn"),
        QStringLiteral("cn.pool.ntp.org"),
        QStringLiteral("time.cloudflare.com"),
        QStringLiteral("time.apple.com"),
    };
    quint16 ntpPort = 123;

    // Scheme and host (and port) of the two HTTPS sources; their paths are fixed.
    QUrl cloudflareOrigin {QStringLiteral("https://www.cloudflare.com")};
    QUrl timeAPIOrigin {QStringLiteral("https://timeapi.io")};

    // How the log names an SNTP server: the host, followed by the port when it is not the
    // standard one ("127.0.0.1:9", "[::1]:9").
    [[nodiscard]] static QString ntpServerName(const QString &host, quint16 port);

    // The names the HTTPS sources go by in results and in the log: "Cloudflare" and "TimeAPI"
    // while their built-in origins are in place, else the origin asked instead.
    [[nodiscard]] QString cloudflareName() const;
    [[nodiscard]] QString timeAPIName() const;

    // The Cloudflare trace: <origin>/cdn-cgi/trace.
    [[nodiscard]] QUrl cloudflareTraceURL() const;
    // TimeAPI's current time in Beijing: <origin>/api/time/current/zone?timeZone=Asia%2FShanghai.
    [[nodiscard]] QUrl timeAPIURL() const;

    // The defaults, with what the environment overrides: TOKALA_NTP_SERVERS (comma-separated
    // host names, optionally followed by TOKALA_NTP_PORT) and TOKALA_TIME_HTTPS_ORIGINS (the
    // Cloudflare and TimeAPI origins, comma-separated). The demo and the tests use them to keep
    // the program off the public servers.
    [[nodiscard]] static TimeSources configured();
};

// How long one attempt may take, in seconds.
struct TimeSyncTimeouts final {
    double ntpSeconds = 2.5; // one SNTP exchange
    double httpsSeconds = 5.0; // one HTTPS request, from sending to the end of the body
};

} // namespace tokala

#pragma once

#include "Accounts.h"
#include "Clock.h"
#include "Faults.h"
#include "LoginSessions.h"
#include "Reminders.h"
#include "Server.h"
#include "Tokens.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tokala::devserver::test {

// What came back over HTTP.
struct HttpAnswer final {
    int status = 0; // 0: no HTTP answer
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 elapsedMs = 0;

    [[nodiscard]] QJsonObject json() const;
    [[nodiscard]] bool isEnvelope() const;
    [[nodiscard]] qint64 code() const; // -1 when there is no envelope
    [[nodiscard]] QString msg() const;
    [[nodiscard]] QJsonValue data() const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// The instant tests start at unless they say otherwise: Thursday 2026-05-07 10:00 in Beijing.
[[nodiscard]] QDateTime defaultStart();

// Runs a real server on 127.0.0.1 (a free port) with a data file in a temporary folder and a
// clock the test moves, and talks HTTP to it.
class DevServerHarness final
{
public:
    explicit DevServerHarness(ServerOptions options = {}, QDateTime start = defaultStart());
    ~DevServerHarness();
    Q_DISABLE_COPY_MOVE(DevServerHarness)

    // Starts (or, after `stop`, restarts on the same data file); false with a warning on failure.
    [[nodiscard]] bool start();
    void stop();

    [[nodiscard]] Server &server() { return *m_server; }
    [[nodiscard]] ManualClock &clock() { return m_clock; }
    [[nodiscard]] QString base() const { return m_server->baseUrl(); }
    [[nodiscard]] QString origin() const { return m_server->origin(); }
    [[nodiscard]] QString dataFile() const { return m_options.dataFile; }
    [[nodiscard]] QString folder() const { return m_folder.path(); }

    // POST a JSON object to base + "/" + path.
    [[nodiscard]] HttpAnswer post(
        const QString &path, const QJsonObject &body, const std::optional<QString> &token = {});
    // Any request to a URL below the origin ("/mp/api/…", "/phone", …).
    [[nodiscard]] HttpAnswer request(const QByteArray &method, const QString &originPath,
        const QByteArray &body = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {},
        int timeoutMs = 15'000);

    // Signs in through a QR session approved for `account`; the token.
    [[nodiscard]] QString login(const QString &account = QStringLiteral("demo"));
    // The envelope's data of a call that must succeed (an empty object after a failed check).
    [[nodiscard]] QJsonObject call(
        const QString &path, const QJsonObject &body, const QString &token);

private:
    ServerOptions m_options;
    ManualClock m_clock;
    QTemporaryDir m_folder;
    QNetworkAccessManager m_network;
    std::unique_ptr<Server> m_server;
};

} // namespace tokala::devserver::test

#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

namespace tokala::test {

// One request as the server received it.
struct RecordedRequest final {
    QByteArray method;
    QString path; // the request target, e.g. "/mp/api/reminder-crud"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// What the server answers.
struct CannedResponse final {
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    int delayMs = 0; // answer this much later
    bool hangUp = false; // close the connection without answering
    QByteArray location {}; // sent as the Location header unless empty
};

// A small HTTP/1.1 server on 127.0.0.1 for tests: records every request and answers each one
// with what the handler returns (by default 200 with an empty JSON envelope).
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<CannedResponse(const RecordedRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);

    // Starts listening on a free port; false when that failed.
    [[nodiscard]] bool start();
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" + suffix.
    [[nodiscard]] QString url(const QString &suffix = {}) const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers every request with the same response.
    void respondWith(CannedResponse response);

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // A port on 127.0.0.1 that nothing listens on (connections are refused).
    [[nodiscard]] static quint16 closedPort();

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const CannedResponse &response);

    QTcpServer m_server;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
};

} // namespace tokala::test

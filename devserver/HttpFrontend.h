#pragma once

#include "Outcome.h"
#include "Reply.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QTcpSocket;

namespace tokala::devserver {

class Admin;
class Api;
class Faults;
class PhonePage;

struct TlsFiles final {
    QString certificate; // PEM
    QString privateKey; // PEM, RSA or EC
};

struct FrontendSettings final {
    qint64 maxBodyBytes = 1024 * 1024; // larger bodies: HTTP 413
    qint64 maxRequestBytes = 8 * 1024 * 1024; // past this the connection is cut (413)
};

// The HTTP side: listens on 127.0.0.1, sends /mp/api/… to the service endpoints (applying the
// faults in force), /phone… to the confirmation page and /admin/… to the operator endpoints, and
// writes every answer. Everything else is HTTP 404. Requests from other machines are refused
// (403), and so are requests under a Host other than this server's own address (421).
class HttpFrontend final : public QObject
{
public:
    HttpFrontend(Api &api, PhonePage &phone, Admin &admin, Faults &faults,
        FrontendSettings settings = {}, QObject *parent = nullptr);
    ~HttpFrontend() override;
    Q_DISABLE_COPY_MOVE(HttpFrontend)

    // Starts listening; the port, or why it could not.
    [[nodiscard]] Outcome<quint16> listen(quint16 port, const std::optional<TlsFiles> &tls);

private:
    // What the handlers need of a request, copied so that it can outlive the server's own
    // request object (delayed answers).
    struct Incoming final {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray body;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray host;
        QByteArray origin;
        QHostAddress peer;
    };

    void receive(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void serveApi(const Incoming &in, QPointer<QTcpSocket> socket);
    [[nodiscard]] Reply apiReply(const Incoming &in, const QString &path);
    [[nodiscard]] Reply route(const Incoming &in);
    [[nodiscard]] Reply phone(const Incoming &in);
    [[nodiscard]] Reply admin(const Incoming &in);
    [[nodiscard]] static bool sameOrigin(const QByteArray &origin, const QByteArray &host);
    static void write(QTcpSocket *socket, const Reply &reply, const Incoming &in);

    Api &m_api;
    PhonePage &m_phone;
    Admin &m_admin;
    Faults &m_faults;
    FrontendSettings m_settings;
    QHttpServer m_server;
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace tokala::devserver

#include "HttpFrontend.h"

#include "Admin.h"
#include "Api.h"
#include "ConnectionGuard.h"
#include "Faults.h"
#include "HostCheck.h"
#include "PhonePage.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tokala::devserver {

namespace {

Q_LOGGING_CATEGORY(lcHttp, "tokala.devserver.http")

const QString apiPrefix = QLatin1String(Api::basePath) + QLatin1Char('/');

// Methods not listed become "OTHER", which the API and admin paths refuse with 405.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Put:
        return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QByteArrayLiteral("DELETE");
    default:
        return QByteArrayLiteral("OTHER");
    }
}

// The match ignores case and the first match wins. A missing header gives an empty value, which
// sameOrigin treats as a request not sent by a web page.
QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// A QSslKey must be built with its algorithm known, so RSA is tried first and EC second.
std::optional<QSslKey> readKey(const QByteArray &pem)
{
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

// The certificate file may hold a whole chain. Peer verification is off, so clients are not asked
// for certificates.
Outcome<QSslConfiguration> tlsConfiguration(const TlsFiles &files)
{
    QFile certificateFile(files.certificate);
    QFile keyFile(files.privateKey);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return Failure {codes::internal, QStringLiteral("cannot read the certificate or the key")};
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll());
    const std::optional<QSslKey> key = readKey(keyFile.readAll());
    if (chain.isEmpty() || !key)
        return Failure {codes::internal, QStringLiteral("the certificate or the key is not PEM")};
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(*key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

Reply notJsonPage()
{
    // The page imitates a gateway's error page, so a client receives HTML where it expects JSON.
    return Reply::html(QByteArrayLiteral("<html><head><title>502 Bad Gateway</title></head>"
                                         "<body><h1>502 Bad Gateway</h1><hr>nginx</body></html>"));
}

// When a spec has several parts, http wins over code, and code wins over notjson:
// "http:503,code:7" answers HTTP 503 only.
Reply faultReply(const Fault &fault)
{
    if (fault.httpStatus)
        return Reply::httpError(
            *fault.httpStatus, QStringLiteral("模拟故障（HTTP %1）").arg(*fault.httpStatus));
    if (fault.envelopeCode)
        return Reply::failure(
            {*fault.envelopeCode, QStringLiteral("模拟故障（code %1）").arg(*fault.envelopeCode)});
    return notJsonPage();
}

} // namespace

HttpFrontend::HttpFrontend(Api &api, PhonePage &phone, Admin &admin, Faults &faults,
    FrontendSettings settings, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_phone(phone)
    , m_admin(admin)
    , m_faults(faults)
    , m_settings(settings)
{
    // No routes are bound on m_server here, so every request, whatever its path, reaches receive.
    m_server.setMissingHandler(
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            receive(request, std::move(responder));
        });
}

HttpFrontend::~HttpFrontend() = default;

Outcome<quint16> HttpFrontend::listen(quint16 port, const std::optional<TlsFiles> &tls)
{
    QTcpServer *listener = nullptr;
    if (tls) {
        Outcome<QSslConfiguration> configuration = tlsConfiguration(*tls);
        if (!configuration)
            return configuration.failure();
        // The listener is a child of m_server and is destroyed with it; on a listen failure it is
        // deleted here instead.
        auto *secure = new GuardedSslServer(m_settings.maxRequestBytes, &m_server);
        secure->setSslConfiguration(*configuration);
        listener = secure;
    } else {
        listener = new GuardedTcpServer(m_settings.maxRequestBytes, &m_server);
    }
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        const QString why = listener->errorString();
        delete listener;
        return Failure {codes::internal,
            QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(why)};
    }
    m_server.bind(listener);
    // With port 0 the system picks a free port. The real port is stored here because the Host
    // check compares against it.
    m_port = listener->serverPort();
    m_tls = tls.has_value();
    return m_port;
}

void HttpFrontend::receive(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // The request is copied into a value so that serveApi's delayed lambda can carry it after this
    // call returns.
    Incoming in {methodName(request.method()), request.url().path(), request.query(),
        request.body(), headerValue(request, "Authorization"), headerValue(request, "Content-Type"),
        headerValue(request, "Host"), headerValue(request, "Origin"), request.remoteAddress()};
    // Replies are written straight to the socket rather than through the responder. The QPointer
    // becomes null if the socket is destroyed before a delayed reply.
    QPointer<QTcpSocket> socket = responder.socket();
    if (!in.peer.isLoopback()) {
        write(socket, Reply::httpError(403, QStringLiteral("只接受本机访问")), in);
        return;
    }
    // A web page whose name was pointed at 127.0.0.1 (DNS rebinding) sends its own name.
    if (!namesThisServer(in.host, m_port, m_tls)) {
        write(socket, Reply::httpError(421, QStringLiteral("Host 不是本服务的地址")), in);
        return;
    }
    // The prefix is Api::basePath plus "/", so a request for that prefix followed by
    // "desktop/latest" gives the path "desktop/latest".
    if (in.path.startsWith(apiPrefix)) {
        serveApi(in, socket);
        return;
    }
    write(socket, route(in), in);
}

void HttpFrontend::serveApi(const Incoming &in, QPointer<QTcpSocket> socket)
{
    const QString path = in.path.mid(apiPrefix.size());
    const std::optional<Fault> fault = m_faults.forPath(path);
    // Only the delay part is handled here. The other parts are applied in apiReply, which looks
    // the fault up again, so a fault set or cleared during the wait decides the answer.
    if (!fault || fault->delayMs <= 0) {
        write(socket, apiReply(in, path), in);
        return;
    }
    // The timer is tied to this object, and the write is skipped if the client has gone.
    QTimer::singleShot(fault->delayMs, this, [this, in, path, socket] {
        if (socket)
            write(socket, apiReply(in, path), in);
    });
}

Reply HttpFrontend::apiReply(const Incoming &in, const QString &path)
{
    // The checks run in order: unknown path 404, wrong method 405, oversized body 413, then the
    // fault. A fault therefore plays only on an existing endpoint reached with an allowed method
    // and size.
    if (!m_api.exists(path))
        return Reply::httpError(404, QStringLiteral("接口不存在"));
    const bool get = in.method == "GET";
    if (in.method != "POST" && !(get && m_api.allowsGet(path))) {
        Reply reply = Reply::httpError(405, QStringLiteral("请用 POST"));
        // Allow lists GET only for the paths that accept it.
        reply.headers.append({QByteArrayLiteral("Allow"),
            m_api.allowsGet(path) ? QByteArrayLiteral("GET, POST") : QByteArrayLiteral("POST")});
        return reply;
    }
    if (in.body.size() > m_settings.maxBodyBytes)
        return Reply::httpError(413, QStringLiteral("请求太大了"));
    if (const std::optional<Fault> fault = m_faults.forPath(path);
        fault && (fault->httpStatus || fault->envelopeCode || fault->notJson))
        return faultReply(*fault);
    return m_api.handle(path, in.body, in.authorization);
}

Reply HttpFrontend::route(const Incoming &in)
{
    // "/phonex" matches neither form and falls through to 404.
    if (in.path == QLatin1String("/phone") || in.path.startsWith(QLatin1String("/phone/")))
        return phone(in);
    if (in.path.startsWith(QLatin1String("/admin/")))
        return admin(in);
    if (in.path == QLatin1String("/") && in.method == "GET")
        return Reply::seeOther(QByteArrayLiteral("/phone"));
    return Reply::httpError(404, QStringLiteral("页面不存在"));
}

bool HttpFrontend::sameOrigin(const QByteArray &origin, const QByteArray &host)
{
    if (origin.isEmpty())
        return true; // not sent by a web page (scripts, curl)
    const qsizetype scheme = origin.indexOf("://");
    return scheme > 0 && origin.mid(scheme + 3).compare(host.trimmed(), Qt::CaseInsensitive) == 0;
}

Reply HttpFrontend::phone(const Incoming &in)
{
    // GET is served only at "/phone" itself and POST only below "/phone/", so GET "/phone/x" gets
    // 405.
    if (in.path == QLatin1String("/phone") && in.method == "GET")
        return m_phone.show(in.query);
    if (in.path.startsWith(QLatin1String("/phone/")) && in.method == "POST") {
        // Any web site may post a form to 127.0.0.1, and its Host then names this machine;
        // only this page's own forms may answer logins or remove desktops.
        if (!sameOrigin(in.origin, in.host))
            return Reply::httpError(403, QStringLiteral("只接受本页面的表单"));
        if (in.body.size() > m_settings.maxBodyBytes)
            return Reply::httpError(413, QStringLiteral("请求太大了"));
        // mid(7) strips the seven characters of "/phone/", leaving the action name.
        return m_phone.act(in.path.mid(7), in.body);
    }
    return Reply::httpError(405, QStringLiteral("不支持这种请求"));
}

Reply HttpFrontend::admin(const Incoming &in)
{
    const bool get = in.method == "GET";
    if (!get && in.method != "POST")
        return Reply::httpError(405, QStringLiteral("不支持这种请求"));
    // A web page cannot send JSON here without the browser asking first, so forms from other
    // sites cannot drive these endpoints.
    if (!get && !in.contentType.toLower().startsWith("application/json"))
        return Reply::httpError(415, QStringLiteral("请用 application/json"));
    if (in.body.size() > m_settings.maxBodyBytes)
        return Reply::httpError(413, QStringLiteral("请求太大了"));
    // mid(7) strips "/admin/". GET bodies are size-checked too.
    return m_admin.handle(in.path.mid(7), get, in.body);
}

// Every reply is logged, even when the socket is gone and nothing is sent.
void HttpFrontend::write(QTcpSocket *socket, const Reply &reply, const Incoming &in)
{
    qCInfo(lcHttp, "%s %s -> %d", in.method.constData(), qPrintable(in.path), reply.status);
    if (!socket || !socket->isOpen())
        return;
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + QByteArrayLiteral("\r\nContent-Type: ") + reply.contentType
        + QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(reply.body.size())
        + QByteArrayLiteral("\r\n");
    for (const auto &[name, value] : reply.headers)
        head += name + QByteArrayLiteral(": ") + value + QByteArrayLiteral("\r\n");
    // The blank line ends the headers. For HEAD, Content-Length still gives the body size, but the
    // body is not sent.
    socket->write(head + QByteArrayLiteral("\r\n"));
    if (in.method != "HEAD")
        socket->write(reply.body);
}

} // namespace tokala::devserver

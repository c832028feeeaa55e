/*
 * Drives a real development server over HTTP for tests. DevServerHarness owns the options, a
 * manual clock, a temporary folder, a network manager and the Server, which start builds fresh
 * each time from the same options. HttpAnswer holds one reply and reads its body as a JSON
 * envelope of code, msg and data. request blocks in a local event loop until the reply finishes or
 * times out. post, login and call are layered on request, so start must succeed before any of
 * them, because they reach the server through m_server.
 */
#include "DevServerHarness.h"

#include "LoginSessions.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QTest>
#include <QTimer>

namespace tokala::devserver::test {

QDateTime defaultStart()
{
    // A fixed UTC+8 offset rather than a named zone, so the start instant does not depend on the
    // host's time zone database.
    return QDateTime(QDate(2026, 5, 7), QTime(10, 0), QTimeZone(8 * 3600));
}

QJsonObject HttpAnswer::json() const
{
    // A body that is not JSON, or is an array, parses to a document whose object() is empty, so
    // this returns {} instead of failing.
    return QJsonDocument::fromJson(body).object();
}

bool HttpAnswer::isEnvelope() const
{
    // A string code such as "0" does not count as an envelope; only a JSON number does.
    return QJsonDocument::fromJson(body).isObject()
        && json().value(QStringLiteral("code")).isDouble();
}

qint64 HttpAnswer::code() const
{
    // Example: a body of {"code":0} gives 0, while an HTML error page gives -1, which no success
    // check accepts.
    return isEnvelope() ? json().value(QStringLiteral("code")).toInteger() : -1;
}

QString HttpAnswer::msg() const
{
    return json().value(QStringLiteral("msg")).toString();
}

QJsonValue HttpAnswer::data() const
{
    // A missing "data" gives an undefined value, whose toObject() is empty, so callers get {}
    // rather than an error.
    return json().value(QStringLiteral("data"));
}

QByteArray HttpAnswer::header(const QByteArray &name) const
{
    // HTTP header names are case-insensitive, so "content-type" finds "Content-Type"; the first
    // match wins when a header repeats, and a missing one gives an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

DevServerHarness::DevServerHarness(ServerOptions options, QDateTime start)
    : m_options(std::move(options))
    , m_clock(std::move(start))
{
    // This replaces the process-wide filter rules, silencing the server's per-request info logging
    // for every test in the process.
    QLoggingCategory::setFilterRules(QStringLiteral("tokala.devserver.http.info=false"));
    // The default data file lives in the temporary folder; m_folder is constructed before this
    // body runs, so its path is already available.
    if (m_options.dataFile.isEmpty())
        m_options.dataFile = m_folder.filePath(QStringLiteral("devserver.sqlite"));
    m_options.deliveryIntervalMs = 0; // tests run deliveries themselves
}

DevServerHarness::~DevServerHarness() = default;

bool DevServerHarness::start()
{
    // Each start builds a new Server from the same options, so after stop it reopens the same data
    // file.
    m_server = std::make_unique<Server>(m_options, m_clock);
    // Port 0 lets the system pick a free port; start returns an error text on failure and nothing
    // on success.
    if (const std::optional<QString> error = m_server->start(0)) {
        qWarning("the server did not start: %s", qPrintable(*error));
        return false;
    }
    return true;
}

void DevServerHarness::stop()
{
    m_server.reset();
    // Dropping cached connections makes the next request open a fresh connection instead of
    // reusing one to the destroyed server.
    m_network.clearConnectionCache();
}

HttpAnswer DevServerHarness::request(const QByteArray &method, const QString &originPath,
    const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs)
{
    QNetworkRequest request(QUrl(origin() + originPath));
    // Redirects are not followed, so tests see the 3xx status and its Location header themselves.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    reply->ignoreSslErrors(); // the test certificate is self-signed
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // On timeout the abort makes the reply finish, which quits the loop; the answer then has
    // status 0 and an error set. Because the timer's context is the loop, it cannot fire after the
    // loop is gone.
    QTimer::singleShot(timeoutMs, &loop, [reply] { reply->abort(); });
    // The reply may already be finished, and its finished signal would never reach this loop, so
    // exec would otherwise wait until the timeout.
    if (!reply->isFinished())
        loop.exec();
    HttpAnswer answer;
    // Without an HTTP response the attribute is absent and toInt gives 0, which HttpAnswer reads
    // as "no HTTP answer".
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    answer.elapsedMs = timer.elapsed();
    // The reply belongs to m_network; deleteLater frees it on a later event loop pass.
    reply->deleteLater();
    return answer;
}

HttpAnswer DevServerHarness::post(
    const QString &path, const QJsonObject &body, const std::optional<QString> &token)
{
    QList<QPair<QByteArray, QByteArray>> headers {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    if (token)
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
    // Paths are relative to the API root: "desktop/session" becomes origin +
    // "/mp/api/desktop/session".
    return request("POST", QStringLiteral("/mp/api/") + path,
        QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
}

QString DevServerHarness::login(const QString &account)
{
    // The login opens a QR session over HTTP, approves it directly on the server in place of a
    // phone, then polls with the ticket and poll secret to collect the token.
    const HttpAnswer opened = post(QStringLiteral("desktop/session"),
        {{QStringLiteral("device"), QStringLiteral("测试机")},
            {QStringLiteral("platform"), QStringLiteral("Debian 12.0")}});
    const QJsonObject session = opened.data().toObject();
    const QString ticket = session.value(QStringLiteral("ticket")).toString();
    // A failed approval returns an empty token, which later authenticated calls will not accept.
    if (const std::optional<Failure> failure = m_server->sessions().approve(ticket, account)) {
        qWarning("approving failed: %s", qPrintable(failure->msg));
        return {};
    }
    const HttpAnswer polled = post(QStringLiteral("desktop/session/poll"),
        {{QStringLiteral("ticket"), ticket},
            {QStringLiteral("poll_secret"), session.value(QStringLiteral("poll_secret"))}});
    return polled.data().toObject().value(QStringLiteral("token")).toString();
}

QJsonObject DevServerHarness::call(
    const QString &path, const QJsonObject &body, const QString &token)
{
    const HttpAnswer answer = post(path, body, token);
    // Success needs both HTTP 200 and envelope code 0; a non-envelope body has code -1 and fails,
    // and only the first 300 bytes of its body are logged.
    if (answer.status != 200 || answer.code() != 0) {
        qWarning("%s %s failed: HTTP %d, %s", qPrintable(path),
            QJsonDocument(body).toJson(QJsonDocument::Compact).constData(), answer.status,
            answer.body.left(300).constData());
        return {};
    }
    return answer.data().toObject();
}

} // namespace tokala::devserver::test

#include "StandIn.h"

#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>

namespace tokala::bench {
namespace {

// Bounds each single wait for output in start, not the whole start.
constexpr int startLimitMs = 60'000;
constexpr int callLimitMs = 15'000;
// Reminder n falls due firstDueInDays + n days from today: reminder 0 in 3 days, reminder 99 in
// 102 days.
constexpr int firstDueInDays = 3;

// Waits at most callLimitMs for the answer; its JSON object (empty when there is none). The reply
// is deleted later.
QJsonObject awaitEnvelope(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(callLimitMs);
    // Returns on either the reply finishing or the watchdog firing; after a timeout the reply is
    // still unfinished, which call detects through isFinished, and the partial or empty body
    // parses to an empty object.
    loop.exec();
    // Deletion waits for a later event loop pass, so callers may still read errorString or abort
    // the reply after this returns.
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

QDate beijingToday()
{
    // Shifts the UTC moment by eight hours before taking the date, so the day follows UTC+8
    // whatever the machine's time zone: 20:00 UTC is already the next day.
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date();
}

// The n-th reminder: one of four kinds, each due on its own day from three days on.
QJsonObject reminder(int n)
{
    const QDate due = beijingToday().addDays(firstDueInDays + n);
    const QString day = due.toString(Qt::ISODate);
    // Titles cycle every six reminders and kinds every four, so title and kind pairs repeat every
    // twelve; n = 7 gets the second title numbered 8 and the annual kind.
    static const QString titles[] = {QStringLiteral("交房租"), QStringLiteral("给妈妈打电话"),
        QStringLiteral("项目评审会准备材料"), QStringLiteral("续费视频会员"),
        QStringLiteral("带猫去打疫苗"), QStringLiteral("体检")};
    QString type;
    QJsonObject config;
    switch (n % 4) {
    case 0:
        type = QStringLiteral("todo");
        config = {{QStringLiteral("date"), day}};
        break;
    case 1:
        type = QStringLiteral("countdown");
        config = {{QStringLiteral("target_date"), day}};
        break;
    case 2:
        type = QStringLiteral("birthday");
        config = {{QStringLiteral("is_lunar"), false}, {QStringLiteral("month"), due.month()},
            {QStringLiteral("day"), due.day()}};
        break;
    default:
        type = QStringLiteral("annual");
        config = {{QStringLiteral("months"), QJsonArray {due.month()}},
            {QStringLiteral("days"), QJsonArray {due.day()}}};
        break;
    }
    return {{QStringLiteral("type"), type},
        {QStringLiteral("title"), QStringLiteral("%1 %2").arg(titles[n % 6]).arg(n + 1)},
        {QStringLiteral("config"), config},
        {QStringLiteral("advance"),
            QJsonObject {
                {QStringLiteral("days"), 0}, {QStringLiteral("time"), QStringLiteral("09:00")}}},
        {QStringLiteral("notification"), QJsonArray {QStringLiteral("wechat")}}};
}

} // namespace

StandIn::StandIn(QString program, QString folder)
    : m_program(std::move(program))
    , m_folder(std::move(folder))
{ }

StandIn::~StandIn()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

std::optional<QString> StandIn::start()
{
    // The error message of start points at this log.
    m_process.setStandardErrorFile(m_folder + QStringLiteral("/devserver.log"));
    // Every login is approved at its first poll.
    m_process.start(m_program,
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
            m_folder + QStringLiteral("/devserver.sqlite"), QStringLiteral("--auto-approve"),
            QStringLiteral("0")});
    const QByteArray marker = "listening on ";
    QByteArray output;
    // Stops at the first newline, or when no output arrives within startLimitMs, including when
    // the process has ended.
    while (!output.contains('\n') && m_process.waitForReadyRead(startLimitMs))
        output += m_process.readAllStandardOutput();
    const qsizetype at = output.indexOf(marker);
    if (at < 0)
        return QStringLiteral("the stand-in service did not start (see %1/devserver.log)")
            .arg(m_folder);
    m_base = QString::fromUtf8(output.mid(at + marker.size())).section(u'\n', 0, 0).trimmed();
    return std::nullopt;
}

std::optional<QString> StandIn::signIn()
{
    QString error;
    // Sent before m_token is set, so without an Authorization header.
    const QJsonObject session = call(QStringLiteral("desktop/session"),
        {{QStringLiteral("device"), QStringLiteral("基准测试")},
            {QStringLiteral("platform"), QStringLiteral("Linux")}},
        error);
    if (!error.isEmpty())
        return error;
    const QJsonObject polled = call(QStringLiteral("desktop/session/poll"),
        {{QStringLiteral("ticket"), session.value(QStringLiteral("ticket"))},
            {QStringLiteral("poll_secret"), session.value(QStringLiteral("poll_secret"))}},
        error);
    m_token = polled.value(QStringLiteral("token")).toString();
    // A poll that succeeds but carries no token is also a failure.
    if (error.isEmpty() && m_token.isEmpty())
        error = QStringLiteral("the login was not approved");
    return error.isEmpty() ? std::nullopt : std::optional(error);
}

std::optional<QString> StandIn::addReminders(int count)
{
    // A member, so that the free quota of active reminders does not stop the count.
    QString error;
    QUrl admin(m_base);
    // setPath replaces any path the base has, so the admin route sits at the service's root.
    admin.setPath(QStringLiteral("/admin/user"));
    call(admin,
        {{QStringLiteral("account"), QStringLiteral("demo")}, {QStringLiteral("is_member"), true}},
        error);
    if (!error.isEmpty())
        return error;
    for (int n = 0; n < count; ++n) {
        QString error;
        const QJsonObject created = call(QStringLiteral("reminder-crud"),
            {{QStringLiteral("action"), QStringLiteral("create")},
                {QStringLiteral("data"), reminder(n)}},
            error);
        if (!error.isEmpty())
            return error;
        // A create that succeeds yet returns no _id still stops the loop; the reported number
        // counts from 1.
        if (created.value(QStringLiteral("_id")).toString().isEmpty())
            return QStringLiteral("the service created no reminder %1").arg(n + 1);
    }
    return std::nullopt;
}

QString StandIn::tokenLastUsed()
{
    QUrl devices(m_base);
    devices.setPath(QStringLiteral("/admin/devices"));
    // A plain GET outside call: the envelope's code is not checked, and a failed or empty answer
    // gives an empty string.
    QNetworkReply *reply = m_network.get(QNetworkRequest(devices));
    const QJsonObject envelope = awaitEnvelope(reply);
    reply->abort();
    const QJsonArray list
        = envelope.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray();
    // Reads only the first device listed.
    return list.isEmpty()
        ? QString()
        : list.first().toObject().value(QStringLiteral("last_used_at")).toString();
}

QJsonObject StandIn::call(const QString &path, const QJsonObject &body, QString &error)
{
    // Joins with one slash: "desktop/session" becomes base + "/desktop/session".
    return call(QUrl(m_base + u'/' + path), body, error);
}

QJsonObject StandIn::call(const QUrl &url, const QJsonObject &body, QString &error)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The token stays empty until signIn succeeds.
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    QNetworkReply *reply
        = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QJsonObject envelope = awaitEnvelope(reply);
    // A timeout, a missing code (read as -1) or any non-zero code fails; the returned object is
    // then empty, so callers must test `error`, not the result.
    if (!reply->isFinished() || envelope.value(QStringLiteral("code")).toInt(-1) != 0) {
        error = QStringLiteral("%1 failed: %2 %3")
                    .arg(url.path(), reply->errorString(),
                        envelope.value(QStringLiteral("msg")).toString());
        reply->abort();
        return {};
    }
    return envelope.value(QStringLiteral("data")).toObject();
}

} // namespace tokala::bench

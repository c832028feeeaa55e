// The tokala-devserver program itself: its options and the line it prints.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDevServerCli final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsSeedsAndApproves();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    // Posts a JSON body to a full URL, with a bearer token when one is given, and returns the
    // parsed reply.
    [[nodiscard]] QJsonObject post(
        const QString &url, const QByteArray &body, const QByteArray &token = {});

    // Shared by every post call made by the test object.
    QNetworkAccessManager m_network;
};

QJsonObject TestDevServerCli::post(
    const QString &url, const QByteArray &body, const QByteArray &token)
{
    QNetworkRequest request {QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = m_network.post(request, body);
    // The spy is attached right after the post, and the isFinished check covers a reply that has
    // already finished. A reply still unfinished after 10 s gives an empty object, which then
    // fails the caller's checks.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10'000))
        return {};
    // deleteLater frees the reply only once control returns to the event loop, so reading its body
    // on the next line is still valid.
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

void TestDevServerCli::startsSeedsAndApproves()
{
    QTemporaryDir folder;
    QProcess server;
    server.setProgram(QStringLiteral(DEVSERVER_BINARY));
    // Port 0 lets the system pick a free port, which the program reports in its first output line.
    // --auto-approve 0 approves sign-in at once, and the fault makes checkin calls answer with
    // envelope code 9.
    server.setArguments(
        {u"--port"_s, u"0"_s, u"--data"_s, folder.filePath(u"data/devserver.sqlite"_s),
            u"--seed-demo"_s, u"--auto-approve"_s, u"0"_s, u"--fault"_s, u"checkin=code:9"_s});
    server.start();
    QVERIFY(server.waitForStarted());
    // Waits up to 20 s for the first line of output.
    QVERIFY(server.waitForReadyRead(20'000));
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QRegularExpression shape(
        QStringLiteral("^tokala-devserver listening on (http://127\\.0\\.0\\.1:\\d+/mp/api)$"));
    const QRegularExpressionMatch match = shape.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    // The captured base carries the chosen port and the /mp/api prefix that every later call
    // appends to.
    const QString base = match.captured(1);

    const QJsonObject session
        = post(base + u"/desktop/session"_s, R"({"device":"cli","platform":"Debian 12.0"})")
              .value(u"data"_s)
              .toObject();
    const QJsonObject poll = post(base + u"/desktop/session/poll"_s,
        QJsonDocument(QJsonObject {{u"ticket"_s, session.value(u"ticket"_s)},
                          {u"poll_secret"_s, session.value(u"poll_secret"_s)}})
            .toJson())
                                 .value(u"data"_s)
                                 .toObject();
    // With an approval delay of zero, the first poll already returns ok and a token, with no
    // separate approval step.
    QCOMPARE(poll.value(u"status"_s).toString(), QStringLiteral("ok"));
    const QByteArray token = poll.value(u"token"_s).toString().toLatin1();
    const QJsonObject stats = post(base + u"/reminder-crud"_s, R"({"action":"stats"})", token);
    QCOMPARE(stats.value(u"code"_s).toInteger(-1), 0);
    // --seed-demo gives the signed-in account at least ten reminders.
    QVERIFY(stats.value(u"data"_s).toObject().value(u"total"_s).toInteger() >= 10);
    QCOMPARE(
        post(base + u"/checkin"_s, R"({"action":"info"})", token).value(u"code"_s).toInteger(), 9);

    server.terminate();
    QVERIFY(server.waitForFinished(10'000));
    // The data path includes a subfolder, so the file's existence after shutdown shows the program
    // created both the folder and the database.
    QVERIFY(QFile::exists(folder.filePath(u"data/devserver.sqlite"_s)));
}

// Exit code 2 marks options that fail to parse or are out of range, such as a port above 65535 or
// a key without a certificate. Exit code 1 marks options that parse but cannot be used, such as a
// fault spec it rejects or certificate files that do not exist.
void TestDevServerCli::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("port not a number") << QStringList {u"--port"_s, u"http"_s} << 2;
    QTest::newRow("port too large") << QStringList {u"--port"_s, u"70000"_s} << 2;
    QTest::newRow("negative approval delay") << QStringList {u"--auto-approve"_s, u"-1"_s} << 2;
    QTest::newRow("key without certificate") << QStringList {u"--tls-key"_s, u"k.pem"_s} << 2;
    QTest::newRow("bad fault") << QStringList {u"--fault"_s, u"checkin=sometimes"_s} << 1;
    QTest::newRow("certificate that is not there") << QStringList {u"--tls-cert"_s,
        u"/nonexistent/c.pem"_s, u"--tls-key"_s, u"/nonexistent/k.pem"_s}
                                                   << 1;
}

void TestDevServerCli::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    QTemporaryDir folder;
    QProcess server;
    server.setProgram(QStringLiteral(DEVSERVER_BINARY));
    // Each row's options follow a valid base of port 0 and a data file in a fresh folder, so only
    // the row's options make the program exit.
    server.setArguments(
        QStringList {u"--port"_s, u"0"_s, u"--data"_s, folder.filePath(u"d.sqlite"_s)} + arguments);
    server.start();
    QVERIFY(server.waitForStarted());
    QVERIFY(server.waitForFinished(20'000));
    // The process must exit normally with the row's code and print nothing on standard output, so
    // no listening line appears; its error text begins with the program name.
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), exitCode);
    QVERIFY(server.readAllStandardOutput().isEmpty());
    QVERIFY(server.readAllStandardError().startsWith("tokala-devserver"));
}

QTEST_GUILESS_MAIN(TestDevServerCli)
#include "tst_devserver_cli.moc"

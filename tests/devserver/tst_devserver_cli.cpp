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

class TestDevServerCli final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsSeedsAndApproves();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    [[nodiscard]] QJsonObject post(
        const QString &url, const QByteArray &body, const QByteArray &token = {});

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
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10'000))
        return {};
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

void TestDevServerCli::startsSeedsAndApproves()
{
    QTemporaryDir folder;
    QProcess server;
    server.setProgram(QStringLiteral(DEVSERVER_BINARY));
    server.setArguments({"--port", "0", "--data", folder.filePath("data/devserver.sqlite"),
        "--seed-demo", "--auto-approve", "0", "--fault", "checkin=code:9"});
    server.start();
    QVERIFY(server.waitForStarted());
    QVERIFY(server.waitForReadyRead(20'000));
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QRegularExpression shape(
        QStringLiteral("^tokala-devserver listening on (http://127\\.0\\.0\\.1:\\d+/mp/api)$"));
    const QRegularExpressionMatch match = shape.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    const QString base = match.captured(1);

    const QJsonObject session
        = post(base + "/desktop/session", R"({"device":"cli","platform":"Debian 12.0"})")
              .value("data")
              .toObject();
    const QJsonObject poll = post(base + "/desktop/session/poll",
        QJsonDocument(QJsonObject {{"ticket", session.value("ticket")},
                          {"poll_secret", session.value("poll_secret")}})
            .toJson())
                                 .value("data")
                                 .toObject();
    QCOMPARE(poll.value("status").toString(), QStringLiteral("ok"));
    const QByteArray token = poll.value("token").toString().toLatin1();
    const QJsonObject stats = post(base + "/reminder-crud", R"({"action":"stats"})", token);
    QCOMPARE(stats.value("code").toInteger(-1), 0);
    QVERIFY(stats.value("data").toObject().value("total").toInteger() >= 10);
    QCOMPARE(post(base + "/checkin", R"({"action":"info"})", token).value("code").toInteger(), 9);

    server.terminate();
    QVERIFY(server.waitForFinished(10'000));
    QVERIFY(QFile::exists(folder.filePath("data/devserver.sqlite")));
}

void TestDevServerCli::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("port not a number") << QStringList {"--port", "http"} << 2;
    QTest::newRow("port too large") << QStringList {"--port", "70000"} << 2;
    QTest::newRow("negative approval delay") << QStringList {"--auto-approve", "-1"} << 2;
    QTest::newRow("key without certificate") << QStringList {"--tls-key", "k.pem"} << 2;
    QTest::newRow("bad fault") << QStringList {"--fault", "checkin=sometimes"} << 1;
    QTest::newRow("certificate that is not there")
        << QStringList {"--tls-cert", "/nonexistent/c.pem", "--tls-key", "/nonexistent/k.pem"} << 1;
}

void TestDevServerCli::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    QTemporaryDir folder;
    QProcess server;
    server.setProgram(QStringLiteral(DEVSERVER_BINARY));
    server.setArguments(
        QStringList {"--port", "0", "--data", folder.filePath("d.sqlite")} + arguments);
    server.start();
    QVERIFY(server.waitForStarted());
    QVERIFY(server.waitForFinished(20'000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), exitCode);
    QVERIFY(server.readAllStandardOutput().isEmpty());
    QVERIFY(server.readAllStandardError().startsWith("tokala-devserver"));
}

QTEST_GUILESS_MAIN(TestDevServerCli)
#include "tst_devserver_cli.moc"

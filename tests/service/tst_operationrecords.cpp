#include "JsonText.h"

#include "service/OperationRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace tokala;

class TestOperationRecords final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleAck_data();
    void titleAck();
    void miniProgramAnswers_data();
    void miniProgramAnswers();
    void storeCapabilities();
};

static QJsonValue parse(const QByteArray &text)
{
    return tokala::test::parseJson(text);
}

void TestOperationRecords::titleAck_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("sanitized");

    QTest::newRow("true") << QByteArray(R"({"title_sanitized":true,"id":"r1"})") << true;
    QTest::newRow("false") << QByteArray(R"({"title_sanitized":false})") << false;
    QTest::newRow("as a string") << QByteArray(R"({"title_sanitized":"true"})") << false;
    QTest::newRow("as a number") << QByteArray(R"({"title_sanitized":1})") << false;
    QTest::newRow("null") << QByteArray(R"({"title_sanitized":null})") << false;
    QTest::newRow("missing") << QByteArray("{}") << false;
    QTest::newRow("data is a number") << QByteArray("3") << false;
    QTest::newRow("data is a string") << QByteArray(R"("ok")") << false;
    QTest::newRow("data is an array") << QByteArray(R"([{"title_sanitized":true}])") << false;
    QTest::newRow("data is null") << QByteArray("null") << false;
}

void TestOperationRecords::titleAck()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, sanitized);

    const json::Decoded<TitleAck> ack = TitleAck::fromJson(parse(json));
    QVERIFY(ack.hasValue());
    QCOMPARE(ack->titleSanitized, sanitized);
}

void TestOperationRecords::miniProgramAnswers_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text"); // null: fails to decode

    QTest::newRow("code") << "code" << QByteArray(R"({"qrcode":"data:image/png;base64,AAA"})")
                          << "data:image/png;base64,AAA";
    QTest::newRow("code, empty text") << "code" << QByteArray(R"({"qrcode":""})") << "";
    QTest::newRow("code missing") << "code" << QByteArray(R"({"url":"x"})") << QString();
    QTest::newRow("code null") << "code" << QByteArray(R"({"qrcode":null})") << QString();
    QTest::newRow("code as a number") << "code" << QByteArray(R"({"qrcode":1})") << QString();
    QTest::newRow("code, data a string") << "code" << QByteArray(R"("AAA")") << QString();
    QTest::newRow("link") << "link" << QByteArray(R"({"url":"weixin://dl/business/?t=abc"})")
                          << "weixin://dl/business/?t=abc";
    QTest::newRow("link missing") << "link" << QByteArray(R"({"qrcode":"x"})") << QString();
    QTest::newRow("link as an array") << "link" << QByteArray(R"({"url":["x"]})") << QString();
    QTest::newRow("link, data null") << "link" << QByteArray("null") << QString();
}

void TestOperationRecords::miniProgramAnswers()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, text);

    std::optional<QString> decoded;
    if (record == u"code") {
        if (const json::Decoded<MiniProgramCode> code = MiniProgramCode::fromJson(parse(json)))
            decoded = code->qrcode;
    } else {
        if (const json::Decoded<MiniProgramLink> link = MiniProgramLink::fromJson(parse(json)))
            decoded = link->url;
    }
    QCOMPARE(decoded, text.isNull() ? std::nullopt : std::optional(text));
}

void TestOperationRecords::storeCapabilities()
{
    QCOMPARE(tokala::storeCapabilities(),
        QStringList({"text", "number", "date", "time", "times", "select", "weekdays"}));
}

QTEST_GUILESS_MAIN(TestOperationRecords)
#include "tst_operationrecords.moc"

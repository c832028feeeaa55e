/*
 * Tests how the operation records decode the data part of a reply. TitleAck reads title_sanitized,
 * MiniProgramCode reads qrcode, MiniProgramLink reads url, and storeCapabilities lists field kinds
 * in a fixed order. Rows go through test::parseJson into a QJsonValue, so data can be any JSON
 * type, not only an object.
 */
#include "JsonText.h"

#include "service/OperationRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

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

// TitleAck decodes in every row. titleSanitized is true only for a JSON true, and a string,
// number, null, missing key or non-object data gives false.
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
    // A null QString marks a row that must fail; an empty string is different and means an empty
    // value was decoded.
    QTest::addColumn<QString>("text"); // null: fails to decode

    QTest::newRow("code") << u"code"_s << QByteArray(R"({"qrcode":"data:image/png;base64,AAA"})")
                          << u"data:image/png;base64,AAA"_s;
    // An empty qrcode is accepted as decoded text, unlike a missing, null or numeric one.
    QTest::newRow("code, empty text") << u"code"_s << QByteArray(R"({"qrcode":""})") << u""_s;
    QTest::newRow("code missing") << u"code"_s << QByteArray(R"({"url":"x"})") << QString();
    QTest::newRow("code null") << u"code"_s << QByteArray(R"({"qrcode":null})") << QString();
    QTest::newRow("code as a number") << u"code"_s << QByteArray(R"({"qrcode":1})") << QString();
    QTest::newRow("code, data a string") << u"code"_s << QByteArray(R"("AAA")") << QString();
    QTest::newRow("link") << u"link"_s << QByteArray(R"({"url":"weixin://dl/business/?t=abc"})")
                          << u"weixin://dl/business/?t=abc"_s;
    QTest::newRow("link missing") << u"link"_s << QByteArray(R"({"qrcode":"x"})") << QString();
    QTest::newRow("link as an array") << u"link"_s << QByteArray(R"({"url":["x"]})") << QString();
    QTest::newRow("link, data null") << u"link"_s << QByteArray("null") << QString();
}

void TestOperationRecords::miniProgramAnswers()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, text);

    // This stays nullopt when fromJson fails, so it lines up with a row's null text.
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
    // QStringList equality is ordered, so the order of the kinds is part of the contract.
    QCOMPARE(tokala::storeCapabilities(),
        QStringList({u"text"_s, u"number"_s, u"date"_s, u"time"_s, u"times"_s, u"select"_s,
            u"weekdays"_s}));
}

QTEST_GUILESS_MAIN(TestOperationRecords)
#include "tst_operationrecords.moc"

// The JSON readers every record is decoded with.
#include "service/APIEnvelope.h"
#include "util/JsonDecode.h"

#include <QJsonDocument>
#include <QTest>

using namespace tokala;

namespace {

// Returns the top-level object; text that is not valid JSON, or whose top level is not an object,
// gives an empty QJsonObject.
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A minimal record for decodeEnvelope. It fails unless the value is an object with a string "_id",
// and it returns the inner error unchanged so the caller can add its own place in front of the
// path.
struct Item final {
    QString id;
    static json::Decoded<Item> fromJson(const QJsonValue &value)
    {
        const json::Decoded<QJsonObject> object = json::requireObject(value);
        if (!object)
            return unexpected(object.error());
        const json::Decoded<QString> id = json::requireString(*object, QLatin1StringView("_id"));
        if (!id)
            return unexpected(id.error());
        return Item {*id};
    }
};

} // namespace

class TestJsonDecode final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // asInteger accepts any JSON number whose value is whole and fits qint64, including 3.0 and
    // 1e3. It refuses fractions, out-of-range values and every non-number.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<qint64>("value");

        QTest::newRow("zero") << QByteArray("0") << true << qint64(0);
        QTest::newRow("negative") << QByteArray("-42") << true << qint64(-42);
        QTest::newRow("whole double") << QByteArray("3.0") << true << qint64(3);
        QTest::newRow("exponent") << QByteArray("1e3") << true << qint64(1000);
        QTest::newRow("largest") << QByteArray("9223372036854775807") << true
                                 << qint64(9223372036854775807LL);
        QTest::newRow("fraction") << QByteArray("3.5") << false << qint64(0);
        QTest::newRow("too large") << QByteArray("1e300") << false << qint64(0);
        QTest::newRow("string") << QByteArray("\"3\"") << false << qint64(0);
        QTest::newRow("boolean") << QByteArray("true") << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    }

    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isInteger);
        QFETCH(qint64, value);
        // Each literal becomes the value of key "v" and is read back from that object.
        const QJsonValue parsed = object("{\"v\":" + json + "}").value(QLatin1StringView("v"));
        const std::optional<qint64> number = json::asInteger(parsed);
        QCOMPARE(number.has_value(), isInteger);
        if (isInteger)
            QCOMPARE(*number, value);
    }

    // A lenient array is returned only when every element has the wanted type. One bad element, a
    // non-array such as {}, or a missing key gives nullopt rather than a partial list.
    void lenientArraysAreWholeOrNothing()
    {
        const QJsonObject o
            = object(R"({"a":[1,2,3],"b":[1,"2"],"c":["x","y"],"d":["x",null],"e":{}})");
        QCOMPARE(json::lenientIntegerArray(o, QLatin1StringView("a")),
            std::optional<QList<qint64>>({1, 2, 3}));
        QCOMPARE(json::lenientIntegerArray(o, QLatin1StringView("b")), std::nullopt);
        QCOMPARE(json::lenientStringArray(o, QLatin1StringView("c")),
            std::optional<QStringList>({QStringLiteral("x"), QStringLiteral("y")}));
        QCOMPARE(json::lenientStringArray(o, QLatin1StringView("d")), std::nullopt);
        QCOMPARE(json::lenientStringArray(o, QLatin1StringView("e")), std::nullopt);
        QCOMPARE(json::lenientStringArray(o, QLatin1StringView("missing")), std::nullopt);
    }

    // A missing or null key is a success holding an empty inner optional. A value of another type
    // is an error, so the outer Decoded tests false.
    void strictOptionalsRefuseOtherTypes()
    {
        const QJsonObject o = object(R"({"s":"x","n":null,"i":5})");
        QCOMPARE(json::optionalString(o, QLatin1StringView("s"))->value(), QStringLiteral("x"));
        QCOMPARE(json::optionalString(o, QLatin1StringView("n"))->has_value(), false);
        QCOMPARE(json::optionalString(o, QLatin1StringView("missing"))->has_value(), false);
        QVERIFY(!json::optionalString(o, QLatin1StringView("i")));
        QVERIFY(!json::optionalBool(o, QLatin1StringView("i")));
        QCOMPARE(json::optionalInteger(o, QLatin1StringView("i"))->value(), 5);
    }

    void failuresSayWhere()
    {
        // The third element has "id" instead of "_id".
        const QByteArray body = R"({"code":0,"data":[{"_id":"a"},{"_id":"b"},{"id":"c"}]})";
        const json::Decoded<APIEnvelope<QList<Item>>> envelope = decodeEnvelope<QList<Item>>(body);
        QVERIFY(!envelope);
        // The path is built outward: the element's key, then its index [2], then the envelope key
        // "data". The description puts the path and a colon in front of the message.
        QCOMPARE(envelope.error().path, QStringLiteral("data[2]._id"));
        QCOMPARE(envelope.error().description(), QStringLiteral("data[2]._id: 缺少这个键"));
    }

    // The rows show that code is required, msg and data may be missing or null, and either one of
    // the wrong type fails the whole envelope. Trailing text after the object also fails.
    void envelopeKeys_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasData");

        QTest::newRow("full") << QByteArray(R"({"code":0,"msg":"ok","data":[]})") << true << true;
        QTest::newRow("code only") << QByteArray(R"({"code":7})") << true << false;
        QTest::newRow("null msg and data")
            << QByteArray(R"({"code":0,"msg":null,"data":null})") << true << false;
        QTest::newRow("no code") << QByteArray(R"({"msg":"x"})") << false << false;
        QTest::newRow("msg of another type")
            << QByteArray(R"({"code":0,"msg":[]})") << false << false;
        QTest::newRow("data of another type")
            << QByteArray(R"({"code":0,"data":{}})") << false << false;
        QTest::newRow("trailing garbage") << QByteArray(R"({"code":0} x)") << false << false;
        // 4096 opening brackets that are never closed; the body must fail to decode.
        QTest::newRow("deep nesting") << QByteArray(4096, '[') << false << false;
    }

    void envelopeKeys()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(bool, hasData);
        const json::Decoded<APIEnvelope<QList<Item>>> envelope = decodeEnvelope<QList<Item>>(body);
        QCOMPARE(envelope.hasValue(), decodes);
        // data presence is only meaningful when the envelope decoded.
        if (decodes)
            QCOMPARE(envelope->data.has_value(), hasData);
    }
};

QTEST_GUILESS_MAIN(TestJsonDecode)
#include "tst_jsondecode.moc"

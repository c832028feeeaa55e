/*
 * Checks how the store records decode from JSON and encode back to it. Each record type offers a
 * static fromJson that returns a json::Decoded, and a toJson method. Most cases are data-driven: a
 * `_data` slot fills rows, and the matching slot fetches each row and runs the check. The rows
 * cover the order in which scalars are tried, which malformed inputs are rejected and at what
 * error path, round trips that must give back the input unchanged, and which keys encoding leaves
 * out.
 */
#include "JsonText.h"

#include "service/StoreRecords.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace tokala;
using namespace Qt::Literals::StringLiterals;

namespace tokala {
// QTest finds this overload through argument-dependent lookup, so it has to stay in namespace
// tokala. It prints the kind followed by the compact JSON, so integer 3 prints as "integer [3]".
// The value is wrapped in an array because QJsonDocument holds only an array or an object at the
// top level.
char *toString(const StoreValue &value)
{
    const QByteArray json
        = QJsonDocument(QJsonArray {value.toJson()}).toJson(QJsonDocument::Compact);
    // The value of kind(), cast to int, indexes this table directly, so the table assumes kind()
    // yields 0 to 3 in exactly this order.
    static const char *const kinds[] = {"integer", "string", "floating", "boolean"};
    return QTest::toString(QByteArray(kinds[int(value.kind())]) + ' ' + json);
}
} // namespace tokala

// QTest runs each `_data` slot before the slot of the same name, and runs that slot once per row
// added.
class TestStoreRecords final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeValueDecodeOrder_data();
    void storeValueDecodeOrder();
    void storeValueEquality();
    void storeValueEncodesAsScalar_data();
    void storeValueEncodesAsScalar();
    void storeDefault_data();
    void storeDefault();
    void fieldOption_data();
    void fieldOption();
    void field_data();
    void field();
    void storeList_data();
    void storeList();
    void previewAndInstalled_data();
    void previewAndInstalled();
    void roundTrip_data();
    void roundTrip();
    void encodingLeavesOutAbsentKeys();
};

static QJsonValue parse(const QByteArray &text)
{
    return tokala::test::parseJson(text);
}

// Only the three keys a field needs are set here. Every optional member keeps its default, which
// the tests treat as absent.
static StoreField makeField(const QString &key, const QString &label, const QString &type)
{
    StoreField field;
    field.key = key;
    field.label = label;
    field.type = type;
    return field;
}

// These rows fix the order in which scalars are tried. Booleans come first, so false never becomes
// integer 0. Whole numbers within 64 bits become integers, and any other number becomes a double.
// Strings stay strings even when their text looks like a number or a boolean. Null, arrays and
// objects decode as the empty string; they do not fail.
void TestStoreRecords::storeValueDecodeOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<StoreValue>("expected");

    QTest::newRow("false is a boolean, not an integer")
        << QByteArray("false") << StoreValue::ofBool(false);
    QTest::newRow("true") << QByteArray("true") << StoreValue::ofBool(true);
    QTest::newRow("3") << QByteArray("3") << StoreValue::ofInteger(3);
    QTest::newRow("-7") << QByteArray("-7") << StoreValue::ofInteger(-7);
    // 3.0 is whole, so it becomes integer 3. 1e300 lies beyond the 64-bit range, so it stays a
    // double.
    QTest::newRow("3.0 is a whole number") << QByteArray("3.0") << StoreValue::ofInteger(3);
    QTest::newRow("largest 64-bit integer")
        << QByteArray("9223372036854775807") << StoreValue::ofInteger(9223372036854775807);
    QTest::newRow("3.5") << QByteArray("3.5") << StoreValue::ofDouble(3.5);
    QTest::newRow("beyond 64 bits") << QByteArray("1e300") << StoreValue::ofDouble(1e300);
    QTest::newRow("\"3\"") << QByteArray(R"("3")") << StoreValue::ofString(u"3"_s);
    QTest::newRow("\"true\"") << QByteArray(R"("true")") << StoreValue::ofString(u"true"_s);
    QTest::newRow("null") << QByteArray("null") << StoreValue::ofString(u""_s);
    QTest::newRow("array") << QByteArray("[1]") << StoreValue::ofString(u""_s);
    QTest::newRow("object") << QByteArray(R"({"a":1})") << StoreValue::ofString(u""_s);
}

void TestStoreRecords::storeValueDecodeOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(StoreValue, expected);

    // Decoding must succeed on every row. The kind is compared on top of equality, so a row with
    // the wrong kind fails on that check directly.
    const json::Decoded<StoreValue> value = StoreValue::fromJson(parse(json));
    QVERIFY(value.hasValue());
    QCOMPARE(*value, expected);
    QCOMPARE(value->kind(), expected.kind());
}

// Equality needs the same kind and the same payload. Integer 1 differs from double 1.0, from true
// and from "1". A default-constructed value equals the empty string. Each typed accessor returns
// nullopt unless the kind matches; it never converts.
void TestStoreRecords::storeValueEquality()
{
    QCOMPARE(StoreValue::ofInteger(1), StoreValue::ofInteger(1));
    QCOMPARE(StoreValue(), StoreValue::ofString(u""_s));
    QVERIFY(StoreValue::ofInteger(1) != StoreValue::ofInteger(2));
    QVERIFY(StoreValue::ofInteger(1) != StoreValue::ofDouble(1.0));
    QVERIFY(StoreValue::ofInteger(1) != StoreValue::ofBool(true));
    QVERIFY(StoreValue::ofInteger(1) != StoreValue::ofString(u"1"_s));
    QVERIFY(StoreValue::ofInteger(0) != StoreValue::ofBool(false));

    QCOMPARE(StoreValue::ofInteger(4).asInteger(), 4);
    QCOMPARE(StoreValue::ofInteger(4).asDouble(), std::nullopt);
    QCOMPARE(StoreValue::ofBool(true).asBool(), true);
    QCOMPARE(StoreValue::ofDouble(0.5).asDouble(), 0.5);
    QCOMPARE(StoreValue::ofString(u"x"_s).asString(), u"x"_s);
    QCOMPARE(StoreValue::ofString(u"x"_s).asBool(), std::nullopt);
}

void TestStoreRecords::storeValueEncodesAsScalar_data()
{
    QTest::addColumn<StoreValue>("value");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("integer") << StoreValue::ofInteger(-12) << QByteArray("-12");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. The text that is written
    // must therefore keep the full 64-bit integer and not pass it through a double.
    QTest::newRow("large integer")
        << StoreValue::ofInteger(9007199254740993) << QByteArray("9007199254740993");
    QTest::newRow("string") << StoreValue::ofString(u"08:00"_s) << QByteArray(R"("08:00")");
    QTest::newRow("double") << StoreValue::ofDouble(7.5) << QByteArray("7.5");
    QTest::newRow("boolean") << StoreValue::ofBool(false) << QByteArray("false");
}

void TestStoreRecords::storeValueEncodesAsScalar()
{
    QFETCH(StoreValue, value);
    QFETCH(QByteArray, json);

    // The value is wrapped in an array for the same reason as in toString; the expected text is
    // bracketed to match.
    const QByteArray written
        = QJsonDocument(QJsonArray {value.toJson()}).toJson(QJsonDocument::Compact);
    QCOMPARE(written, "[" + json + "]");
    // Decoding what toJson produced must give back an equal value of the same kind.
    QCOMPARE(*StoreValue::fromJson(value.toJson()), value);
}

// A JSON array decodes as a list of values, each element using the scalar rules, so null becomes
// "". Anything else decodes as a single value. An object becomes the empty-string value rather
// than an error.
void TestStoreRecords::storeDefault_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<StoreDefault>("expected");

    QTest::newRow("list of integers") << QByteArray("[1, 3, 5]")
                                      << StoreDefault::ofList({StoreValue::ofInteger(1),
                                             StoreValue::ofInteger(3), StoreValue::ofInteger(5)});
    QTest::newRow("mixed list") << QByteArray(R"([1, "a", true, null])")
                                << StoreDefault::ofList(
                                       {StoreValue::ofInteger(1), StoreValue::ofString(u"a"_s),
                                           StoreValue::ofBool(true), StoreValue::ofString(u""_s)});
    QTest::newRow("empty list") << QByteArray("[]") << StoreDefault::ofList({});
    QTest::newRow("string") << QByteArray(R"("08:00")")
                            << StoreDefault::ofValue(StoreValue::ofString(u"08:00"_s));
    QTest::newRow("double") << QByteArray("7.5")
                            << StoreDefault::ofValue(StoreValue::ofDouble(7.5));
    QTest::newRow("boolean") << QByteArray("true")
                             << StoreDefault::ofValue(StoreValue::ofBool(true));
    QTest::newRow("object") << QByteArray("{}")
                            << StoreDefault::ofValue(StoreValue::ofString(u""_s));
}

void TestStoreRecords::storeDefault()
{
    QFETCH(QByteArray, json);
    QFETCH(StoreDefault, expected);

    const json::Decoded<StoreDefault> decoded = StoreDefault::fromJson(parse(json));
    QVERIFY(decoded.hasValue());
    QCOMPARE(*decoded, expected);
    // isList, list() and value() must agree: exactly one of list() and value() holds something.
    QCOMPARE(decoded->isList(), expected.list().has_value());
    QCOMPARE(decoded->isList(), !decoded->value().has_value());
}

// An option needs a string label and a value key. A null value is accepted as "", but a missing
// value key, a numeric label or a non-object makes decoding fail. The StoreValue() in failing rows
// is never read.
void TestStoreRecords::fieldOption_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<StoreValue>("value");

    QTest::newRow("false is a boolean")
        << QByteArray(R"({"label":"否","value":false})") << true << StoreValue::ofBool(false);
    QTest::newRow("integer") << QByteArray(R"({"label":"一","value":1})") << true
                             << StoreValue::ofInteger(1);
    QTest::newRow("null value is the empty string")
        << QByteArray(R"({"label":"空","value":null})") << true << StoreValue::ofString(u""_s);
    QTest::newRow("no value") << QByteArray(R"({"label":"一"})") << false << StoreValue();
    QTest::newRow("no label") << QByteArray(R"({"value":1})") << false << StoreValue();
    QTest::newRow("numeric label")
        << QByteArray(R"({"label":1,"value":1})") << false << StoreValue();
    QTest::newRow("not an object") << QByteArray(R"(["一",1])") << false << StoreValue();
}

void TestStoreRecords::fieldOption()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(StoreValue, value);

    const json::Decoded<StoreFieldOption> option = StoreFieldOption::fromJson(parse(json));
    QCOMPARE(option.hasValue(), decodes);
    // The value is read only when decoding succeeded, so a failed Decoded is never dereferenced.
    if (decodes)
        QCOMPARE(option->value, value);
}

// A field needs string key, label and type. The type is not checked against any list, so "color"
// decodes, and unknown keys such as "extra" are ignored. A null optional counts as absent. A
// wrongly typed optional, a non-array options or a single broken option makes the whole field
// fail.
void TestStoreRecords::field_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<StoreField>("expected");

    const StoreField minimal = makeField(u"name"_s, u"名字"_s, u"text"_s);
    QTest::newRow("required keys only")
        << QByteArray(R"({"key":"name","label":"名字","type":"text"})") << true << minimal;
    QTest::newRow("null optionals are absent")
        << QByteArray(R"({"key":"name","label":"名字","type":"text","required":null,"hint":null,
                          "min":null,"options":null,"default":null})")
        << true << minimal;
    const StoreField colour = makeField(u"c"_s, u"颜色"_s, u"color"_s);
    QTest::newRow("unknown kind still decodes")
        << QByteArray(R"({"key":"c","label":"颜色","type":"color","extra":[1]})") << true << colour;

    StoreField full = makeField(u"days"_s, u"天数"_s, u"select"_s);
    full.required = true;
    full.placeholder = u"选一个"_s;
    full.hint = u"每隔几天"_s;
    full.min = 1;
    full.max = 30;
    full.options = QList<StoreFieldOption> {
        {u"一天"_s, StoreValue::ofInteger(1)}, {u"半天"_s, StoreValue::ofDouble(0.5)}};
    // The scalar "default":1 decodes as a single integer value, not as a list.
    full.defaultValue = StoreDefault::ofValue(StoreValue::ofInteger(1));
    QTest::newRow("every key") << QByteArray(
        R"({"key":"days","label":"天数","type":"select","required":true,
                          "placeholder":"选一个","hint":"每隔几天","min":1,"max":30,
                          "options":[{"label":"一天","value":1},{"label":"半天","value":0.5}],
                          "default":1})")
                               << true << full;

    QTest::newRow("no key") << QByteArray(R"({"label":"名字","type":"text"})") << false
                            << StoreField {};
    QTest::newRow("no type") << QByteArray(R"({"key":"n","label":"名字"})") << false
                             << StoreField {};
    QTest::newRow("min as a string")
        << QByteArray(R"({"key":"n","label":"名字","type":"number","min":"3"})") << false
        << StoreField {};
    QTest::newRow("required as a number")
        << QByteArray(R"({"key":"n","label":"名字","type":"text","required":1})") << false
        << StoreField {};
    QTest::newRow("options with a broken choice")
        << QByteArray(R"({"key":"n","label":"名字","type":"select",
                          "options":[{"label":"一","value":1},{"value":2}]})")
        << false << StoreField {};
    QTest::newRow("options not an array")
        << QByteArray(R"({"key":"n","label":"名字","type":"select","options":{}})") << false
        << StoreField {};
}

void TestStoreRecords::field()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(StoreField, expected);

    const json::Decoded<StoreField> field = StoreField::fromJson(parse(json));
    QCOMPARE(field.hasValue(), decodes);
    if (decodes)
        QVERIFY(*field == expected);
}

// A null failingPath means the row must decode. Otherwise it is the error path expected from
// Decoded, written from the root with dotted keys and bracketed indices, as in
// "apps[0].fields[0].type". cats and apps are required. banners and installed are optional, and
// null counts as absent.
void TestStoreRecords::storeList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingPath"); // null: decodes
    QTest::addColumn<bool>("hasBanners");
    QTest::addColumn<bool>("hasInstalled");

    // These valid fragments are joined into each row's JSON, so only the part a row changes
    // decides whether it fails.
    const QByteArray cats = R"("cats":[{"id":"life","name":"生活","icon":"🏠"}])";
    const QByteArray apps = R"("apps":[{"id":"water","name":"喝水","cat":"life","icon":"💧",
                                      "desc":"按时喝水","fields":[]}])";
    QTest::newRow("without banners and installed")
        << "{" + cats + "," + apps + "}" << QString() << false << false;
    QTest::newRow("null banners and installed")
        << "{" + cats + "," + apps + R"(,"banners":null,"installed":null})" << QString() << false
        << false;
    QTest::newRow("with banners and installed") << "{" + cats + "," + apps
            + R"(,"banners":[{"app_id":"water","icon":"💧","title":"喝水","sub":"每天八杯"}],
                     "installed":["water"]})" << QString()
                                                << true << true;
    QTest::newRow("without apps") << "{" + cats + "}" << u"apps"_s << false << false;
    QTest::newRow("without cats") << "{" + apps + "}" << u"cats"_s << false << false;
    QTest::newRow("installed holding a number")
        << "{" + cats + "," + apps + R"(,"installed":["water",3]})" << u"installed[1]"_s << false
        << false;
    QTest::newRow("banner without sub")
        << "{" + cats + "," + apps + R"(,"banners":[{"app_id":"water","icon":"💧","title":"喝水"}]})"
        << u"banners[0].sub"_s << false << false;
    QTest::newRow("app with a broken field")
        << "{" + cats + R"(,"apps":[{"id":"water","name":"喝水","cat":"life","icon":"💧","desc":"d",
                              "fields":[{"key":"k","label":"l"}]}]})"
        << u"apps[0].fields[0].type"_s << false << false;
}

void TestStoreRecords::storeList()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingPath);
    QFETCH(bool, hasBanners);
    QFETCH(bool, hasInstalled);

    const json::Decoded<StoreList> list = StoreList::fromJson(parse(json));
    // isNull separates QString() from an empty string. A failing row must report exactly the
    // expected path.
    if (!failingPath.isNull()) {
        QVERIFY(!list.hasValue());
        QCOMPARE(list.error().path, failingPath);
        return;
    }
    QVERIFY(list.hasValue());
    QCOMPARE(list->cats.size(), 1);
    QCOMPARE(list->apps.size(), 1);
    // Reading desc shows that the nested app object was decoded field by field, not just counted.
    QCOMPARE(list->apps.first().desc, u"按时喝水"_s);
    QCOMPARE(list->banners.has_value(), hasBanners);
    QCOMPARE(list->installed.has_value(), hasInstalled);
    if (hasInstalled)
        QCOMPARE(*list->installed, QStringList {u"water"_s});
}

// The record column picks the type to decode. A preview needs a title, and fire_times must be a
// number. An installed record needs id, app_id, app_name, icon and title, and next_fire_date must
// be a string.
void TestStoreRecords::previewAndInstalled_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("preview, title only")
        << u"preview"_s << QByteArray(R"({"title":"喝水"})") << true;
    QTest::newRow("preview, every key")
        << u"preview"_s
        << QByteArray(
               R"({"title":"喝水","first_fire_date":"2026-05-07 10:00","fire_times":8,"count":1})")
        << true;
    QTest::newRow("preview without title") << u"preview"_s << QByteArray(R"({"count":1})") << false;
    QTest::newRow("preview with fire_times as a string")
        << u"preview"_s << QByteArray(R"({"title":"喝水","fire_times":"8"})") << false;
    QTest::newRow("installed, required keys")
        << u"installed"_s
        << QByteArray(R"({"id":"r1","app_id":"water","app_name":"喝水","icon":"💧","title":"喝水"})")
        << true;
    QTest::newRow("installed without app_name")
        << u"installed"_s << QByteArray(R"({"id":"r1","app_id":"water","icon":"💧","title":"喝水"})")
        << false;
    QTest::newRow("installed with numeric next_fire_date")
        << u"installed"_s
        << QByteArray(R"({"id":"r1","app_id":"water","app_name":"喝水","icon":"💧","title":"喝水",
                          "next_fire_date":20260507})")
        << false;
}

void TestStoreRecords::previewAndInstalled()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);

    const QJsonValue value = parse(json);
    // Any record name other than "preview" is decoded as StoreInstalled.
    const bool decoded = record == u"preview" ? StorePreview::fromJson(value).hasValue()
                                              : StoreInstalled::fromJson(value).hasValue();
    QCOMPARE(decoded, decodes);
}

// Decodes the JSON as T, encodes it again and decodes that; both encodings and both records must
// agree.
template <typename T>
static void checkRoundTrip(const QJsonValue &original)
{
    const json::Decoded<T> first = T::fromJson(original);
    // Decoded tests true on success. QFAIL reports the decoding error's description and returns
    // from the helper at once.
    if (!first)
        QFAIL(qPrintable(first.error().description()));
    const QJsonValue encoded = first->toJson();
    // The encoding must equal the parsed input exactly, so none of the inputs carry null
    // optionals: those decode as absent and would not be written back. Whitespace and key order in
    // the source text do not matter, because the values are compared after parsing.
    QCOMPARE(encoded, original);
    const json::Decoded<T> second = T::fromJson(encoded);
    QVERIFY(second.hasValue());
    // Decoding the encoding again must give a record equal to the first one.
    QVERIFY(*second == *first);
}

void TestStoreRecords::roundTrip_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("value, integer") << u"value"_s << QByteArray("42");
    QTest::newRow("value, double") << u"value"_s << QByteArray("7.5");
    QTest::newRow("value, boolean") << u"value"_s << QByteArray("false");
    QTest::newRow("value, string") << u"value"_s << QByteArray(R"("08:00")");
    // Each list element keeps its own kind through the round trip; 2.5 stays a double and true
    // stays a boolean.
    QTest::newRow("default, list") << u"default"_s << QByteArray(R"([1, "a", 2.5, true])");
    QTest::newRow("default, value") << u"default"_s << QByteArray(R"("08:00")");
    QTest::newRow("option") << u"option"_s << QByteArray(R"({"label":"是","value":true})");
    QTest::newRow("field, minimal")
        << u"field"_s << QByteArray(R"({"key":"k","label":"l","type":"text"})");
    QTest::newRow("field, full")
        << u"field"_s
        << QByteArray(R"({"key":"days","label":"天数","type":"weekdays","required":false,
                          "placeholder":"p","hint":"h","min":-5,"max":5,
                          "options":[{"label":"一","value":1},{"label":"二","value":"2"}],
                          "default":[1,2]})");
    QTest::newRow("category") << u"category"_s
                              << QByteArray(R"({"id":"c","name":"生活","icon":"🏠"})");
    QTest::newRow("app") << u"app"_s
                         << QByteArray(R"({"id":"a","name":"喝水","cat":"c","icon":"💧","desc":"d",
                          "fields":[{"key":"t","label":"时间","type":"times","default":["08:00"]}]})");
    QTest::newRow("banner") << u"banner"_s
                            << QByteArray(
                                   R"({"app_id":"a","icon":"💧","title":"喝水","sub":"每天"})");
    QTest::newRow("list, minimal") << u"list"_s << QByteArray(R"({"cats":[],"apps":[]})");
    QTest::newRow("list, full") << u"list"_s
                                << QByteArray(R"({"cats":[{"id":"c","name":"生活","icon":"🏠"}],
                          "banners":[{"app_id":"a","icon":"💧","title":"喝水","sub":"每天"}],
                          "apps":[{"id":"a","name":"喝水","cat":"c","icon":"💧","desc":"d","fields":[]}],
                          "installed":["a","b"]})");
    QTest::newRow("preview, minimal") << u"preview"_s << QByteArray(R"({"title":"喝水"})");
    QTest::newRow("preview, full")
        << u"preview"_s
        << QByteArray(
               R"({"title":"喝水","first_fire_date":"05-07 10:00","fire_times":8,"count":2})");
    QTest::newRow("installed, minimal")
        << u"installed"_s
        << QByteArray(R"({"id":"r","app_id":"a","app_name":"喝水","icon":"💧","title":"喝水"})");
    QTest::newRow("installed, full")
        << u"installed"_s
        << QByteArray(R"({"id":"r","app_id":"a","app_name":"喝水","icon":"💧","title":"喝水",
                          "next_fire_date":"2026-05-07","fire_times":3})");
}

void TestStoreRecords::roundTrip()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);

    // The table is built once. Each entry is one instance of checkRoundTrip, and its keys must
    // match the record names used in roundTrip_data.
    static const QHash<QString, std::function<void(const QJsonValue &)>> checks {
        {u"value"_s, checkRoundTrip<StoreValue>},
        {u"default"_s, checkRoundTrip<StoreDefault>},
        {u"option"_s, checkRoundTrip<StoreFieldOption>},
        {u"field"_s, checkRoundTrip<StoreField>},
        {u"category"_s, checkRoundTrip<StoreCategory>},
        {u"app"_s, checkRoundTrip<StoreApp>},
        {u"banner"_s, checkRoundTrip<StoreBanner>},
        {u"list"_s, checkRoundTrip<StoreList>},
        {u"preview"_s, checkRoundTrip<StorePreview>},
        {u"installed"_s, checkRoundTrip<StoreInstalled>},
    };
    // The check comes before value(), which would return an empty std::function for an unknown
    // name; calling that throws std::bad_function_call.
    QVERIFY(checks.contains(record));
    checks.value(record)(parse(json));
}

// Encoding leaves out optional members that are unset but writes members that are set, even to
// zero or an empty string. The expected lists are alphabetical because QJsonObject keeps its keys
// sorted.
void TestStoreRecords::encodingLeavesOutAbsentKeys()
{
    const StoreField field = makeField(u"k"_s, u"l"_s, u"text"_s);
    QCOMPARE(field.toJson().toObject().keys(), QStringList({u"key"_s, u"label"_s, u"type"_s}));

    // A default-constructed list still writes its required apps and cats, as empty arrays. The
    // unset banners and installed are left out.
    const StoreList list;
    QCOMPARE(list.toJson().toObject().keys(), QStringList({u"apps"_s, u"cats"_s}));

    StorePreview preview;
    preview.title = u"t"_s;
    // count is set to zero and still written, so the check is whether a value is present, not
    // whether it is non-zero.
    preview.count = 0;
    QCOMPARE(preview.toJson().toObject().keys(), QStringList({u"count"_s, u"title"_s}));

    StoreInstalled installed;
    // Required string keys are written even though they were never set, and the optional
    // next_fire_date appears because it was given a value.
    installed.nextFireDate = u""_s;
    QCOMPARE(installed.toJson().toObject().keys(),
        QStringList(
            {u"app_id"_s, u"app_name"_s, u"icon"_s, u"id"_s, u"next_fire_date"_s, u"title"_s}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// this .cpp file declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestStoreRecords)
#include "tst_storerecords.moc"

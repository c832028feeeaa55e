// The scene form's values: what each kind of field shows, what an edit stores, and that only
// edited fields are sent.
#include "scenes/SceneForm.h"

#include "JsonText.h"

#include <QJsonArray>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::StringLiterals;

namespace {

// Passed to form.date, so a date field with no value shows this day whatever its default says.
const QDate today(2026, 5, 7);

StoreField fieldFrom(const QByteArray &json)
{
    // A field that fromJson rejects ends the run, so no row runs against a half-built field.
    const json::Decoded<StoreField> field = StoreField::fromJson(parseJson(json));
    if (!field)
        qFatal("not a field: %s", json.constData());
    return *field;
}

// What the field's input shows, written as text.
QString shown(const SceneForm &form, const StoreField &field)
{
    // One text column compares every kind. Numbers go through QString::number, dates print as
    // yyyy-MM-dd against the fixed day and times as HH:mm. Lists are comma-joined, and a select
    // shows option plus its chosen index, which is -1 when none is chosen.
    switch (SceneForm::kindOf(field)) {
    case SceneForm::Kind::text:
        return form.text(field);
    case SceneForm::Kind::number:
        return QString::number(form.number(field));
    case SceneForm::Kind::date:
        return form.date(field, today).toString(u"yyyy-MM-dd"_s);
    case SceneForm::Kind::time:
        return form.time(field).toString(u"HH:mm"_s);
    case SceneForm::Kind::times:
        return form.times(field).join(u',');
    case SceneForm::Kind::select:
        return u"option "_s + QString::number(form.selectedOption(field));
    case SceneForm::Kind::weekdays: {
        QStringList days;
        for (const int day : form.weekdays(field))
            days.append(QString::number(day));
        return days.join(u',');
    }
    case SceneForm::Kind::unsupported:
        return u"unsupported"_s;
    }
    // Gives empty text for a kind value outside the listed cases.
    return {};
}

// Applies one edit written as "<what> [argument…]".
void apply(SceneForm &form, const StoreField &field, const QString &edit)
{
    // The first word names the setter and the second its argument. For text every word after the
    // first is rejoined, so text 维生素 C sets 维生素 C, while a bare text sets empty text.
    const QStringList words = edit.split(u' ');
    const QString &what = words.at(0);
    // value(1) gives an empty string when there is no argument, which toLongLong and toInt read as
    // 0.
    const QString argument = words.value(1);
    if (what == u"text")
        form.setText(field, words.mid(1).join(u' '));
    else if (what == u"number")
        form.setNumber(field, argument.toLongLong());
    else if (what == u"date")
        form.setDate(field, QDate::fromString(argument, u"yyyy-MM-dd"_s));
    else if (what == u"time")
        form.setTime(field, QTime::fromString(argument, u"HH:mm"_s));
    else if (what == u"timeAt")
        form.setTimeAt(field, argument.toLongLong(), QTime::fromString(words.value(2), u"HH:mm"_s));
    else if (what == u"addTime")
        form.addTime(field);
    else if (what == u"removeTime")
        form.removeTimeAt(field, argument.toLongLong());
    else if (what == u"select")
        form.selectOption(field, argument.toInt());
    else if (what == u"toggle")
        form.toggleWeekday(field, argument.toInt());
    else
        qFatal("unknown edit %s", qPrintable(edit));
}

} // namespace

class TestSceneForm final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before any edit every field shows its default and the form sends an empty object.
    void untouchedShowsDefaultSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("shown");

        QTest::newRow("text with text default")
            << QByteArray(R"({"key":"k","label":"L","type":"text","default":"妈妈"})") << u"妈妈"_s;
        // A text field shows a scalar default as text, so 7, 7.5 and false appear as written,
        // while a list default shows nothing.
        QTest::newRow("text with number default")
            << QByteArray(R"({"key":"k","label":"L","type":"text","default":7})") << u"7"_s;
        QTest::newRow("text with float default")
            << QByteArray(R"({"key":"k","label":"L","type":"text","default":7.5})") << u"7.5"_s;
        QTest::newRow("text with boolean default")
            << QByteArray(R"({"key":"k","label":"L","type":"text","default":false})") << u"false"_s;
        QTest::newRow("text with list default")
            << QByteArray(R"({"key":"k","label":"L","type":"text","default":[1]})") << QString();
        QTest::newRow("text without default")
            << QByteArray(R"({"key":"k","label":"L","type":"text","placeholder":"比如"})")
            << QString();
        QTest::newRow("number with default") << QByteArray(
            R"({"key":"k","label":"L","type":"number","min":1,"max":28,"default":10})")
                                             << u"10"_s;
        // The default is clamped for display: 99 over a max of 28 shows 28.
        QTest::newRow("number default above max is shown clamped") << QByteArray(
            R"({"key":"k","label":"L","type":"number","min":1,"max":28,"default":99})")
                                                                   << u"28"_s;
        // A non-integer default is ignored, so the shown number falls to the min, 3.
        QTest::newRow("number with float default shows the lower bound")
            << QByteArray(R"({"key":"k","label":"L","type":"number","min":3,"default":4.5})")
            << u"3"_s;
        // With neither default nor bounds the shown number is 0.
        QTest::newRow("number without default or bounds")
            << QByteArray(R"({"key":"k","label":"L","type":"number"})") << u"0"_s;
        QTest::newRow("date shows today, never its default")
            << QByteArray(R"({"key":"k","label":"L","type":"date","default":"2030-01-01"})")
            << u"2026-05-07"_s;
        QTest::newRow("time with default")
            << QByteArray(R"({"key":"k","label":"L","type":"time","default":"07:30"})")
            << u"07:30"_s;
        // A default that does not parse as a time falls back to 09:00.
        QTest::newRow("time with a default that is no time")
            << QByteArray(R"({"key":"k","label":"L","type":"time","default":"soon"})")
            << u"09:00"_s;
        QTest::newRow("times with default list")
            << QByteArray(R"({"key":"k","label":"L","type":"times","default":["08:00","20:00"]})")
            << u"08:00,20:00"_s;
        // 8:05 is accepted and shown padded as 08:05; the number 3 and x are dropped.
        QTest::newRow("times drops entries that are no time")
            << QByteArray(R"({"key":"k","label":"L","type":"times","default":["8:05",3,"x"]})")
            << u"08:05"_s;
        // Default 3 matches the option whose value is 3, the second one, at index 1.
        QTest::newRow("select with default") << QByteArray(
            R"({"key":"k","label":"L","type":"select",)"
            R"("options":[{"label":"每月","value":1},{"label":"每季度","value":3}],)"
            R"("default":3})") << u"option 1"_s;
        // A match needs the same JSON type, so the string 0 matches neither false nor the number
        // 0, giving -1.
        QTest::newRow("select default of another type matches nothing") << QByteArray(
            R"({"key":"k","label":"L","type":"select",)"
            R"("options":[{"label":"公历","value":false},{"label":"农历","value":0}],)"
            R"("default":"0"})") << u"option -1"_s;
        // false matches the option holding false, at index 1, not the one holding 0.
        QTest::newRow("select with a boolean default") << QByteArray(
            R"({"key":"k","label":"L","type":"select",)"
            R"("options":[{"label":"公历","value":0},{"label":"农历","value":false}],)"
            R"("default":false})") << u"option 1"_s;
        QTest::newRow("select without options")
            << QByteArray(R"({"key":"k","label":"L","type":"select","default":1})")
            << u"option -1"_s;
        QTest::newRow("weekdays with default")
            << QByteArray(R"({"key":"k","label":"L","type":"weekdays","default":[0,6]})")
            << u"0,6"_s;
        // Only 0 to 6 count: 9 and -1 are dropped, the repeated 1 appears once, and the string 2
        // is not a number.
        QTest::newRow("weekdays keep only real weekdays, once")
            << QByteArray(R"({"key":"k","label":"L","type":"weekdays","default":[1,9,-1,1,"2"]})")
            << u"1"_s;
        QTest::newRow("unknown kind")
            << QByteArray(R"({"key":"k","label":"L","type":"location","required":true})")
            << u"unsupported"_s;
    }

    // Defaults are shown but never sent: isSet stays false and inputJson is an empty object.
    void untouchedShowsDefaultSendsNothing()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, shown);
        const StoreField parsed = fieldFrom(field);
        StoreApp app;
        app.fields = {parsed};
        const SceneForm form(app);
        QCOMPARE(::shown(form, parsed), shown);
        QVERIFY(!form.isSet(parsed.key));
        QCOMPARE(form.inputJson(), QByteArray("{}"));
    }

    // Edits store the field's whole value as the service takes it.
    void edits_data()
    {
        // Columns hold the field JSON, the edits applied in order, what is shown afterwards, and
        // the exact inputJson bytes.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("input");

        const QByteArray boundedNumber(
            R"({"key":"n","label":"L","type":"number","min":1,"max":10,"default":5})");
        const QByteArray freeNumber(R"({"key":"n","label":"L","type":"number"})");
        // 11 is over the max of 10, so 10 is both shown and stored.
        QTest::newRow("number past max stores max") << boundedNumber << QStringList {u"number 11"_s}
                                                    << u"10"_s << QByteArray(R"({"n":10})");
        QTest::newRow("number below min stores min")
            << boundedNumber << QStringList {u"number -4"_s} << u"1"_s << QByteArray(R"({"n":1})");
        QTest::newRow("number within bounds")
            << boundedNumber << QStringList {u"number 7"_s} << u"7"_s << QByteArray(R"({"n":7})");
        // Without bounds the range is 0 to 999, so 5000 becomes 999 and -1 becomes 0.
        QTest::newRow("number without bounds stays within 0…999 (above)")
            << freeNumber << QStringList {u"number 5000"_s} << u"999"_s
            << QByteArray(R"({"n":999})");
        QTest::newRow("number without bounds stays within 0…999 (below)")
            << freeNumber << QStringList {u"number -1"_s} << u"0"_s << QByteArray(R"({"n":0})");
        // When the max is below the min the min wins, so 9 becomes 5.
        QTest::newRow("number with max below min holds the min")
            << QByteArray(R"({"key":"n","label":"L","type":"number","min":5,"max":2})")
            << QStringList {u"number 9"_s} << u"5"_s << QByteArray(R"({"n":5})");

        QTest::newRow("text") << QByteArray(
            R"({"key":"name","label":"L","type":"text","default":"x"})")
                              << QStringList {u"text 维生素 C"_s} << u"维生素 C"_s
                              << QByteArray(R"({"name":"维生素 C"})");
        // A bare text edit stores an empty string, which is still sent as a set value.
        QTest::newRow("text emptied is sent empty")
            << QByteArray(R"({"key":"name","label":"L","type":"text","default":"x"})")
            << QStringList {u"text"_s} << QString() << QByteArray(R"({"name":""})");
        QTest::newRow("date") << QByteArray(R"({"key":"d","label":"L","type":"date"})")
                              << QStringList {u"date 2026-12-31"_s} << u"2026-12-31"_s
                              << QByteArray(R"({"d":"2026-12-31"})");
        QTest::newRow("time") << QByteArray(
            R"({"key":"t","label":"L","type":"time","default":"07:30"})")
                              << QStringList {u"time 21:05"_s} << u"21:05"_s
                              << QByteArray(R"({"t":"21:05"})");

        const QByteArray times(
            R"({"key":"times","label":"L","type":"times","default":["08:00","20:00"]})");
        // Adding appends 12:00 after the defaults, and the whole list is sent, defaults included.
        QTest::newRow("add a time to the default list")
            << times << QStringList {u"addTime"_s} << u"08:00,20:00,12:00"_s
            << QByteArray(R"({"times":["08:00","20:00","12:00"]})");
        QTest::newRow("remove the first default time")
            << times << QStringList {u"removeTime 0"_s} << u"20:00"_s
            << QByteArray(R"({"times":["20:00"]})");
        // Once edited, an emptied list is sent as an empty array rather than left out.
        QTest::newRow("remove every time sends an empty list")
            << times << QStringList {u"removeTime 0"_s, u"removeTime 0"_s} << QString()
            << QByteArray(R"({"times":[]})");
        QTest::newRow("change a row")
            << times << QStringList {u"timeAt 1 21:30"_s} << u"08:00,21:30"_s
            << QByteArray(R"({"times":["08:00","21:30"]})");
        // Row 5 is past the end and -1 is negative, so both edits are ignored and the field stays
        // unset.
        QTest::newRow("out-of-range rows change nothing")
            << times << QStringList {u"removeTime 5"_s, u"timeAt -1 10:00"_s} << u"08:00,20:00"_s
            << QByteArray("{}");

        // The options hold an integer, a boolean, a text and a fraction; each is sent with its own
        // JSON type.
        const QByteArray select(R"({"key":"every","label":"L","type":"select",)"
                                R"("options":[{"label":"每小时","value":60},)"
                                R"({"label":"公历","value":false},{"label":"文字","value":"a"},)"
                                R"({"label":"小数","value":1.5}],"default":60})");
        QTest::newRow("select an integer option") << select << QStringList {u"select 0"_s}
                                                  << u"option 0"_s << QByteArray(R"({"every":60})");
        QTest::newRow("select a boolean option")
            << select << QStringList {u"select 1"_s} << u"option 1"_s
            << QByteArray(R"({"every":false})");
        QTest::newRow("select a text option") << select << QStringList {u"select 2"_s}
                                              << u"option 2"_s << QByteArray(R"({"every":"a"})");
        QTest::newRow("select a float option") << select << QStringList {u"select 3"_s}
                                               << u"option 3"_s << QByteArray(R"({"every":1.5})");
        // Index 9 does not exist, so nothing changes: the default 60 still shows option 0 and
        // nothing is sent.
        QTest::newRow("no such option")
            << select << QStringList {u"select 9"_s} << u"option 0"_s << QByteArray("{}");

        const QByteArray weekdays(
            R"({"key":"days","label":"L","type":"weekdays","default":[0,6]})");
        // A toggled-on day is appended, not sorted, so 3 follows 0 and 6.
        QTest::newRow("add a weekday") << weekdays << QStringList {u"toggle 3"_s} << u"0,6,3"_s
                                       << QByteArray(R"({"days":[0,6,3]})");
        QTest::newRow("remove a default weekday")
            << weekdays << QStringList {u"toggle 0"_s} << u"6"_s << QByteArray(R"({"days":[6]})");
        // Toggling on and off restores the shown days, but the field now counts as set and is
        // sent.
        QTest::newRow("toggled twice is back, but now sent")
            << weekdays << QStringList {u"toggle 2"_s, u"toggle 2"_s} << u"0,6"_s
            << QByteArray(R"({"days":[0,6]})");
        // 7 is outside 0 to 6 and is ignored.
        QTest::newRow("no such weekday")
            << weekdays << QStringList {u"toggle 7"_s} << u"0,6"_s << QByteArray("{}");

        // Every edit on the location kind is ignored, whichever setter is used.
        QTest::newRow("unknown kinds take nothing")
            << QByteArray(R"({"key":"place","label":"L","type":"location"})")
            << QStringList {u"text 家"_s, u"number 3"_s, u"addTime"_s, u"toggle 1"_s}
            << u"unsupported"_s << QByteArray("{}");
    }

    void edits()
    {
        QFETCH(QByteArray, field);
        QFETCH(QStringList, edits);
        QFETCH(QString, shown);
        QFETCH(QByteArray, input);
        const StoreField parsed = fieldFrom(field);
        StoreApp app;
        app.fields = {parsed};
        SceneForm form(app);
        for (const QString &edit : std::as_const(edits))
            apply(form, parsed, edit);
        QCOMPARE(::shown(form, parsed), shown);
        QCOMPARE(form.inputJson(), input);
    }

    // Only the edited field of several is sent.
    void onlyEditedFieldsAreSent()
    {
        const StoreField bank = fieldFrom(R"({"key":"bank","label":"银行","type":"text"})");
        const StoreField day = fieldFrom(
            R"({"key":"day","label":"每月还款日","type":"number","min":1,"max":28,"default":10})");
        const StoreField time
            = fieldFrom(R"({"key":"time","label":"提醒时间","type":"time","default":"10:00"})");
        StoreApp app;
        app.fields = {bank, day, time};
        SceneForm form(app);
        // Only day is edited, so only day appears in the sent object.
        form.setNumber(day, 15);
        QCOMPARE(form.inputJson(), QByteArray(R"({"day":15})"));
        // A text field without a default shows empty text.
        QCOMPARE(form.text(bank), QString());
        QCOMPARE(form.time(time), QTime(10, 0));
    }

    // What a catalogue can send that no person could use is shown bounded.
    void hugeInputsAreBounded()
    {
        QJsonArray options;
        QJsonArray times;
        // Twenty thousand distinct options and times, far more than anyone could pick from.
        for (int index = 0; index < 20'000; ++index) {
            options.append(QJsonObject {{u"label"_s, QString::number(index)}, {u"value"_s, index}});
            times.append(u"08:00"_s);
        }
        const StoreField select
            = *StoreField::fromJson(QJsonObject {{u"key"_s, u"s"_s}, {u"label"_s, u"L"_s},
                {u"type"_s, u"select"_s}, {u"options"_s, options}, {u"default"_s, 19'999}});
        // options() keeps at most maxOptions entries of the list.
        QCOMPARE(SceneForm::options(select).size(), SceneForm::maxOptions);
        // The form holds no fields; reading goes through the field passed in. The default 19999
        // matches only the last option, which lies past the kept ones, so nothing is selected.
        QCOMPARE(SceneForm(StoreApp()).selectedOption(select), -1);

        const StoreField many = *StoreField::fromJson(QJsonObject {{u"key"_s, u"t"_s},
            {u"label"_s, u"L"_s}, {u"type"_s, u"times"_s}, {u"default"_s, times}});
        // A long default list shows at most maxShownTimes entries.
        QCOMPARE(SceneForm(StoreApp()).times(many).size(), SceneForm::maxShownTimes);

        const StoreField text = *StoreField::fromJson(QJsonObject {{u"key"_s, u"x"_s},
            {u"label"_s, u"L"_s}, {u"type"_s, u"text"_s}, {u"default"_s, QString(100'000, u'字')}});
        // A one hundred thousand character default is cut so that at most maxShownText plus one
        // characters are shown.
        QVERIFY(SceneForm(StoreApp()).text(text).size() <= SceneForm::maxShownText + 1);
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestSceneForm)
#include "tst_sceneform.moc"

/*
 * Keeps one scene form's user-edited values as a JSON object keyed by field key, and works out
 * what each field shows from that object, then from the field's default, then from fixed
 * fallbacks. The readers tidy what they find: number clamps, time and times parse, and times and
 * weekdays drop bad or repeated entries. The list edits start from that tidied list and store it
 * whole, so the first edit of an untouched times or weekdays field also stores its default
 * entries. Every write goes through store, which ignores fields of unsupported kinds, and
 * inputJson serialises the object for sending.
 */
#include "scenes/SceneForm.h"

#include "util/ShortText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

namespace tokala {
namespace {

const QString dayFormat = QStringLiteral("yyyy-MM-dd");
const QString timeFormat = QStringLiteral("HH:mm");

// Tries the zero-padded form first and then a one-digit hour, so "9:05" and "09:05" both parse.
// Anything else gives an invalid time, which every caller tests.
QTime parseTime(const QString &text)
{
    QTime time = QTime::fromString(text, timeFormat);
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("H:mm"));
    return time;
}

// Only a JSON number with no fractional part counts. 3.0 gives 3, while 3.5 fails the comparison
// with toInteger and gives nullopt; the string "3" is not a double and also gives nullopt.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<double>(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// The single default value, if the field has one.
std::optional<StoreValue> singleDefault(const StoreField &field)
{
    if (!field.defaultValue)
        return std::nullopt;
    return field.defaultValue->value();
}

// The default list; a single default counts as a list of one.
QList<StoreValue> defaultList(const StoreField &field)
{
    if (!field.defaultValue)
        return {};
    if (const std::optional<QList<StoreValue>> list = field.defaultValue->list())
        return *list;
    // Reached when the default holds no list, so its single value is wrapped as a list of one.
    return {*field.defaultValue->value()};
}

// Turns a default of any kind into text so a text field can show a numeric or boolean default;
// booleans become the words true and false.
QString textOf(const StoreValue &value)
{
    switch (value.kind()) {
    case StoreValue::Kind::integer:
        return QString::number(*value.asInteger());
    case StoreValue::Kind::string:
        return *value.asString();
    case StoreValue::Kind::floating:
        return QString::number(*value.asDouble());
    case StoreValue::Kind::boolean:
        return *value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// Accepts 0 to 6 only. The -1 that the readers below use for unreadable entries fails this test
// and is dropped.
bool isWeekday(qint64 number)
{
    return number >= 0 && number <= 6;
}

} // namespace

const QString SceneForm::addedTime = QStringLiteral("12:00");
const QTime SceneForm::fallbackTime {9, 0};

SceneForm::SceneForm(StoreApp app)
    : m_app(std::move(app))
{ }

// Only the stored values are serialised, so untouched fields are absent. The check sends {} should
// serialisation give no bytes.
QByteArray SceneForm::inputJson() const
{
    const QByteArray json = QJsonDocument(m_values).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QByteArrayLiteral("{}") : json;
}

SceneForm::Kind SceneForm::kindOf(const StoreField &field)
{
    // A type is matched by exact, case-sensitive name; any other type is unsupported.
    static const QList<std::pair<QString, Kind>> kinds {
        {QStringLiteral("text"), Kind::text},
        {QStringLiteral("number"), Kind::number},
        {QStringLiteral("date"), Kind::date},
        {QStringLiteral("time"), Kind::time},
        {QStringLiteral("times"), Kind::times},
        {QStringLiteral("select"), Kind::select},
        {QStringLiteral("weekdays"), Kind::weekdays},
    };
    for (const auto &[name, kind] : kinds) {
        if (field.type == name)
            return kind;
    }
    return Kind::unsupported;
}

// A missing min or max takes the Bounds defaults 0 and 999, and a max below the min is raised to
// it. Min 10 with max 5 gives [10, 10]; min 1000 with no max gives [1000, 1000].
SceneForm::Bounds SceneForm::boundsOf(const StoreField &field)
{
    Bounds bounds;
    bounds.min = field.min.value_or(bounds.min);
    bounds.max = std::max(field.max.value_or(bounds.max), bounds.min);
    return bounds;
}

QJsonValue SceneForm::stored(const StoreField &field) const
{
    return m_values.value(field.key);
}

// All writes pass through here, so a field of unrecognised type never gets a value and never
// appears in inputJson.
void SceneForm::store(const StoreField &field, const QJsonValue &value)
{
    if (kindOf(field) == Kind::unsupported)
        return;
    m_values.insert(field.key, value);
}

// ---- what each field shows ---------------------------------------------------------------------

QString SceneForm::text(const StoreField &field) const
{
    const QJsonValue value = stored(field);
    // A stored string wins over the default, whatever it holds.
    if (value.isString())
        return value.toString();
    const std::optional<StoreValue> byDefault = singleDefault(field);
    // Only a default is cut to maxShownText; a non-string default such as the integer 5 shows as
    // "5".
    return byDefault ? shortened(textOf(*byDefault), maxShownText) : QString();
}

qint64 SceneForm::number(const StoreField &field) const
{
    const Bounds bounds = boundsOf(field);
    std::optional<qint64> number = integerOf(stored(field));
    if (!number) {
        if (const std::optional<StoreValue> byDefault = singleDefault(field))
            number = byDefault->asInteger();
    }
    // The value falls back from the stored integer to the default's integer to the minimum, and is
    // then clamped. With bounds [1, 10], a stored 20 shows 10, and nothing stored with no default
    // shows 1.
    return std::clamp(number.value_or(bounds.min), bounds.min, bounds.max);
}

QDate SceneForm::date(const StoreField &field, QDate today) const
{
    // No default is consulted here; a missing or malformed value shows `today`.
    const QDate day = QDate::fromString(stored(field).toString(), dayFormat);
    return day.isValid() ? day : today;
}

QTime SceneForm::time(const StoreField &field) const
{
    QJsonValue value = stored(field);
    // Only a non-string stored value falls through to the default. The default is converted to
    // JSON so that a string default parses like stored text; if neither parses, the field shows
    // fallbackTime.
    if (!value.isString()) {
        if (const std::optional<StoreValue> byDefault = singleDefault(field))
            value = byDefault->toJson();
    }
    const QTime time = parseTime(value.toString());
    return time.isValid() ? time : fallbackTime;
}

QStringList SceneForm::times(const StoreField &field) const
{
    QStringList texts;
    const QJsonValue value = stored(field);
    // A stored array replaces the default list entirely, even when it has no entries.
    if (value.isArray()) {
        for (const QJsonValue &entry : value.toArray())
            texts.append(entry.toString());
    } else {
        for (const StoreValue &entry : defaultList(field))
            texts.append(entry.asString().value_or(QString()));
    }
    // Entries that do not parse are dropped and the rest are reformatted as HH:mm, so "9:30" shows
    // as "09:30". At most maxShownTimes entries are kept.
    QStringList shown;
    for (const QString &text : std::as_const(texts)) {
        if (shown.size() == maxShownTimes)
            break;
        if (const QTime time = parseTime(text); time.isValid())
            shown.append(time.toString(timeFormat));
    }
    return shown;
}

QList<StoreFieldOption> SceneForm::options(const StoreField &field)
{
    if (!field.options)
        return {};
    // Options past maxOptions are cut, so their indexes are never shown or selectable.
    return field.options->first(std::min(field.options->size(), maxOptions));
}

int SceneForm::selectedOption(const StoreField &field) const
{
    const QList<StoreFieldOption> choices = options(field);
    const QJsonValue value = stored(field);
    const std::optional<StoreValue> byDefault = singleDefault(field);
    // A stored null is kept rather than replaced by the default, so it selects nothing. Only an
    // absent key, which value() reports as undefined, consults the default.
    const QJsonValue wanted
        = value.isUndefined() ? (byDefault ? byDefault->toJson() : QJsonValue()) : value;
    if (wanted.isUndefined() || wanted.isNull())
        return -1;
    for (qsizetype index = 0; index < choices.size(); ++index) {
        const QJsonValue option = choices.at(index).value.toJson();
        // An option matches only in both JSON type and value, and the first match wins.
        if (option.type() == wanted.type() && option == wanted)
            return int(index);
    }
    return -1;
}

QList<int> SceneForm::weekdays(const StoreField &field) const
{
    QList<qint64> numbers;
    const QJsonValue value = stored(field);
    // Unreadable entries become -1 and are dropped below, and repeats keep their first position,
    // so [1, 1, 9, 3] shows as [1, 3].
    if (value.isArray()) {
        for (const QJsonValue &entry : value.toArray())
            numbers.append(integerOf(entry).value_or(-1));
    } else {
        for (const StoreValue &entry : defaultList(field))
            numbers.append(entry.asInteger().value_or(-1));
    }
    QList<int> days;
    for (const qint64 number : std::as_const(numbers)) {
        if (isWeekday(number) && !days.contains(int(number)))
            days.append(int(number));
    }
    return days;
}

// ---- edits
// ---------------------------------------------------------------------------------------

void SceneForm::setText(const StoreField &field, const QString &text)
{
    store(field, text);
}

void SceneForm::setNumber(const StoreField &field, qint64 number)
{
    const Bounds bounds = boundsOf(field);
    store(field, std::clamp(number, bounds.min, bounds.max));
}

void SceneForm::setDate(const StoreField &field, QDate day)
{
    // An invalid day is ignored. The C locale writes the digits in plain ASCII whatever the user's
    // locale is.
    if (day.isValid())
        store(field, QLocale::c().toString(day, dayFormat));
}

void SceneForm::setTime(const StoreField &field, QTime time)
{
    if (time.isValid())
        store(field, time.toString(timeFormat));
}

void SceneForm::setTimeAt(const StoreField &field, qsizetype row, QTime time)
{
    // Rows index the tidied list that times() shows, and the stored array is rewritten from it.
    // Unparseable default entries therefore disappear at the first edit.
    QStringList list = times(field);
    if (row < 0 || row >= list.size() || !time.isValid())
        return;
    list[row] = time.toString(timeFormat);
    store(field, QJsonArray::fromStringList(list));
}

void SceneForm::addTime(const StoreField &field)
{
    // Works from the shown list, so adding to an untouched field also stores its default times.
    QStringList list = times(field);
    list.append(addedTime);
    store(field, QJsonArray::fromStringList(list));
}

void SceneForm::removeTimeAt(const StoreField &field, qsizetype row)
{
    QStringList list = times(field);
    if (row < 0 || row >= list.size())
        return;
    list.removeAt(row);
    store(field, QJsonArray::fromStringList(list));
}

void SceneForm::selectOption(const StoreField &field, int index)
{
    const QList<StoreFieldOption> choices = options(field);
    // Any index out of range, including -1, stores nothing, so this never clears an existing
    // choice.
    if (index >= 0 && index < choices.size())
        store(field, choices.at(index).value.toJson());
}

void SceneForm::toggleWeekday(const StoreField &field, int weekday)
{
    if (!isWeekday(weekday))
        return;
    QList<int> days = weekdays(field);
    // removeOne returns false when the day is absent, and the day is then appended, so the order
    // follows the clicks. Toggling 5 on [1, 3] stores [1, 3, 5]; toggling 3 on that stores [1, 5].
    if (!days.removeOne(weekday))
        days.append(weekday);
    QJsonArray array;
    for (const int day : std::as_const(days))
        array.append(day);
    store(field, array);
}

} // namespace tokala

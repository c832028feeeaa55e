/*
 * Decodes and encodes the records of the scene store. Each strict record reads all its keys
 * through a StrictReader and only then returns the first error it met, so the error names the
 * earliest failing key in read order. StoreValue and StoreDefault are lenient and accept any JSON,
 * choosing a kind by trying integer, boolean, floating point and text in turn. Nested records are
 * decoded by passing their own fromJson as the element decoder. toJson mirrors fromJson: it always
 * writes required keys and writes optional ones only when set.
 */
#include "service/StoreRecords.h"

namespace tokala {
namespace {

// Reads the keys of one strict record. The first key that breaks is remembered in `error`; the
// readers then give placeholders, and the caller returns the error once it has read every key.
class StrictReader final
{
public:
    explicit StrictReader(const QJsonObject &object)
        : m_object(object)
    { }

    // Set once, by the first failing read; later failures leave it alone. Callers therefore check
    // it only after their last StrictReader read.
    std::optional<json::DecodeError> error;

    // A missing or mistyped key yields an empty string as a placeholder, which the caller discards
    // once error is set.
    QString string(QLatin1StringView key) { return take(json::requireString(m_object, key)); }
    std::optional<QString> optionalString(QLatin1StringView key)
    {
        return take(json::optionalString(m_object, key));
    }
    std::optional<qint64> optionalInteger(QLatin1StringView key)
    {
        return take(json::optionalInteger(m_object, key));
    }
    std::optional<bool> optionalBool(QLatin1StringView key)
    {
        return take(json::optionalBool(m_object, key));
    }
    // The element decoder goes to json::requireArray, so each element is read by its record's own
    // rules.
    template <typename T, typename DecodeElement>
    QList<T> array(QLatin1StringView key, DecodeElement decodeElement)
    {
        return take(json::requireArray<T>(m_object, key, decodeElement));
    }
    template <typename T, typename DecodeElement>
    std::optional<QList<T>> optionalArray(QLatin1StringView key, DecodeElement decodeElement)
    {
        return take(json::optionalArray<T>(m_object, key, decodeElement));
    }

private:
    template <typename T>
    T take(json::Decoded<T> decoded)
    {
        if (decoded)
            return std::move(decoded).value();
        if (!error)
            error = decoded.error();
        // T() is the placeholder: an empty string, an empty list, or nullopt for the optional
        // readers.
        return T();
    }

    const QJsonObject &m_object;
};

// Element decoder for the installed ids: any element that is not a string is an error.
json::Decoded<QString> decodeString(const QJsonValue &value)
{
    if (!value.isString())
        return json::failure(QStringLiteral("不是字符串"));
    return value.toString();
}

// Shared by every record, so a non-object reports the same message everywhere.
Unexpected<json::DecodeError> notAnObject()
{
    return json::failure(QStringLiteral("不是 JSON 对象"));
}

template <typename T>
QJsonArray encodeArray(const QList<T> &elements)
{
    QJsonArray array;
    for (const T &element : elements)
        array.append(element.toJson());
    return array;
}

template <typename T>
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value)
{
    // QJsonValue has constructors for QString, qint64 and bool, the payload types passed here.
    if (value)
        object.insert(key, QJsonValue(*value));
}

} // namespace

json::Decoded<StoreValue> StoreValue::fromJson(const QJsonValue &value)
{
    // isDouble is true for every JSON number, so the integer test must come first; otherwise no
    // value would ever be an integer.
    if (const std::optional<qint64> integer = json::asInteger(value))
        return ofInteger(*integer);
    if (value.isBool())
        return ofBool(value.toBool());
    if (value.isDouble())
        return ofDouble(value.toDouble());
    // QJsonValue::toString gives an empty string for null, arrays and objects, which makes them
    // the empty string value.
    return ofString(value.toString());
}

QJsonValue StoreValue::toJson() const
{
    // Every alternative of Payload converts to QJsonValue, so one generic lambda encodes all four
    // kinds.
    return std::visit([](const auto &payload) { return QJsonValue(payload); }, m_payload);
}

json::Decoded<StoreDefault> StoreDefault::fromJson(const QJsonValue &value)
{
    // A successful array decode gives a list; any other value falls back to a single StoreValue.
    if (json::Decoded<QList<StoreValue>> list
        = json::decodeArray<StoreValue>(value, StoreValue::fromJson))
        return ofList(std::move(list).value());
    // The dereference holds only because StoreValue::fromJson never returns an error.
    return ofValue(*StoreValue::fromJson(value));
}

QJsonValue StoreDefault::toJson() const
{
    // A list encodes as an array of its values, and a single value as itself; these are the two
    // shapes fromJson tells apart.
    if (const auto *values = std::get_if<QList<StoreValue>>(&m_content))
        return encodeArray(*values);
    return std::get<StoreValue>(m_content).toJson();
}

std::optional<StoreValue> StoreDefault::value() const
{
    const auto *value = std::get_if<StoreValue>(&m_content);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<QList<StoreValue>> StoreDefault::list() const
{
    const auto *values = std::get_if<QList<StoreValue>>(&m_content);
    return values ? std::optional(*values) : std::nullopt;
}

json::Decoded<StoreFieldOption> StoreFieldOption::fromJson(const QJsonValue &value)
{
    // The object check comes first, so a non-object is reported without naming any key.
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    StrictReader read(object);
    StoreFieldOption option;
    // label is checked before value, so a record missing both reports label.
    option.label = read.string(QLatin1StringView("label"));
    if (read.error)
        return unexpected(*read.error);
    // A null value is present and reads as the empty string; only a missing one fails.
    const QLatin1StringView valueKey("value");
    // value bypasses StrictReader because any JSON type is accepted; only a missing key is an
    // error.
    if (!object.contains(valueKey))
        return unexpected(json::DecodeError {valueKey, QStringLiteral("缺少这个键")});
    // For example, 3 gives an integer option and "3" a string one, so both kinds can appear in one
    // select.
    option.value = *StoreValue::fromJson(object.value(valueKey));
    return option;
}

QJsonValue StoreFieldOption::toJson() const
{
    return QJsonObject {
        {QLatin1StringView("label"), label}, {QLatin1StringView("value"), value.toJson()}};
}

json::Decoded<StoreField> StoreField::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    const QJsonObject object = value.toObject();
    StrictReader read(object);
    StoreField field;
    // Every key below is read before the error check, so a field broken in several places reports
    // the first of them in this order.
    field.key = read.string(QLatin1StringView("key"));
    field.label = read.string(QLatin1StringView("label"));
    field.type = read.string(QLatin1StringView("type"));
    field.required = read.optionalBool(QLatin1StringView("required"));
    field.placeholder = read.optionalString(QLatin1StringView("placeholder"));
    field.hint = read.optionalString(QLatin1StringView("hint"));
    field.min = read.optionalInteger(QLatin1StringView("min"));
    field.max = read.optionalInteger(QLatin1StringView("max"));
    // Each option is read by StoreFieldOption::fromJson, with its required label and value.
    field.options = read.optionalArray<StoreFieldOption>(
        QLatin1StringView("options"), StoreFieldOption::fromJson);
    if (read.error)
        return unexpected(*read.error);
    // default is read outside StrictReader since StoreDefault accepts any JSON. Missing and null
    // both leave defaultValue absent, so toJson then writes no default key.
    const QJsonValue defaultValue = object.value(QLatin1StringView("default"));
    if (!defaultValue.isUndefined() && !defaultValue.isNull())
        field.defaultValue = *StoreDefault::fromJson(defaultValue);
    return field;
}

QJsonValue StoreField::toJson() const
{
    QJsonObject object {{QLatin1StringView("key"), key}, {QLatin1StringView("label"), label},
        {QLatin1StringView("type"), type}};
    insertIfPresent(object, QLatin1StringView("required"), required);
    insertIfPresent(object, QLatin1StringView("placeholder"), placeholder);
    insertIfPresent(object, QLatin1StringView("hint"), hint);
    insertIfPresent(object, QLatin1StringView("min"), min);
    insertIfPresent(object, QLatin1StringView("max"), max);
    // options and default encode through their own toJson. Absent ones leave the key out, just as
    // fromJson treats them.
    if (options)
        object.insert(QLatin1StringView("options"), encodeArray(*options));
    if (defaultValue)
        object.insert(QLatin1StringView("default"), defaultValue->toJson());
    return object;
}

json::Decoded<StoreCategory> StoreCategory::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    StrictReader read(value.toObject());
    StoreCategory category;
    category.id = read.string(QLatin1StringView("id"));
    category.name = read.string(QLatin1StringView("name"));
    category.icon = read.string(QLatin1StringView("icon"));
    if (read.error)
        return unexpected(*read.error);
    return category;
}

QJsonValue StoreCategory::toJson() const
{
    return QJsonObject {{QLatin1StringView("id"), id}, {QLatin1StringView("name"), name},
        {QLatin1StringView("icon"), icon}};
}

json::Decoded<StoreApp> StoreApp::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    StrictReader read(value.toObject());
    StoreApp app;
    app.id = read.string(QLatin1StringView("id"));
    app.name = read.string(QLatin1StringView("name"));
    app.cat = read.string(QLatin1StringView("cat"));
    app.icon = read.string(QLatin1StringView("icon"));
    app.desc = read.string(QLatin1StringView("desc"));
    // fields is required, so an app must send the key even for an empty form.
    app.fields = read.array<StoreField>(QLatin1StringView("fields"), StoreField::fromJson);
    if (read.error)
        return unexpected(*read.error);
    return app;
}

QJsonValue StoreApp::toJson() const
{
    return QJsonObject {{QLatin1StringView("id"), id}, {QLatin1StringView("name"), name},
        {QLatin1StringView("cat"), cat}, {QLatin1StringView("icon"), icon},
        {QLatin1StringView("desc"), desc}, {QLatin1StringView("fields"), encodeArray(fields)}};
}

json::Decoded<StoreBanner> StoreBanner::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    StrictReader read(value.toObject());
    StoreBanner banner;
    banner.appId = read.string(QLatin1StringView("app_id"));
    banner.icon = read.string(QLatin1StringView("icon"));
    banner.title = read.string(QLatin1StringView("title"));
    banner.sub = read.string(QLatin1StringView("sub"));
    if (read.error)
        return unexpected(*read.error);
    return banner;
}

QJsonValue StoreBanner::toJson() const
{
    return QJsonObject {{QLatin1StringView("app_id"), appId}, {QLatin1StringView("icon"), icon},
        {QLatin1StringView("title"), title}, {QLatin1StringView("sub"), sub}};
}

json::Decoded<StoreList> StoreList::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    StrictReader read(value.toObject());
    StoreList list;
    // cats and apps are required; banners and installed are optional. The first failure among the
    // four, in this order, is reported.
    list.cats = read.array<StoreCategory>(QLatin1StringView("cats"), StoreCategory::fromJson);
    list.banners
        = read.optionalArray<StoreBanner>(QLatin1StringView("banners"), StoreBanner::fromJson);
    list.apps = read.array<StoreApp>(QLatin1StringView("apps"), StoreApp::fromJson);
    list.installed = read.optionalArray<QString>(QLatin1StringView("installed"), decodeString);
    if (read.error)
        return unexpected(*read.error);
    return list;
}

QJsonValue StoreList::toJson() const
{
    // Required arrays are written even when empty, and absent optional ones are left out, so a
    // round trip keeps "missing" and "empty" apart.
    QJsonObject object {{QLatin1StringView("cats"), encodeArray(cats)},
        {QLatin1StringView("apps"), encodeArray(apps)}};
    if (banners)
        object.insert(QLatin1StringView("banners"), encodeArray(*banners));
    if (installed)
        object.insert(QLatin1StringView("installed"), QJsonArray::fromStringList(*installed));
    return object;
}

json::Decoded<StorePreview> StorePreview::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    StrictReader read(value.toObject());
    StorePreview preview;
    preview.title = read.string(QLatin1StringView("title"));
    // first_fire_date and the two counts may be missing or null; only title is required.
    preview.firstFireDate = read.optionalString(QLatin1StringView("first_fire_date"));
    preview.fireTimes = read.optionalInteger(QLatin1StringView("fire_times"));
    preview.count = read.optionalInteger(QLatin1StringView("count"));
    if (read.error)
        return unexpected(*read.error);
    return preview;
}

QJsonValue StorePreview::toJson() const
{
    // title is always written; each optional appears only when set, matching what fromJson accepts
    // as absent.
    QJsonObject object {{QLatin1StringView("title"), title}};
    insertIfPresent(object, QLatin1StringView("first_fire_date"), firstFireDate);
    insertIfPresent(object, QLatin1StringView("fire_times"), fireTimes);
    insertIfPresent(object, QLatin1StringView("count"), count);
    return object;
}

json::Decoded<StoreInstalled> StoreInstalled::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return notAnObject();
    StrictReader read(value.toObject());
    StoreInstalled installed;
    // Five required strings come first, then two optionals; the first to fail names the error.
    installed.id = read.string(QLatin1StringView("id"));
    installed.appId = read.string(QLatin1StringView("app_id"));
    installed.appName = read.string(QLatin1StringView("app_name"));
    installed.icon = read.string(QLatin1StringView("icon"));
    installed.title = read.string(QLatin1StringView("title"));
    installed.nextFireDate = read.optionalString(QLatin1StringView("next_fire_date"));
    installed.fireTimes = read.optionalInteger(QLatin1StringView("fire_times"));
    if (read.error)
        return unexpected(*read.error);
    return installed;
}

QJsonValue StoreInstalled::toJson() const
{
    QJsonObject object {{QLatin1StringView("id"), id}, {QLatin1StringView("app_id"), appId},
        {QLatin1StringView("app_name"), appName}, {QLatin1StringView("icon"), icon},
        {QLatin1StringView("title"), title}};
    insertIfPresent(object, QLatin1StringView("next_fire_date"), nextFireDate);
    insertIfPresent(object, QLatin1StringView("fire_times"), fireTimes);
    return object;
}

} // namespace tokala

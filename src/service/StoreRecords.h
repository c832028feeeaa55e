#pragma once

#include "util/JsonDecode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The records of the scene store ("Duka Store"): the catalogue, the form each scene asks the user
// to fill in, an install preview and the scenes the user has added. A required key that is missing
// or of another JSON type fails the whole record; optional keys may be missing or null, but not of
// another type. Every record encodes back to JSON with the same keys, leaving absent ones out.
namespace tokala {

// One JSON scalar, kept with its kind.
class StoreValue final
{
public:
    // Same order as the alternatives of Payload.
    enum class Kind { integer, string, floating, boolean };
    using Payload = std::variant<qint64, QString, double, bool>;

    StoreValue() = default; // the empty string
    [[nodiscard]] static StoreValue ofInteger(qint64 value) { return StoreValue(Payload(value)); }
    [[nodiscard]] static StoreValue ofString(QString value)
    {
        return StoreValue(Payload(std::move(value)));
    }
    [[nodiscard]] static StoreValue ofDouble(double value) { return StoreValue(Payload(value)); }
    [[nodiscard]] static StoreValue ofBool(bool value) { return StoreValue(Payload(value)); }

    // Tries integer, boolean, floating point, text, in this order; anything else (null, an array,
    // an object) gives the empty string. Never fails.
    [[nodiscard]] static json::Decoded<StoreValue> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    [[nodiscard]] Kind kind() const { return Kind(m_payload.index()); }
    [[nodiscard]] const Payload &payload() const { return m_payload; }
    [[nodiscard]] std::optional<qint64> asInteger() const { return get<qint64>(); }
    [[nodiscard]] std::optional<QString> asString() const { return get<QString>(); }
    [[nodiscard]] std::optional<double> asDouble() const { return get<double>(); }
    [[nodiscard]] std::optional<bool> asBool() const { return get<bool>(); }

    // Equal when both kind and payload are.
    bool operator==(const StoreValue &) const = default;

private:
    explicit StoreValue(Payload payload)
        : m_payload(std::move(payload))
    { }

    template <typename T>
    [[nodiscard]] std::optional<T> get() const
    {
        const T *value = std::get_if<T>(&m_payload);
        return value ? std::optional<T>(*value) : std::nullopt;
    }

    Payload m_payload {QString()};
};

// The initial value of a field: one value, or a list of them.
class StoreDefault final
{
public:
    StoreDefault() = default; // the value ""
    [[nodiscard]] static StoreDefault ofValue(StoreValue value)
    {
        return StoreDefault(std::move(value));
    }
    [[nodiscard]] static StoreDefault ofList(QList<StoreValue> values)
    {
        return StoreDefault(std::move(values));
    }

    // A JSON array gives a list, anything else a single value. Never fails.
    [[nodiscard]] static json::Decoded<StoreDefault> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    [[nodiscard]] bool isList() const
    {
        return std::holds_alternative<QList<StoreValue>>(m_content);
    }
    // The single value; nothing for a list.
    [[nodiscard]] std::optional<StoreValue> value() const;
    // The list; nothing for a single value.
    [[nodiscard]] std::optional<QList<StoreValue>> list() const;

    bool operator==(const StoreDefault &) const = default;

private:
    explicit StoreDefault(StoreValue value)
        : m_content(std::move(value))
    { }
    explicit StoreDefault(QList<StoreValue> values)
        : m_content(std::move(values))
    { }

    std::variant<StoreValue, QList<StoreValue>> m_content;
};

// One choice of a select field.
struct StoreFieldOption final {
    QString label;
    StoreValue value;

    [[nodiscard]] static json::Decoded<StoreFieldOption> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreFieldOption &) const = default;
};

// One input of a scene's form.
struct StoreField final {
    QString key; // the name under which the value is sent
    QString label; // caption
    // "text", "number", "date", "time", "times", "select" or "weekdays"; any other kind still
    // decodes and is shown as not supported here.
    QString type;
    std::optional<bool> required;
    std::optional<QString> placeholder;
    std::optional<QString> hint;
    std::optional<qint64> min;
    std::optional<qint64> max;
    std::optional<QList<StoreFieldOption>> options;
    std::optional<StoreDefault> defaultValue; // JSON key `default`

    [[nodiscard]] static json::Decoded<StoreField> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreField &) const = default;
};

// A tab of the catalogue.
struct StoreCategory final {
    QString id;
    QString name;
    QString icon;

    [[nodiscard]] static json::Decoded<StoreCategory> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreCategory &) const = default;
};

// One scene.
struct StoreApp final {
    QString id;
    QString name;
    QString cat; // id of its StoreCategory
    QString icon;
    QString desc;
    QList<StoreField> fields; // the form, in display order

    [[nodiscard]] static json::Decoded<StoreApp> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreApp &) const = default;
};

// A promoted scene.
struct StoreBanner final {
    QString appId; // JSON key `app_id`
    QString icon;
    QString title;
    QString sub;

    [[nodiscard]] static json::Decoded<StoreBanner> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreBanner &) const = default;
};

// The catalogue.
struct StoreList final {
    QList<StoreCategory> cats;
    std::optional<QList<StoreBanner>> banners;
    QList<StoreApp> apps;
    std::optional<QStringList> installed; // ids of the scenes the user has already added

    [[nodiscard]] static json::Decoded<StoreList> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreList &) const = default;
};

// What installing the current form would create.
struct StorePreview final {
    QString title;
    std::optional<QString> firstFireDate; // JSON key `first_fire_date`, as the service formats it
    std::optional<qint64> fireTimes; // JSON key `fire_times`: firings in each cycle
    std::optional<qint64> count; // reminders that would be created

    [[nodiscard]] static json::Decoded<StorePreview> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StorePreview &) const = default;
};

// One scene the user has added.
struct StoreInstalled final {
    QString id; // the reminder it created
    QString appId;
    QString appName;
    QString icon;
    QString title;
    std::optional<QString> nextFireDate;
    std::optional<qint64> fireTimes;

    [[nodiscard]] static json::Decoded<StoreInstalled> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonValue toJson() const;

    bool operator==(const StoreInstalled &) const = default;
};

} // namespace tokala

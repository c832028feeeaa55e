#pragma once

#include "util/JsonDecode.h"

#include <optional>

namespace tokala::json {

// The lenient readers of JsonDecode.h bound to one JSON object. Record decoders written against
// this interface (string, boolean, integer, integerArray, stringArray, object) serve both Qt's
// JSON values and the fast parser that reads large reminder pages (FastReminderPage.cpp), so the
// rules exist once.
class QtObjectReader final
{
public:
    explicit QtObjectReader(QJsonObject object)
        : m_object(std::move(object))
    { }

    [[nodiscard]] std::optional<QString> string(QLatin1StringView key) const
    {
        return lenientString(m_object, key);
    }
    [[nodiscard]] std::optional<bool> boolean(QLatin1StringView key) const
    {
        return lenientBool(m_object, key);
    }
    [[nodiscard]] std::optional<qint64> integer(QLatin1StringView key) const
    {
        return lenientInteger(m_object, key);
    }
    [[nodiscard]] std::optional<QList<qint64>> integerArray(QLatin1StringView key) const
    {
        return lenientIntegerArray(m_object, key);
    }
    [[nodiscard]] std::optional<QStringList> stringArray(QLatin1StringView key) const
    {
        return lenientStringArray(m_object, key);
    }
    // The object under `key`, when there is one.
    [[nodiscard]] std::optional<QtObjectReader> object(QLatin1StringView key) const
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isObject())
            return std::nullopt;
        return QtObjectReader(value.toObject());
    }

private:
    QJsonObject m_object;
};

} // namespace tokala::json

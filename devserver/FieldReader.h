#pragma once

#include "Outcome.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace tokala::devserver {

enum class Presence { optional, required };

// A whole number held by a JSON value: a JSON number without a fractional part that a double
// represents exactly. Anything else (strings of digits included) is not an integer.
[[nodiscard]] std::optional<qint64> jsonInteger(const QJsonValue &value);

// Reads typed fields from an untrusted JSON object. The first problem is remembered as the
// failure, with a Chinese message naming the field; a missing or null field reads as absent
// unless it is required. Callers read what they need, then check `ok()` once.
class FieldReader final
{
public:
    explicit FieldReader(QJsonObject object);

    [[nodiscard]] std::optional<QString> text(
        const QString &key, Presence presence = Presence::optional, qsizetype maxLength = 200);
    [[nodiscard]] std::optional<qint64> integer(
        const QString &key, qint64 min, qint64 max, Presence presence = Presence::optional);
    [[nodiscard]] std::optional<bool> boolean(
        const QString &key, Presence presence = Presence::optional);
    [[nodiscard]] std::optional<QJsonObject> object(
        const QString &key, Presence presence = Presence::optional);
    // "yyyy-MM-dd" between 1900 and 2200.
    [[nodiscard]] std::optional<QDate> day(
        const QString &key, Presence presence = Presence::optional);
    // "HH:mm".
    [[nodiscard]] std::optional<QTime> timeOfDay(
        const QString &key, Presence presence = Presence::optional);
    // A non-empty array of whole numbers in [min, max], sorted, without repeats.
    [[nodiscard]] std::optional<QList<qint64>> integerSet(
        const QString &key, qint64 min, qint64 max, Presence presence = Presence::optional);
    // A non-empty array of strings, each at most `maxLength` long, at most `maxItems` of them.
    [[nodiscard]] std::optional<QStringList> textList(const QString &key, qsizetype maxItems,
        qsizetype maxLength, Presence presence = Presence::optional);

    [[nodiscard]] bool ok() const { return !m_failure; }
    [[nodiscard]] Failure failure() const { return m_failure.value_or(Failure {}); }
    void fail(QString msg);

private:
    // The field's value when present and not null; notes a missing required field.
    [[nodiscard]] std::optional<QJsonValue> present(const QString &key, Presence presence);

    QJsonObject m_object;
    std::optional<Failure> m_failure;
};

} // namespace tokala::devserver

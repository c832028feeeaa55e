#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tokala::test {

// The JSON value written in `text` (any value, scalars included). Test data that is not JSON
// ends the test program: it is a mistake in the test, not a case to run.
[[nodiscard]] inline QJsonValue parseJson(const QByteArray &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test data: %s", text.constData());
    return document.array().at(0);
}

// The JSON object written in `text`; anything else ends the test program like parseJson.
[[nodiscard]] inline QJsonObject parseJsonObject(const QByteArray &text)
{
    const QJsonValue value = parseJson(text);
    if (!value.isObject())
        qFatal("not a JSON object in test data: %s", text.constData());
    return value.toObject();
}

// `object` as compact JSON text, its keys sorted: a stable form to compare.
[[nodiscard]] inline QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace tokala::test

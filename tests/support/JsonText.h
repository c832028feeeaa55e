#pragma once

#include <QJsonArray>
#include <QJsonDocument>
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

} // namespace tokala::test

#pragma once

#include "Outcome.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace tokala::devserver {

// The field kinds the desktop client can render. A scene may use others (the phone can); the
// desktop shows such a field as not supported and sends no value for it.
[[nodiscard]] const QStringList &desktopFieldKinds();

// Checks a scene form's input against its fields (the `fields` records of the catalogue) and
// returns every field's value, normalised, with defaults filled in for what the user did not
// touch: a field's default, today for a date, the lower bound for a number. Failures name the
// field by its label.
[[nodiscard]] Outcome<QJsonObject> readSceneForm(
    const QJsonArray &fields, const QJsonObject &input, QDate today);

} // namespace tokala::devserver

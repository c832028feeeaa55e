#pragma once

#include "Outcome.h"
#include "ReminderInput.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace tokala::devserver {

// A ready-made reminder template of the scene store.
struct Scene final {
    QString id;
    QString name;
    QString cat;
    QString icon;
    QString desc;
    QJsonArray fields; // the form, as the client receives it
    // Turns the form's checked values into the reminders to create (the notification channels
    // are filled in by the caller); `today` is the Beijing day.
    std::function<Outcome<QList<ReminderDraft>>(const QJsonObject &values, QDate today)> build;
};

struct SceneCategory final {
    QString id;
    QString name;
    QString icon;
};

struct SceneBanner final {
    QString appId;
    QString icon;
    QString title;
    QString sub;
};

// The scene store's fixed catalogue: twelve scenes in four categories. Between them they use
// every field kind the desktop renders, and one ("到家提醒") needs a location, which the desktop
// cannot fill in.
namespace sceneCatalogue {

[[nodiscard]] const QList<SceneCategory> &categories();
[[nodiscard]] const QList<Scene> &scenes();
[[nodiscard]] const QList<SceneBanner> &banners();
[[nodiscard]] const Scene *find(const QString &id);
// The scene's record for the client.
[[nodiscard]] QJsonObject toJson(const Scene &scene);

} // namespace sceneCatalogue

} // namespace tokala::devserver

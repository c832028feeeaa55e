#pragma once

#include "Outcome.h"
#include "ReminderInput.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tokala::devserver {

class Clock;
class Reminders;
struct Scene;

// The scene store (`apps`): the catalogue, previews, installing a scene as real reminders and
// uninstalling it again. An installation's id is the id of its first reminder; uninstalling
// removes all of its reminders.
class SceneStore final
{
public:
    SceneStore(Reminders &reminders, const Clock &clock);
    Q_DISABLE_COPY_MOVE(SceneStore)

    [[nodiscard]] Outcome<QJsonObject> list(const QString &userId, const QJsonObject &body);
    [[nodiscard]] QJsonArray mine(const QString &userId);
    [[nodiscard]] Outcome<QJsonObject> preview(const QJsonObject &body);
    [[nodiscard]] Outcome<QJsonObject> install(const QString &userId, const QJsonObject &body);
    [[nodiscard]] Outcome<QJsonObject> uninstall(const QString &userId, const QJsonObject &body);

    // Installs a scene directly (demo data); the installation id.
    [[nodiscard]] Outcome<QString> installScene(const QString &userId, const QString &appId,
        const QJsonObject &input, const QStringList &notification);

private:
    // The drafts a scene's form gives, titles cleaned.
    [[nodiscard]] Outcome<QList<ReminderDraft>> drafts(
        const Scene &scene, const QJsonObject &input) const;
    // What preview and install are asked for: a scene of the catalogue and the user's answers
    // to its form.
    struct SceneRequest final {
        const Scene *scene = nullptr;
        QJsonObject input;
    };
    [[nodiscard]] Outcome<SceneRequest> sceneRequestOf(const QJsonObject &body) const;
    // The first instant a draft fires at, from now on.
    [[nodiscard]] std::optional<QDateTime> firstFire(const ReminderDraft &draft) const;

    Reminders &m_reminders;
    const Clock &m_clock;
};

// "yyyy-MM-dd HH:mm" in Beijing time, as scene answers show firing times.
[[nodiscard]] QString fireText(const QDateTime &instant);
// How many times a reminder fires in one cycle of its schedule (a day, a week or a year).
[[nodiscard]] qint64 firesPerCycle(const QString &type, const QJsonObject &config);

} // namespace tokala::devserver

/*
 * Converts the notification queue to and from the JSON array that AlertStateFile keeps under the
 * "requests" key. save writes every request in queue order, with its instant as a UTC ISO string
 * that includes milliseconds. load reads the entries back in the same order. It drops any entry
 * fromJson rejects and stops after restoredLimit accepted requests.
 */
#include "alerts/NotificationQueueFile.h"

#include "platform/XdgHome.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace tokala {
namespace {

// An entry of the saved queue.
namespace Keys {
const QString identifier = QStringLiteral("identifier");
const QString title = QStringLiteral("title");
const QString body = QStringLiteral("body");
const QString sound = QStringLiteral("sound");
const QString timeSensitive = QStringLiteral("timeSensitive");
const QString userInfo = QStringLiteral("userInfo");
const QString fireDate = QStringLiteral("fireDate");
} // namespace Keys

QJsonObject toJson(const NotificationRequest &request)
{
    return {
        {Keys::identifier, request.identifier},
        {Keys::title, request.content.title},
        {Keys::body, request.content.body},
        {Keys::sound, request.content.sound},
        {Keys::timeSensitive, request.content.timeSensitive},
        {Keys::userInfo, request.content.userInfo},
        {Keys::fireDate, request.fireDate.toUTC().toString(Qt::ISODateWithMs)},
    };
}

std::optional<NotificationRequest> fromJson(const QJsonValue &value)
{
    // An entry that is not an object becomes an empty object. Its missing identifier then gets it
    // rejected below.
    const QJsonObject object = value.toObject();
    const QJsonValue identifier = object.value(Keys::identifier);
    const QDateTime fireDate
        = QDateTime::fromString(object.value(Keys::fireDate).toString(), Qt::ISODateWithMs);
    // Only the identifier and the instant are required. A missing title, body or userInfo becomes
    // empty, and a missing flag becomes false.
    if (!identifier.isString() || identifier.toString().isEmpty() || !fireDate.isValid())
        return std::nullopt;
    return NotificationRequest {
        .identifier = identifier.toString(),
        .content = {.title = object.value(Keys::title).toString(),
            .body = object.value(Keys::body).toString(),
            .sound = object.value(Keys::sound).toBool(),
            .timeSensitive = object.value(Keys::timeSensitive).toBool(),
            .userInfo = object.value(Keys::userInfo).toObject()},
        .fireDate = fireDate.toUTC(),
    };
}

} // namespace

QString NotificationQueueFile::defaultPath()
{
    return xdgHome("XDG_STATE_HOME", QStringLiteral("/.local/state"))
        + QStringLiteral("/tokala/notifications.json");
}

NotificationQueueFile::NotificationQueueFile(QString path)
    : m_file(std::move(path), QStringLiteral("requests"), QStringLiteral("待发通知记录"))
{ }

QList<NotificationRequest> NotificationQueueFile::load() const
{
    QList<NotificationRequest> requests;
    for (const QJsonValue &entry : m_file.load()) {
        // The limit counts accepted requests and is checked before each entry. Rejected entries do
        // not count, and at most restoredLimit (64) requests are returned.
        if (requests.size() == restoredLimit)
            break;
        if (std::optional<NotificationRequest> request = fromJson(entry))
            requests.append(std::move(*request));
    }
    return requests;
}

void NotificationQueueFile::save(const QList<NotificationRequest> &requests) const
{
    QJsonArray entries;
    for (const NotificationRequest &request : requests)
        entries.append(toJson(request));
    // The whole array is rewritten every time; there are no partial updates.
    m_file.save(entries);
}

} // namespace tokala

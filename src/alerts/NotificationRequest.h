#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace tokala {

// What the user sees of one notification.
struct NotificationContent final {
    QString title;
    QString body;
    bool sound = false; // play the program's alert sound (duka.wav); silent otherwise
    bool timeSensitive = false; // shown with critical urgency, through "do not disturb"
    QJsonObject userInfo; // {"id": …, "title": …} for a reminder; empty for a test

    bool operator==(const NotificationContent &) const = default;
};

// One notification waiting for its instant.
struct NotificationRequest final {
    QString identifier;
    NotificationContent content;
    QDateTime fireDate; // when it is shown (UTC)

    bool operator==(const NotificationRequest &) const = default;
};

} // namespace tokala

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace tokala::test {

// One Notify call as the test notification server received it.
struct ReceivedNotification final {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    // Each hint as {"type": Qt's name of the D-Bus value's type ("uchar", "bool", "QString"),
    // "value": …}.
    QJsonObject hints;
    int expireTimeout = 0;
};

// The test notification server that with-notifications starts in the test's private D-Bus
// session (FakeNotificationServer.cpp). The calls wait for its answer.
namespace FakeNotifications {

[[nodiscard]] QList<ReceivedNotification> calls();
void reset();
// Takes or gives up org.freedesktop.Notifications; true when that worked.
[[nodiscard]] bool setReachable(bool reachable);
// How long the server takes to tell who it is (GetServerInformation), in milliseconds.
void setAnswerDelay(int milliseconds);

} // namespace FakeNotifications
} // namespace tokala::test

#pragma once

#include "util/Expected.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <chrono>

namespace tokala {

// Why no notification server answered.
struct NotificationServerProblem final {
    enum class Kind {
        noServer, // the session bus has no notification server at all
        other, // no session bus, no answer in time, or the server failed
    };
    Kind kind = Kind::other;
    QString message; // the bus's own error text

    bool operator==(const NotificationServerProblem &) const = default;
};

// The client of the freedesktop notification server (org.freedesktop.Notifications) on the
// session bus. A value: copies talk to the same server, so a coroutine can take one by value.
//
// "Authorised" means that a notification server answers.
class NotificationServer final
{
public:
    // The application name every notification carries.
    static constexpr QStringView appName = u"嘟卡提醒";

    struct Identity final {
        QString iconName;
        QString desktopEntry;
    };

    // `timeout`: how long the server may take to answer before it counts as absent.
    NotificationServer(QDBusConnection bus, std::chrono::milliseconds timeout, Identity identity);

    [[nodiscard]] bool isConnected() const { return m_bus.isConnected(); }
    [[nodiscard]] const QString &desktopEntry() const { return m_identity.desktopEntry; }

    // True when a notification server answers.
    [[nodiscard]] QCoro::Task<bool> isAuthorized() const;
    // Asks the server to identify itself; the bus's error text when none answers.
    [[nodiscard]] QCoro::Task<Expected<void, QString>> requestAuthorization() const;
    // The same question, with why no server answered.
    [[nodiscard]] QCoro::Task<Expected<void, NotificationServerProblem>> checkServer() const;

    // What the server can do (GetCapabilities), e.g. "actions"; none when it does not answer.
    [[nodiscard]] QCoro::Task<QStringList> capabilities() const;

    // Hands one notification to the server (Notify), to expire after `expireTimeoutMs` (-1: when
    // the server decides), with `actions` as pairs of key and label. The answer carries the id
    // the server gave it; a notification that cannot be shown is simply not shown.
    QDBusPendingCall notify(const QString &summary, const QString &body, const QVariantMap &hints,
        int expireTimeoutMs, const QStringList &actions = {}) const;

private:
    static QCoro::Task<bool> isAuthorizedTask(
        QDBusConnection bus, std::chrono::milliseconds timeout);
    static QCoro::Task<Expected<void, QString>> requestAuthorizationTask(
        QDBusConnection bus, std::chrono::milliseconds timeout);
    static QCoro::Task<Expected<void, NotificationServerProblem>> checkServerTask(
        QDBusConnection bus, std::chrono::milliseconds timeout);
    static QCoro::Task<QStringList> capabilitiesTask(
        QDBusConnection bus, std::chrono::milliseconds timeout);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
    Identity m_identity;
};

} // namespace tokala

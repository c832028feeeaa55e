#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace tokala {

// Small secrets of the signed-in user, kept in the desktop's credential store (the freedesktop
// Secret Service: GNOME Keyring, KWallet…), never in our own files. The program stores exactly
// one: the login token under the account "auth_token".
//
// A call to the store is a D-Bus round trip that may wait on an unlock prompt, so every call is
// awaited and bounded by a timeout; nothing blocks the main thread and no nested event loop runs.
// Every failure reads like a missing value: the user is then treated as logged out.
class Keychain final
{
public:
    static constexpr QStringView tokenAccount = u"auth_token";
    // The store's service name. It must never change, or stored logins are lost.
    static constexpr QStringView defaultServiceName = u"com.tokala.reminders";
    static constexpr std::chrono::milliseconds defaultTimeout {20'000};

    explicit Keychain(QString serviceName = defaultServiceName.toString(),
        std::chrono::milliseconds timeout = defaultTimeout);

    // The stored value; nothing when there is none, it is empty, not UTF-8, or the store failed.
    [[nodiscard]] QCoro::Task<std::optional<QString>> get(QString account) const;
    // Replaces the value: the old one is removed first, then the new one added. A failed add is
    // logged and otherwise ignored.
    [[nodiscard]] QCoro::Task<> set(QString value, QString account) const;
    // Removes the value, whatever happens.
    [[nodiscard]] QCoro::Task<> remove(QString account) const;

private:
    QString m_serviceName;
    std::chrono::milliseconds m_timeout;
};

} // namespace tokala

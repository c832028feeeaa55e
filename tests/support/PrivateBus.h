#pragma once

#include <QProcess>
#include <QString>

namespace tokala::test {

// A D-Bus daemon of the test's own that starts no services, so that only what the test puts on it
// answers (a fake keyring or notification server). It ends with the object.
class PrivateBus final
{
public:
    PrivateBus() = default;
    Q_DISABLE_COPY_MOVE(PrivateBus)
    ~PrivateBus();

    // Starts the daemon with its socket and configuration in `folder`; false when it did not start.
    [[nodiscard]] bool start(const QString &folder);
    // Ends the daemon under everyone connected to it.
    void stop();
    // Its address, for DBUS_SESSION_BUS_ADDRESS or QDBusConnection::connectToBus.
    [[nodiscard]] const QString &address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace tokala::test

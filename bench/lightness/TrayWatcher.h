#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace tokala::bench {

// A system tray on the session bus, as a desktop panel offers it: the StatusNotifierWatcher that
// tray icons register with. Qt shows a tray icon over D-Bus once this service is there, so both
// programs measured find a tray (without one, tokala would keep looking for it). It only takes
// the registrations; nothing ever asks the icons for anything, as on a desktop left alone.
class TrayWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit TrayWatcher(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TrayWatcher)

    // Takes the watcher's name on the session bus; false when that fails.
    [[nodiscard]] bool start();

    [[nodiscard]] QStringList items() const { return m_items; }
    [[nodiscard]] static bool hostRegistered() { return true; }
    [[nodiscard]] static int protocolVersion() { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

} // namespace tokala::bench

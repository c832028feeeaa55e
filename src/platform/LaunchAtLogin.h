#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

namespace tokala {

// Starting the program when the user logs in, through an XDG autostart entry of its own:
// $XDG_CONFIG_HOME/autostart/tokala.desktop. The desktop session keeps the registration; the
// program keeps only the marker that the first-run default has been applied.
//
// "Enabled" means that the entry is a regular file of ours (never a symbolic link) that the
// session would start: neither Hidden=true nor X-GNOME-Autostart-enabled=false.
class LaunchAtLogin final
{
public:
    // The command-line flag of the entry's Exec line: a start at login opens no window.
    static constexpr QStringView autostartFlag = u"--autostart";
    // The user-defaults key that records that the first-run default has been applied.
    static constexpr QStringView defaultedKey = u"launchAtLoginDefaulted";

    struct Setup final {
        // The folder the session reads the entries from.
        QString autostartFolder;
        // The absolute path of the installed program; empty when it runs from a build folder,
        // which must never end up in an entry.
        QString program;
        std::function<UserDefaults()> defaults = &UserDefaults::standard;
    };

    explicit LaunchAtLogin(Setup setup);
    Q_DISABLE_COPY_MOVE(LaunchAtLogin)

    // The current user's autostart folder and the running program, when it is installed.
    [[nodiscard]] static Setup standardSetup();

    // `executable` itself, or an empty string when it sits in a CMake build folder (a folder
    // holding CMakeCache.txt, or one above it).
    [[nodiscard]] static QString installedProgram(const QString &executable);

    // The entry that starts `program` in the tray.
    [[nodiscard]] static QByteArray entryText(const QString &program);

    [[nodiscard]] QString entryPath() const;
    [[nodiscard]] bool isEnabled() const;

    // On: writes the entry unless it is enabled already (an entry the user edited stays as it
    // is). Off: removes the entry, whatever it says. A failure is logged and nothing else
    // happens.
    void set(bool on);

    // Switches launch at login on once per user account, on the first start of an installed
    // program: the marker is stored before the entry is written, so a failure is not retried and
    // a user who switched it off later is never switched back on.
    void applyFirstRunDefault();

private:
    void enable();
    void disable();

    Setup m_setup;
};

} // namespace tokala

/*
 * Runs a dbus-daemon of its own from a configuration written into the caller's folder, and reads
 * the address the daemon prints on standard output. The destructor stops it, so the daemon does
 * not outlive the object.
 */
#include "PrivateBus.h"

#include <QFile>

namespace tokala::test {
namespace {

constexpr int startLimitMs = 10'000;

const char *const busConfig
    = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:dir=%1</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";

} // namespace

PrivateBus::~PrivateBus()
{
    stop();
}

bool PrivateBus::start(const QString &folder)
{
    QFile config(folder + QStringLiteral("/bus.conf"));
    // The %1 placeholder becomes `folder`, so the daemon creates its socket there. The policy lets
    // any connection own any name and send to any destination.
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QString::fromLatin1(busConfig).arg(folder).toUtf8()) < 0)
        return false;
    config.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1")});
    // --print-address=1 makes the daemon write its address to standard output. No output within
    // ten seconds counts as failure.
    if (!m_daemon.waitForReadyRead(startLimitMs))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

void PrivateBus::stop()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.kill();
    m_daemon.waitForFinished();
}

} // namespace tokala::test

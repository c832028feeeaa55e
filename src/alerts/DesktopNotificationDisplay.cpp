/*
 * Sends alerts to the desktop notification server. show first asks presentationOptions; it goes on
 * only when banner or list is among them and the server is connected. It then calls notify with
 * hints and a timeout. For a reminder whose server supports buttons, it also passes the reminder
 * actions and hands the returned notification to NotificationActions with the reminder's id. hints
 * turns the message and the options into urgency, desktop entry, sound and transient entries.
 */
#include "alerts/DesktopNotificationDisplay.h"

#include "platform/SafeFile.h"
#include "platform/XdgHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <limits>

namespace tokala {
namespace {

// The freedesktop sound theme's name for an incoming message, used when the bundled sound cannot
// be handed over as a file.
const QString fallbackSoundName = QStringLiteral("message-new-instant");
const QString bundledSoundResource = QStringLiteral(":/sounds/duka.wav");

constexpr uchar normalUrgency = 1;
constexpr uchar criticalUrgency = 2;
constexpr int serverDecidesTimeout = -1;

// Seconds become the server's milliseconds. Zero or fewer lets the server decide (-1). Otherwise
// it multiplies in 64 bits and clamps to int, e.g. 5 gives 5000 and 3,000,000 gives 2,147,483,647
// instead of overflowing.
int expireTimeout(int seconds)
{
    if (seconds <= 0)
        return serverDecidesTimeout;
    return int(std::min<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max()));
}

} // namespace

DesktopNotificationDisplay::DesktopNotificationDisplay(NotificationServer server, Setup setup)
    : m_server(std::move(server))
    , m_setup(std::move(setup))
{ }

QString DesktopNotificationDisplay::bundledSoundFile()
{
    QFile resource(bundledSoundResource);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QByteArray sound = resource.readAll();
    const QString path
        = xdgHome("XDG_CACHE_HOME", QStringLiteral("/.cache")) + QStringLiteral("/tokala/duka.wav");
    // The cached copy is read with the bundled sound's size as its limit and compared byte for
    // byte; it is rewritten only when that read fails or the contents differ.
    const Expected<QByteArray, SafeFile::ReadProblem> existing = SafeFile::read(path, sound.size());
    if (existing && *existing == sound)
        return path;
    return SafeFile::write(path, sound).written ? path : QString();
}

bool DesktopNotificationDisplay::applicationIsFrontmost()
{
    // The application state is asked only when the application object is a QGuiApplication;
    // otherwise the program counts as not in front.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void DesktopNotificationDisplay::show(const AlertMessage &message)
{
    const PresentationOptions options = presentationOptions(message);
    if (!options.testAnyFlags({PresentationOption::banner, PresentationOption::list}))
        return;
    if (!m_server.isConnected())
        return;
    NotificationActions *actions = m_setup.actions;
    // A message without a reminder, a missing actions object or a server without buttons gets a
    // plain notification; the value notify returns is then not kept.
    if (message.reminderId.isEmpty() || !actions || !actions->supported()) {
        m_server.notify(
            message.title, message.body, hints(message, options), expireTimeout(message.seconds));
        return;
    }
    actions->track(m_server.notify(message.title, message.body, hints(message, options),
                       expireTimeout(message.seconds), NotificationActions::reminderActions()),
        message.reminderId);
}

PresentationOptions DesktopNotificationDisplay::presentationOptions(
    const AlertMessage &message) const
{
    // A missing isFrontmost check counts as not in front, so sound, list and banner are all
    // presented.
    if (!m_setup.isFrontmost || !m_setup.isFrontmost())
        return {PresentationOption::sound, PresentationOption::list, PresentationOption::banner};
    // While the program is in front it is the delegate's call; without one, nothing shows.
    return m_delegate ? m_delegate->willPresent(message) : PresentationOptions();
}

QVariantMap DesktopNotificationDisplay::hints(
    const AlertMessage &message, PresentationOptions options) const
{
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
        QVariant::fromValue(message.timeSensitive ? criticalUrgency : normalUrgency));
    hints.insert(QStringLiteral("desktop-entry"), m_server.desktopEntry());
    // Sound needs both the message's request and the sound option. Otherwise suppress-sound is set
    // explicitly. When soundFile is absent or empty, the theme's sound name is sent instead of a
    // file.
    if (message.sound && options.testFlag(PresentationOption::sound)) {
        const QString file = m_setup.soundFile ? m_setup.soundFile() : QString();
        if (file.isEmpty())
            hints.insert(QStringLiteral("sound-name"), fallbackSoundName);
        else
            hints.insert(QStringLiteral("sound-file"), file);
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    // Shown as a banner only: the server need not keep it in its list.
    if (!options.testFlag(PresentationOption::list))
        hints.insert(QStringLiteral("transient"), true);
    return hints;
}

} // namespace tokala

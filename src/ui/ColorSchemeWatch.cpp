/*
 * Reads the desktop's colour-scheme preference from the settings portal over D-Bus. start
 * subscribes to SettingChanged and sends an asynchronous ReadOne. answered handles the reply,
 * asking again with Read when the portal does not know ReadOne. Both replies and matching signals
 * go through take, which maps the value with schemeFor and emits preferred only for a recognised
 * scheme.
 */
#include "ui/ColorSchemeWatch.h"

#include "util/Logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tokala {
namespace {
// ReadOne answers with the value in one variant; the older Read wraps it in a second one.
constexpr int variantDepthLimit = 2;

constexpr QLatin1StringView readOne {"ReadOne"};
constexpr QLatin1StringView read {"Read"};
} // namespace

ColorSchemeWatch::ColorSchemeWatch(
    const QDBusConnection &bus, ColorScheme noPreference, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_noPreference(noPreference)
{ }

ColorSchemeWatch::~ColorSchemeWatch() = default;

void ColorSchemeWatch::start()
{
    // Without a connected bus nothing is subscribed or asked, so preferred is never emitted.
    if (!m_bus.isConnected())
        return;
    // Only signals whose sender owns the portal's name arrive here.
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    ask(readOne);
}

std::optional<ColorScheme> ColorSchemeWatch::schemeFor(
    const QVariant &value, ColorScheme noPreference)
{
    QVariant inner = value;
    // Unwraps at most two QDBusVariant layers. For example, variant(variant(uint 1)) unwraps to 1
    // and maps to dark, while a third layer stays wrapped and is rejected because it is not a
    // uint.
    for (int depth = 0;
         depth < variantDepthLimit && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    switch (inner.toUInt()) {
    case 0:
        return noPreference;
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return std::nullopt;
    }
}

void ColorSchemeWatch::ask(QLatin1StringView method)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(service, path, interface, QString(method));
    message << QString(settingsNamespace) << QString(key);
    // The watcher is parented to this object, so it is freed along with it; answered frees it
    // sooner with deleteLater once the call finishes.
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(message, answerLimitMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, method](QDBusPendingCallWatcher *finished) { answered(finished, method); });
}

void ColorSchemeWatch::answered(QDBusPendingCallWatcher *call, QLatin1StringView method)
{
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // A reply with no arguments is dropped without a log line.
        if (!reply.arguments().isEmpty())
            take(reply.arguments().constFirst());
        return;
    }
    // Portals before version 2 have Read only.
    if (method == readOne
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        ask(read);
        return;
    }
    // Any other failure, including a timeout or an error from Read, is only logged at debug level,
    // and no scheme is emitted.
    qCDebug(lcApp).noquote() << QStringLiteral("读不到桌面的深浅色偏好：") + reply.errorMessage();
}

void ColorSchemeWatch::settingChanged(
    const QString &group, const QString &name, const QDBusVariant &value)
{
    if (group == settingsNamespace && name == key)
        take(QVariant::fromValue(value)); // counted as the first of the variants
}

void ColorSchemeWatch::take(const QVariant &value)
{
    if (const std::optional<ColorScheme> scheme = schemeFor(value, m_noPreference))
        Q_EMIT preferred(*scheme);
    else
        qCDebug(lcApp) << "忽略桌面深浅色偏好的异常取值：" << value;
}

} // namespace tokala

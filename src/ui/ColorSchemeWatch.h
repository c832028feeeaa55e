#pragma once

#include "ui/ColorScheme.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace tokala {

// The desktop's colour-scheme preference as the freedesktop portal's settings tell it
// (org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light, 0 has no
// preference). It asks once, without waiting for the answer, and then follows the portal's
// SettingChanged signal. Answers of another type or out of range are ignored, and so are
// signals from anyone but the portal's service.
class ColorSchemeWatch final : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView service {"org.freedesktop.portal.Desktop"};
    static constexpr QLatin1StringView path {"/org/freedesktop/portal/desktop"};
    static constexpr QLatin1StringView interface {
        "org.freedesktop.portal.Settings"
    };
    static constexpr QLatin1StringView settingsNamespace {"org.freedesktop.appearance"};
    static constexpr QLatin1StringView key {"color-scheme"};
    // How long the portal has to answer the first question.
    static constexpr int answerLimitMs = 3000;

    // `noPreference` is the scheme to follow when the desktop states none (the one its palette
    // suggests).
    ColorSchemeWatch(
        const QDBusConnection &bus, ColorScheme noPreference, QObject *parent = nullptr);
    ~ColorSchemeWatch() override;
    Q_DISABLE_COPY_MOVE(ColorSchemeWatch)

    // Subscribes to changes and sends the first question; returns at once.
    void start();

    // The scheme a portal value stands for; nothing for a value of another type than a 32-bit
    // unsigned number (possibly inside one or two variants) or a number above 2.
    [[nodiscard]] static std::optional<ColorScheme> schemeFor(
        const QVariant &value, ColorScheme noPreference);

Q_SIGNALS:
    // Every valid answer and change, also one that repeats the scheme in force.
    void preferred(ColorScheme scheme);

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &name, const QDBusVariant &value);

private:
    void ask(QLatin1StringView method);
    void answered(QDBusPendingCallWatcher *call, QLatin1StringView method);
    void take(const QVariant &value);

    QDBusConnection m_bus;
    ColorScheme m_noPreference;
};

} // namespace tokala

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QSoundEffect;
class QToolButton;

namespace tokala {

class Notifications;

// The alert sound: duka.wav from the program's resources, loaded once and played from the start
// on every alert. Without that resource it says so once and falls back on the desktop's own
// sound: the freedesktop theme's "message-new-instant" through canberra-gtk-play when that is
// installed, else the system beep.
class AlertSound final : public QObject
{
    Q_OBJECT

public:
    static constexpr QStringView defaultResource = u":/sounds/duka.wav";

    explicit AlertSound(
        const QString &resource = defaultResource.toString(), QObject *parent = nullptr);
    ~AlertSound() override;
    Q_DISABLE_COPY_MOVE(AlertSound)

    // The sound every alert and the test notification share, created on first use.
    [[nodiscard]] static AlertSound &shared();

    // Stops the sound if it is playing and plays it from the start.
    void play();
    [[nodiscard]] bool usesFallback() const { return m_effect == nullptr; }
    [[nodiscard]] const QSoundEffect *effect() const { return m_effect; }

Q_SIGNALS:
    // Emitted each time the sound is started.
    void started();

private:
    static void playSystemSound();

    QSoundEffect *m_effect = nullptr;
};

// The content of the floating alert: a card with the bell tile, the title above the subtitle, a
// countdown in whole seconds, a close button and a bar that shrinks to nothing as time runs out.
// It counts down in ticks of 0.05 s from the moment it is first shown, and asks to be closed
// when it reaches 0.
class AlertPanelView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds tickInterval {50};
    static constexpr QSize contentSize {330, 96};

    AlertPanelView(const QString &title, const QString &subtitle, int seconds,
        std::function<void()> onClose, QWidget *parent = nullptr);
    ~AlertPanelView() override;
    Q_DISABLE_COPY_MOVE(AlertPanelView)

    [[nodiscard]] const QString &title() const { return m_titleText; }
    [[nodiscard]] const QString &subtitle() const { return m_subtitleText; }
    [[nodiscard]] int seconds() const { return m_seconds; }
    // Seconds left: 0 until first shown, then `seconds` counting down to 0.
    [[nodiscard]] double remaining() const;
    // ⌈remaining⌉ and "s": "20s" … "1s".
    [[nodiscard]] QString countdownText() const;
    // The filled share of the progress bar, from 1 down to 0.
    [[nodiscard]] double progress() const;
    [[nodiscard]] QTimer &ticker() { return m_ticker; }
    [[nodiscard]] QToolButton *closeButton() const { return m_closeButton; }

    // One step of the countdown (the ticker calls this every 0.05 s).
    void tick();

    // ⌈ticksLeft / 20⌉ + "s": the countdown text for `ticksLeft` ticks of 0.05 s.
    [[nodiscard]] static QString countdownTextFor(qint64 ticksLeft);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout(const QString &title, const QString &subtitle);

    QString m_titleText;
    QString m_subtitleText;
    int m_seconds;
    qint64 m_totalTicks;
    qint64 m_ticksLeft = 0; // 0 until first shown
    bool m_shownOnce = false;
    std::function<void()> m_onClose;
    QTimer m_ticker;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_countdown = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_progressBar = nullptr;
};

// The floating alert in the top-right corner of the primary screen: on top of other windows,
// never taking the focus, gone after its seconds or when closed, and replaced by the next alert.
// One instance serves the program (AlertPanel::shared()); main thread only.
class AlertPanel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int minimumSeconds = 2;
    static constexpr int edgeMargin = 16;

    struct Options final {
        // The notification sound setting, read on every show; by default that of
        // Notifications::shared().
        std::function<bool()> soundEnabled;
        // Null: AlertSound::shared().
        AlertSound *sound = nullptr;
    };

    explicit AlertPanel(QObject *parent = nullptr);
    explicit AlertPanel(Options options, QObject *parent = nullptr);
    ~AlertPanel() override;
    Q_DISABLE_COPY_MOVE(AlertPanel)

    // The program's instance, created on first use and never destroyed.
    [[nodiscard]] static AlertPanel &shared();

    // Shows the panel of `notifications`' due alerts and plays its test sound; the sound setting
    // is then read from it.
    void attach(Notifications &notifications);

    // The window on screen, null when none.
    [[nodiscard]] AlertPanelView *panel() const { return m_panel; }
    // The auto-close timer of the window on screen, null when none.
    [[nodiscard]] const QTimer *timer() const { return m_timer; }
    [[nodiscard]] AlertSound &sound() const;

    // Where the window's top-left corner goes on a screen whose usable area is `available`: its
    // top-right corner, `edgeMargin` inside. A tray icon there (`keepClear`, empty when unknown)
    // pushes it below the icon: some panels do not take their height out of the usable area.
    // It never leaves the usable area when it fits in.
    [[nodiscard]] static QPoint topLeftFor(const QRect &available, const QRect &keepClear = {});

    // What the window must not cover, asked on every show: the tray icon's place on screen.
    void setKeepClear(std::function<QRect()> keepClear);

public Q_SLOTS:
    // Opens a panel (closing the one on screen) for max(seconds, 2) seconds.
    void show(const QString &title, const QString &subtitle, int seconds);
    // Removes the panel on screen, if any.
    void close();
    // Restarts the shared sound.
    void playSound();

private:
    Options m_options;
    std::function<QRect()> m_keepClear;
    QPointer<AlertPanelView> m_panel;
    QPointer<QTimer> m_timer;
};

} // namespace tokala

#pragma once

#include "alerts/AlertAction.h"
#include "alerts/AlertDisplay.h"
#include "util/Timer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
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

    // Stops the sound if it is playing and plays it from the start. The player and the audio
    // stack behind it are a module loaded here, at the first sound (src/sound/), not when the
    // program starts; without the module the system's sound plays instead.
    void play();
    [[nodiscard]] bool usesFallback() const { return m_source.isEmpty(); }
    [[nodiscard]] const QUrl &source() const { return m_source; }
    // The player (a QSoundEffect, with its "source" property), once the first sound played.
    [[nodiscard]] const QObject *player() const { return m_player; }

    // Where the player module is: beside the program's folder, in lib/.
    [[nodiscard]] static QString modulePath();

Q_SIGNALS:
    // Emitted each time the sound is started.
    void started();

private:
    static void playSystemSound();
    // Loads the module and makes the player; nullptr (and the system's sound from then on) when
    // that fails.
    [[nodiscard]] QObject *loadPlayer();

    QUrl m_source; // empty: the system's sound instead
    QObject *m_player = nullptr;
};

// The content of the floating alert: a card with the bell tile, the title above the subtitle, a
// countdown in whole seconds, a close button and a bar that shrinks to nothing as time runs out.
// From the moment it is first shown it holds its one deadline, `seconds` away, and counts down to
// it in ticks of 0.05 s. It asks to be closed (`closeRequested`) once: at the deadline, when its
// countdown reaches 0, or when its close button is clicked.
//
// The alert of a reminder has a second row with "完成" and "稍后提醒" (a menu of 5 分钟, 10 分钟,
// 30 分钟 and 1 小时); choosing one reports it (`actionChosen`) and asks to be closed.
class AlertPanelView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds tickInterval {50};
    static constexpr QSize contentSize {330, 96};
    // With the row of actions.
    static constexpr QSize actionsContentSize {330, 132};

    struct SnoozeChoice final {
        QString label;
        int minutes = 0;
    };
    // The entries of the "稍后提醒" menu, in their order.
    [[nodiscard]] static QList<SnoozeChoice> snoozeChoices();

    // `reminderId`: the reminder the alert is for; empty for an alert without actions.
    AlertPanelView(const QString &title, const QString &subtitle, int seconds,
        const QString &reminderId = {}, QWidget *parent = nullptr);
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
    [[nodiscard]] Timer &ticker() { return m_ticker; }
    // The single-shot timer of the deadline; a precise one, since a coarse timer may fire up to
    // 5 % early, with the countdown still showing a second.
    [[nodiscard]] const Timer &deadline() const { return m_deadline; }
    [[nodiscard]] QToolButton *closeButton() const { return m_closeButton; }
    [[nodiscard]] const QString &reminderId() const { return m_reminderId; }
    // Null for an alert without actions.
    [[nodiscard]] QPushButton *completeButton() const { return m_completeButton; }
    [[nodiscard]] QToolButton *snoozeButton() const { return m_snoozeButton; }
    // Its fixed size: contentSize, or actionsContentSize with the row of actions.
    [[nodiscard]] QSize panelSize() const;

    // One step of the countdown (the ticker calls this every 0.05 s).
    void tick();

    // ⌈ticksLeft / 20⌉ + "s": the countdown text for `ticksLeft` ticks of 0.05 s.
    [[nodiscard]] static QString countdownTextFor(qint64 ticksLeft);

Q_SIGNALS:
    void closeRequested();
    // One of the actions was chosen; the view asks to be closed right after.
    void actionChosen(const tokala::AlertAction &action);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout(const QString &title, const QString &subtitle);
    [[nodiscard]] QLayout *buildActions();
    void choose(const AlertAction &action);
    void requestClose();

    QString m_titleText;
    QString m_subtitleText;
    int m_seconds;
    qint64 m_totalTicks;
    qint64 m_ticksLeft = 0; // 0 until first shown
    bool m_shownOnce = false;
    bool m_closeRequested = false;
    Timer m_ticker;
    Timer m_deadline;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_countdown = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_progressBar = nullptr;
    QString m_reminderId;
    QPushButton *m_completeButton = nullptr;
    QToolButton *m_snoozeButton = nullptr;
};

// The floating-panel display: the alert in the top-right corner of the primary screen, on top of
// other windows, never taking the focus, gone after its seconds or when closed, and replaced by
// the next alert. It plays the alert sound when the sound setting is on as it opens. One instance
// serves the program (AlertPanel::shared()); main thread only.
class AlertPanel final : public QObject, public AlertDisplay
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
    // The deadline of the window on screen, null when none.
    [[nodiscard]] const Timer *timer() const { return m_panel ? &m_panel->deadline() : nullptr; }
    [[nodiscard]] AlertSound &sound() const;

    // Where the window's top-left corner goes on a screen whose usable area is `available`: its
    // top-right corner, `edgeMargin` inside. A tray icon there (`keepClear`, empty when unknown)
    // pushes it below the icon: some panels do not take their height out of the usable area.
    // It never leaves the usable area when it fits in. `size` is the window's.
    [[nodiscard]] static QPoint topLeftFor(const QRect &available, const QRect &keepClear = {},
        QSize size = AlertPanelView::contentSize);

    // What the window must not cover, asked on every show: the tray icon's place on screen.
    void setKeepClear(std::function<QRect()> keepClear);

    // Opens a panel of the message's title and body (closing the one on screen) for
    // max(seconds, 2) seconds.
    void show(const AlertMessage &message) override;
    // Removes the panel on screen, if any.
    void close() override;

public Q_SLOTS:
    // Restarts the shared sound.
    void playSound();

Q_SIGNALS:
    // The user chose `action` on the panel of the reminder `reminderId`.
    void alertAction(const QString &reminderId, const tokala::AlertAction &action);

private:
    Options m_options;
    std::function<QRect()> m_keepClear;
    QPointer<AlertPanelView> m_panel;
};

} // namespace tokala

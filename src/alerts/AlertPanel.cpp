/*
 * Builds and runs the floating alert panel and its sound. AlertPanel turns each AlertMessage into
 * a fresh AlertPanelView. It closes the earlier view, plays the sound when enabled, and places the
 * frameless window at the top right of the primary screen, clear of a given area. It relays the
 * view's chosen action as alertAction with the reminder id. The view counts down in ticks from its
 * first show, redrawing a countdown label and a ProgressStrip, and asks to close when time runs
 * out, the close button is clicked or an action is chosen. AlertSound plays through a player made
 * by an optional shared module, or falls back to the desktop's event sound or a beep.
 */
#include "alerts/AlertPanel.h"

#include "alerts/Notifications.h"
#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"
#include "util/Logging.h"
#include "util/ShortText.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tokala {
namespace {

// At 20 ticks per second, a 10 s panel counts 200 ticks.
constexpr qint64 ticksPerSecond = 20;
constexpr qreal cardRadius = 14;
constexpr int tileSize = 34;
constexpr qreal tileRadius = 9;
constexpr int bellSize = 15;
constexpr int xmarkSize = 10;
constexpr int barHeight = 3;
constexpr int sidePadding = 16;
constexpr int textWidth = 190; // what the row leaves for the title and subtitle

// The two gradients run from the light brand colour to the primary one.
QLinearGradient brandGradient(const QPointF &from, const QPointF &to)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, Brand::light);
    gradient.setColorAt(1, Brand::primary);
    return gradient;
}

// The rounded tile with the white bell.
class IconTile final : public QWidget
{
public:
    explicit IconTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(tileSize, tileSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The gradient runs corner to corner across the tile.
        painter.setBrush(brandGradient(rect().topLeft(), rect().bottomRight()));
        painter.drawRoundedRect(QRectF(rect()), tileRadius, tileRadius);
        const QPixmap bell
            = Symbols::pixmap(u"bell.fill", bellSize, Qt::white, devicePixelRatioF());
        // Centres the bell: (34 - 15) / 2 = 9 in integer division, so the bell is drawn at (9, 9).
        const QPoint corner((width() - bellSize) / 2, (height() - bellSize) / 2);
        painter.drawPixmap(corner, bell);
    }
};

// The bar under the row: a faint track and the share of time left in the brand gradient.
class ProgressStrip final : public QWidget
{
public:
    explicit ProgressStrip(std::function<double()> fraction, QWidget *parent)
        : QWidget(parent)
        , m_fraction(std::move(fraction))
    {
        setFixedHeight(barHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A radius of half the height gives round ends: 1.5 for the 3 px bar.
        const qreal radius = height() / 2.0;
        QColor track = Style::secondaryText;
        track.setAlphaF(0.12f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The fraction is clamped to 0..1. For example, a 300 px strip at 0.25 fills 75 px. At 0
        // only the track is drawn.
        const qreal filled = width() * std::clamp(m_fraction(), 0.0, 1.0);
        if (filled <= 0)
            return;
        // The gradient spans the full width rather than the filled part, so a point keeps its
        // colour as the bar shrinks.
        painter.setBrush(brandGradient(QPointF(0, 0), QPointF(width(), 0)));
        painter.drawRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
    }

private:
    std::function<double()> m_fraction;
};

QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Text layout of a huge string takes seconds; no more than a tooltip's worth is measured.
    const QString bounded = shortened(text, 1024);
    // At most 1024 characters reach the font metrics, elided to textWidth (190 px). The tooltip
    // appears only when eliding or shortening changed the text.
    const QString elided = QFontMetrics(font).elidedText(bounded, Qt::ElideRight, textWidth);
    // Plain text, so markup in a title shows literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(elided);
    if (elided != text)
        label->setToolTip(bounded);
    return label;
}

QFont countdownFont()
{
    // A fixed-width font keeps the label from changing width as the digits change.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(Style::TextSize::caption2));
    return font;
}

void makeFloatingWindow(QWidget *window, QSize size)
{
    // Above every other window, without a frame, out of the task bar, and never taking the focus:
    // showing or clicking it leaves the active window active.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus);
    // Showing without activating, together with the focus flags, leaves keyboard focus in the
    // user's current window.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    // Window managers keep notification windows on every workspace and above full-screen ones.
    window->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setWindowTitle(NotificationServer::appName.toString());
    window->setFixedSize(size);
}

} // namespace

// --- AlertSound ----------------------------------------------------------------------------

AlertSound::AlertSound(const QString &resource, QObject *parent)
    : QObject(parent)
{
    if (!QFile::exists(resource)) {
        qCWarning(lcSound).noquote() << QStringLiteral("bundle 里找不到 duka.wav，退回系统音");
        return;
    }
    // A ":" path is a Qt resource and needs the qrc scheme: ":/a.wav" becomes "qrc:/a.wav".
    m_source = resource.startsWith(u':') ? QUrl(QStringLiteral("qrc") + resource)
                                         : QUrl::fromLocalFile(resource);
}

AlertSound::~AlertSound() = default;

AlertSound &AlertSound::shared()
{
    // Made on the first call and kept for the rest of the program.
    static AlertSound *const instance = new AlertSound;
    return *instance;
}

void AlertSound::play()
{
    // The player is loaded lazily, on the first play that does not use the fallback.
    if (!usesFallback() && !m_player)
        m_player = loadPlayer();
    if (m_player) {
        // Called by name because the player's type comes from the module. stop() before play()
        // restarts a sound that is still playing.
        QMetaObject::invokeMethod(m_player, "stop");
        QMetaObject::invokeMethod(m_player, "play"); // the first time, as soon as it is loaded
    } else {
        playSystemSound();
    }
    // started is emitted on both the player path and the fallback path.
    Q_EMIT started();
}

QString AlertSound::modulePath()
{
    // The module is looked up in ../lib, relative to the executable's directory.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tokala_sound.so");
}

QObject *AlertSound::loadPlayer()
{
    using Create = QObject *(*)(const QUrl *source, QObject *parent);
    QLibrary module(modulePath());
    // The exported function is resolved by name and must match Create: a source URL and a parent,
    // returning the player.
    const auto create = reinterpret_cast<Create>(module.resolve("tokala_create_sound_player"));
    if (!create) {
        qCWarning(lcSound).noquote()
            << QStringLiteral("载入不了声音模块（%1），改用系统提示音").arg(module.errorString());
        // On failure the source is cleared and nullptr is returned, so this play() uses the system
        // sound.
        m_source.clear();
        return nullptr;
    }
    return create(&m_source, this); // the module stays loaded: QLibrary does not unload it
}

void AlertSound::playSystemSound()
{
    const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    // Plays the desktop's "message-new-instant" event through canberra-gtk-play. When that program
    // is not found or does not start, the application beeps instead.
    if (player.isEmpty()
        || !QProcess::startDetached(player,
            {QStringLiteral("--id"), QStringLiteral("message-new-instant"),
                QStringLiteral("--description"), NotificationServer::appName.toString()})) {
        QApplication::beep();
    }
}

// --- AlertPanelView ------------------------------------------------------------------------

AlertPanelView::AlertPanelView(const QString &title, const QString &subtitle, int seconds,
    const QString &reminderId, QWidget *parent)
    : QWidget(parent)
    , m_titleText(title)
    , m_subtitleText(subtitle)
    , m_seconds(seconds)
    , m_totalTicks(qint64(seconds) * ticksPerSecond)
    , m_reminderId(reminderId)
{
    // The ticker drives the countdown. The single-shot m_deadline closes the panel after the full
    // seconds, even if ticks arrive late. Both are precise timers.
    m_ticker.setInterval(tickInterval);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &Timer::timeout, this, &AlertPanelView::tick);
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    m_deadline.setInterval(std::chrono::seconds(seconds));
    connect(&m_deadline, &Timer::timeout, this, &AlertPanelView::requestClose);
    buildLayout(title, subtitle);
}

AlertPanelView::~AlertPanelView() = default;

void AlertPanelView::buildLayout(const QString &title, const QString &subtitle)
{
    m_title = makeLabel(
        title,
        [] {
            QFont font = Style::font(Style::TextSize::body);
            font.setWeight(QFont::DemiBold);
            return font;
        }(),
        Style::primaryText, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle
        = makeLabel(subtitle, Style::font(Style::TextSize::caption), Style::secondaryText, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_countdown = makeLabel(countdownText(), countdownFont(), Style::tertiaryText, this);
    m_countdown->setObjectName(QStringLiteral("countdown"));

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoRaise(true);
    // The close button takes no focus, like the window itself.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setAccessibleName(QStringLiteral("关闭"));
    m_closeButton->setIcon(
        QIcon(Symbols::pixmap(u"xmark", xmarkSize, Style::secondaryText, devicePixelRatioF())));
    m_closeButton->setIconSize(QSize(xmarkSize, xmarkSize));
    connect(m_closeButton, &QToolButton::clicked, this, &AlertPanelView::requestClose);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconTile(this));
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(m_countdown);
    row->addWidget(m_closeButton);

    // The strip asks the view for progress() each time it paints.
    m_progressBar = new ProgressStrip([this] { return progress(); }, this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(sidePadding, 0, sidePadding, 0);
    stack->setSpacing(12);
    stack->addStretch(1);
    stack->addLayout(row);
    // The action row exists only for a reminder's alert; panelSize() makes the same test to pick
    // the window size.
    if (!m_reminderId.isEmpty())
        stack->addLayout(buildActions());
    stack->addWidget(m_progressBar);
    stack->addStretch(1);
}

QList<AlertPanelView::SnoozeChoice> AlertPanelView::snoozeChoices()
{
    // Each label pairs with its minutes; "1 hour" is 60.
    return {{QStringLiteral("5 分钟"), 5}, {QStringLiteral("10 分钟"), 10},
        {QStringLiteral("30 分钟"), 30}, {QStringLiteral("1 小时"), 60}};
}

QLayout *AlertPanelView::buildActions()
{
    m_completeButton = new QPushButton(QStringLiteral("完成"), this);
    m_completeButton->setObjectName(QStringLiteral("completeButton"));
    m_completeButton->setAccessibleName(m_completeButton->text());
    m_completeButton->setFocusPolicy(Qt::NoFocus);
    m_completeButton->setCursor(Qt::PointingHandCursor);
    connect(
        m_completeButton, &QPushButton::clicked, this, [this] { choose(AlertAction::complete()); });

    m_snoozeButton = new QToolButton(this);
    m_snoozeButton->setObjectName(QStringLiteral("snoozeButton"));
    m_snoozeButton->setText(QStringLiteral("稍后提醒"));
    m_snoozeButton->setAccessibleName(m_snoozeButton->text());
    m_snoozeButton->setFocusPolicy(Qt::NoFocus);
    m_snoozeButton->setCursor(Qt::PointingHandCursor);
    m_snoozeButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_snoozeButton);
    menu->setObjectName(QStringLiteral("snoozeMenu"));
    menu->setAccessibleName(m_snoozeButton->text());
    for (const SnoozeChoice &choice : snoozeChoices()) {
        // Each menu entry captures its own minutes value.
        connect(menu->addAction(choice.label), &QAction::triggered, this,
            [this, minutes = choice.minutes] { choose(AlertAction::snooze(minutes)); });
    }
    m_snoozeButton->setMenu(menu);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(m_snoozeButton);
    row->addWidget(m_completeButton);
    return row;
}

QSize AlertPanelView::panelSize() const
{
    return m_reminderId.isEmpty() ? contentSize : actionsContentSize;
}

void AlertPanelView::choose(const AlertAction &action)
{
    // After a close request, further choices are ignored, so each view emits at most one action.
    if (m_closeRequested)
        return;
    Q_EMIT actionChosen(action);
    requestClose();
}

double AlertPanelView::remaining() const
{
    // The time left in seconds: 30 ticks gives 1.5.
    return double(m_ticksLeft) / double(ticksPerSecond);
}

QString AlertPanelView::countdownText() const
{
    return countdownTextFor(m_ticksLeft);
}

QString AlertPanelView::countdownTextFor(qint64 ticksLeft)
{
    // Rounds up to whole seconds: 21 ticks gives (21 + 19) / 20 = 2, so "2s"; 20 ticks gives "1s";
    // 0 or fewer gives "0s".
    const qint64 whole = (std::max<qint64>(ticksLeft, 0) + ticksPerSecond - 1) / ticksPerSecond;
    return QString::number(whole) + u's';
}

double AlertPanelView::progress() const
{
    // A zero total, as with 0 seconds, shows an empty bar instead of dividing by zero.
    return m_totalTicks > 0 ? double(m_ticksLeft) / double(m_totalTicks) : 0.0;
}

void AlertPanelView::tick()
{
    // Counted in whole ticks, so that 0.05 s steps add up to exactly the seconds given.
    m_ticksLeft = std::max<qint64>(m_ticksLeft - 1, 0);
    m_countdown->setText(countdownText());
    m_progressBar->update();
    // The last tick closes the panel, so the countdown never shows below "0s".
    if (m_ticksLeft == 0)
        requestClose();
}

void AlertPanelView::requestClose()
{
    // Both timers stop on every call, but closeRequested is emitted only once.
    m_ticker.stop();
    m_deadline.stop();
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    Q_EMIT closeRequested();
}

void AlertPanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The countdown is set up only on the first show, so showing the view again does not restart
    // it.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_ticksLeft = m_totalTicks;
    m_countdown->setText(countdownText());
    m_ticker.start();
    m_deadline.start();
}

void AlertPanelView::hideEvent(QHideEvent *event)
{
    // Hiding stops only the ticker; m_deadline keeps running.
    m_ticker.stop();
    QWidget::hideEvent(event);
}

void AlertPanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::hairline, 1));
    painter.setBrush(Brand::card);
    // Inset by half a pixel so the 1 px hairline lies on pixel centres inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

// --- AlertPanel ----------------------------------------------------------------------------

AlertPanel::AlertPanel(QObject *parent)
    : AlertPanel(Options {}, parent)
{ }

AlertPanel::AlertPanel(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Unless the options supply a check, the panel follows the shared Notifications sound setting.
    if (!m_options.soundEnabled)
        m_options.soundEnabled = [] { return Notifications::shared().sound(); };
}

AlertPanel::~AlertPanel()
{
    // No event loop may run after this to carry out a deferred deletion.
    delete m_panel.data();
}

AlertPanel &AlertPanel::shared()
{
    static AlertPanel *const instance = new AlertPanel;
    return *instance;
}

void AlertPanel::attach(Notifications &notifications)
{
    // Each panelDue becomes a message for show(), with the subtitle as the body.
    connect(&notifications, &Notifications::panelDue, this,
        [this](
            const QString &title, const QString &subtitle, int seconds, const QString &reminderId) {
            show({.title = title, .body = subtitle, .seconds = seconds, .reminderId = reminderId});
        });
    connect(&notifications, &Notifications::soundRequested, this, &AlertPanel::playSound);
    // Replaces the sound check with one that reads this Notifications through a QPointer; it
    // returns false once that object is gone.
    m_options.soundEnabled
        = [source = QPointer<Notifications>(&notifications)] { return source && source->sound(); };
}

AlertSound &AlertPanel::sound() const
{
    // An injected sound takes precedence over the shared one.
    return m_options.sound ? *m_options.sound : AlertSound::shared();
}

QPoint AlertPanel::topLeftFor(const QRect &available, const QRect &keepClear, QSize size)
{
    // Starts in the top-right corner of the available area, inset by edgeMargin on the right and
    // top.
    QRect placed(QPoint(available.x() + available.width() - size.width() - edgeMargin,
                     available.y() + edgeMargin),
        size);
    const QRect withMargin = placed.marginsAdded(QMargins(edgeMargin, edgeMargin, 0, 0));
    // An icon in the lower half of the screen sits in a bottom panel, far from the corner.
    if (withMargin.intersects(keepClear) && keepClear.center().y() < available.center().y())
        placed.moveTop(keepClear.y() + keepClear.height() + edgeMargin);
    // Then it is kept inside the available area: bottom, then left, then top. Top goes last, so
    // for a panel taller than the area, its top edge stays visible.
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed.topLeft();
}

void AlertPanel::setKeepClear(std::function<QRect()> keepClear)
{
    m_keepClear = std::move(keepClear);
}

void AlertPanel::show(const AlertMessage &message)
{
    // Closing first keeps at most one panel on screen.
    close();
    if (m_options.soundEnabled())
        playSound();

    // Raises the shown time to at least minimumSeconds.
    auto *view = new AlertPanelView(
        message.title, message.body, std::max(message.seconds, minimumSeconds), message.reminderId);
    // A replaced view is disconnected in close(): only the panel on screen can close itself.
    connect(view, &AlertPanelView::closeRequested, this, &AlertPanel::close);
    // The reminder id is captured by value, so each view reports its own reminder.
    connect(view, &AlertPanelView::actionChosen, this,
        [this, id = message.reminderId](
            const AlertAction &action) { Q_EMIT alertAction(id, action); });
    makeFloatingWindow(view, view->panelSize());
    // Without a primary screen, the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        view->move(topLeftFor(
            screen->availableGeometry(), m_keepClear ? m_keepClear() : QRect(), view->panelSize()));
    }
    m_panel = view;
    view->show();
}

void AlertPanel::close()
{
    if (!m_panel)
        return;
    // Disconnected first so the view cannot reach close() again. deleteLater is used because
    // close() usually runs inside the view's own closeRequested emission.
    disconnect(m_panel.data(), nullptr, this, nullptr);
    m_panel->hide();
    m_panel->deleteLater();
    m_panel = nullptr;
}

void AlertPanel::playSound()
{
    sound().play();
}

} // namespace tokala

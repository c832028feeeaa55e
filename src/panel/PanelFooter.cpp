/*
 * Builds the panel's bottom row and keeps it in step with ReminderStore. The check-in, loading and
 * offline-text signals each drive a show method, and each method is also applied once at
 * construction so the row matches the store before any signal arrives. The refresh button hosts a
 * spinner that replaces its icon while loading. The time of the last refresh that worked and the
 * offline text share one slot and are never shown together. The mini-program code and the settings
 * card are popups held by pointers that their dismissed signal clears, so each toggle either
 * closes the open one or builds a new one.
 */
#include "panel/PanelFooter.h"

#include "account/AuthStore.h"
#include "panel/DayText.h"
#include "panel/MiniProgramQR.h"
#include "panel/NotifySettings.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelLabels.h"
#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "ui/Brand.h"
#include "ui/FlatButton.h"
#include "ui/Spinner.h"
#include "ui/WindowId.h"
#include "util/Detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tokala {
namespace {
constexpr int iconSize = 17;
// The spinner is set in by this much on every side, so it fills the button's content area.
constexpr int spinnerInset = 3; // the button's padding
} // namespace

PanelFooter::PanelFooter(PanelEnvironment &environment, BeijingClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(this);
    // Tight, so that the popup's row holds four symbols, the update time, the mini-program entry
    // and the check-in.
    row->setContentsMargins(8, 4, 8, 8);
    row->setSpacing(2);

    // The add symbol is drawn at 19, two more than the row's other symbols.
    QAbstractButton *add
        = PanelWidgets::symbolButton(u"plus.circle.fill", iconSize + 2, Brand::primary, this);
    add->setObjectName(QStringLiteral("footer.new"));
    add->setToolTip(QStringLiteral("新建提醒"));
    add->setAccessibleName(add->toolTip());
    // openWindow clears the store's edit target first, so this always opens on a new reminder and
    // not on one being edited.
    connect(add, &QAbstractButton::clicked, this,
        [this] { m_environment.openWindow(WindowId::newReminder); });
    row->addWidget(add);

    row->addWidget(buildRefresh());
    // Both labels start hidden with no text; refreshEnded and showOffline decide which of the two,
    // if either, is visible.
    m_updated = PanelWidgets::textLabel({}, Style::TextSize::caption2, Style::tertiaryText, this);
    m_updated->setObjectName(QStringLiteral("footer.updated"));
    m_updated->hide();
    row->addWidget(m_updated);
    m_offline = PanelWidgets::textLabel({}, Style::TextSize::caption2, Style::secondaryText, this);
    m_offline->setObjectName(QStringLiteral("footer.offline"));
    m_offline->hide();
    row->addWidget(m_offline);

    m_mainWindow = PanelWidgets::symbolButton(u"macwindow", iconSize, Style::secondaryText, this);
    m_mainWindow->setObjectName(QStringLiteral("footer.mainWindow"));
    m_mainWindow->setToolTip(QStringLiteral("打开主窗口"));
    m_mainWindow->setAccessibleName(m_mainWindow->toolTip());
    // Stays hidden until the owner calls setOffersMainWindow(true).
    m_mainWindow->hide();
    connect(m_mainWindow, &QAbstractButton::clicked, this, &PanelFooter::openMainWindowClicked);
    row->addWidget(m_mainWindow);

    row->addStretch();
    auto *miniProgram = new FlatButton({.text = Style::secondaryText,
                                           .hoverText = Brand::primary,
                                           .padding = QMargins(4, 3, 4, 3)},
        this);
    miniProgram->setText(QStringLiteral("小程序入口 ›"));
    miniProgram->setAccessibleName(miniProgram->text());
    m_miniProgram = miniProgram;
    miniProgram->setObjectName(QStringLiteral("footer.miniprogram"));
    miniProgram->setToolTip(QStringLiteral("扫码打开「嘟卡提醒」小程序"));
    miniProgram->setCursor(Qt::PointingHandCursor);
    miniProgram->setFont(Style::font(Style::TextSize::caption));
    connect(miniProgram, &QAbstractButton::clicked, this, &PanelFooter::toggleMiniProgramCode);
    // The toggle is connected first, so the code opens or closes before miniProgramClicked reaches
    // other listeners.
    connect(miniProgram, &QAbstractButton::clicked, this, &PanelFooter::miniProgramClicked);
    row->addWidget(miniProgram);
    row->addStretch();

    // The button is orange while the check-in is still open. Once it is done, the button is
    // disabled and switches to the brand colours given as its disabled text and fill.
    m_checkin = new FlatButton({.text = Style::orange,
                                   .disabledText = Brand::primary,
                                   .fill = PanelWidgets::faded(Style::orange, 0.1),
                                   .hoverFill = PanelWidgets::faded(Style::orange, 0.18),
                                   .disabledFill = PanelWidgets::faded(Brand::primary, 0.08),
                                   .padding = QMargins(11, 3, 12, 4),
                                   .radius = 8},
        this);
    m_checkin->setObjectName(QStringLiteral("footer.checkin"));
    m_checkin->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_checkin->setCursor(Qt::PointingHandCursor);
    m_checkin->setFont(Style::font(Style::TextSize::caption));
    connect(m_checkin, &QToolButton::clicked, this, &PanelFooter::checkIn);
    row->addWidget(m_checkin);

    m_settings = PanelWidgets::symbolButton(u"gearshape", iconSize, Style::secondaryText, this);
    m_settings->setObjectName(QStringLiteral("footer.settings"));
    m_settings->setToolTip(QStringLiteral("设置"));
    m_settings->setAccessibleName(m_settings->toolTip());
    connect(m_settings, &QAbstractButton::clicked, this, &PanelFooter::settingsClicked);
    row->addWidget(m_settings);

    connect(
        &m_environment.store(), &ReminderStore::checkinChanged, this, &PanelFooter::showCheckin);
    // Each show call here applies the store's current state, since the signals only report later
    // changes.
    showCheckin();
    connect(
        &m_environment.store(), &ReminderStore::loadingChanged, this, &PanelFooter::loadingChanged);
    showLoading(m_environment.store().loading());
    connect(&m_environment.store(), &ReminderStore::offlineTextChanged, this,
        &PanelFooter::showOffline);
    showOffline(m_environment.store().offlineText());
}

PanelFooter::~PanelFooter() = default;

MiniProgramQR *PanelFooter::miniProgramCode() const
{
    return m_miniProgramCode;
}

QAbstractButton *PanelFooter::buildRefresh()
{
    m_refresh
        = PanelWidgets::symbolButton(u"arrow.clockwise", iconSize, Style::secondaryText, this);
    m_refresh->setObjectName(QStringLiteral("footer.refresh"));
    m_refresh->setToolTip(QStringLiteral("刷新"));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    m_refreshIcon = m_refresh->icon();
    // The click only starts the load; the spinner and the update time follow from loadingChanged.
    // The button is then fixed at its size with the icon, so clearing the icon while loading
    // cannot shrink it.
    connect(m_refresh, &QAbstractButton::clicked, this,
        [this] { startDetached(m_environment.store().load(m_environment.auth(), true)); });
    // The spinner turns inside the button, which stays where it is and keeps the keyboard.
    m_refresh->setFixedSize(m_refresh->sizeHint());
    m_refreshing = new Spinner(m_refresh);
    m_refreshing->setObjectName(QStringLiteral("footer.refreshing"));
    // The spinner lets clicks through to the button beneath it.
    m_refreshing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_refreshing->setGeometry(
        m_refresh->rect().adjusted(spinnerInset, spinnerInset, -spinnerInset, -spinnerInset));
    m_refreshing->hide();
    return m_refresh;
}

void PanelFooter::setOffersMainWindow(bool offers)
{
    m_mainWindow->setVisible(offers);
}

void PanelFooter::loadingChanged(bool loading)
{
    // refreshEnded runs before showLoading so that the accessible description reads the new update
    // time and not the previous one.
    if (!loading)
        refreshEnded();
    showLoading(loading);
}

void PanelFooter::showLoading(bool loading)
{
    m_refreshing->setVisible(loading);
    // The icon is cleared while loading so only the spinner shows; the saved icon comes back
    // afterwards.
    m_refresh->setIcon(loading ? QIcon() : m_refreshIcon);
    m_refresh->setAccessibleDescription(loading ? QStringLiteral("正在刷新") : m_updated->text());
}

void PanelFooter::refreshEnded()
{
    // There are three outcomes. Being signed out clears the time, a refresh without an error
    // stamps the current time, and a refresh with an error changes nothing.
    if (m_environment.auth().state() != AuthStore::LoginState::loggedIn) {
        // Signed out meanwhile: what was updated belonged to the last user.
        m_updated->clear();
        m_updated->hide();
    } else if (!m_environment.store().errorText()) {
        // A failed refresh leaves the time of the last one that worked.
        m_updated->setText(
            QStringLiteral("已更新 ") + DayText::dayText(QStringLiteral("HH:mm"), m_clock.now()));
        // A refresh ending at 9:05 reads "已更新 09:05". The time stays hidden while the offline text
        // holds the slot.
        m_updated->setVisible(m_offline->isHidden());
    }
}

void PanelFooter::showOffline(const QString &text)
{
    m_offline->setText(text);
    m_offline->setAccessibleName(text);
    m_offline->setVisible(!text.isEmpty());
    // It tells the time of the last refresh that worked already; the row has room for one.
    m_updated->setVisible(text.isEmpty() && !m_updated->text().isEmpty());
}

void PanelFooter::toggleMiniProgramCode()
{
    // While the code is open a mouse click outside it only closes it; a press that still reaches
    // the entry (a screen reader's) closes it too.
    if (m_miniProgramCode) {
        m_miniProgramCode->close();
        return;
    }
    // The code popup is parented to the footer and built with the store's api(); showBeside places
    // it next to the entry button.
    m_miniProgramCode = new MiniProgramQR(m_environment.store().api(), this);
    // It deletes itself later; from now on it counts as gone.
    connect(m_miniProgramCode, &MiniProgramQR::dismissed, this,
        [this] { m_miniProgramCode = nullptr; });
    m_miniProgramCode->showBeside(*m_miniProgram);
}

NotifySettings *PanelFooter::settingsCard() const
{
    return m_settingsCard;
}

void PanelFooter::toggleSettingsCard()
{
    if (m_settingsCard) {
        m_settingsCard->close();
        return;
    }
    // The card gets a copy of the shared program actions, while its defaults and launch-at-login
    // sources keep the Setup's own defaults.
    NotifySettings::Setup setup {
        .actions = PanelEnvironment::programActions(),
        .logout =
            [&auth = m_environment.auth(), &store = m_environment.store()] {
                // These are captured by reference, so the card's logout acts on the same auth and
                // store the footer uses: it signs out first, then resets the store.
                auth.logout();
                store.reset();
            },
    };
    m_settingsCard = new NotifySettings(std::move(setup), this);
    // Cleared on dismissal, so the next toggle builds a fresh card instead of closing one that is
    // gone.
    connect(m_settingsCard, &NotifySettings::dismissed, this, [this] { m_settingsCard = nullptr; });
    m_settingsCard->showBeside(*m_settings);
}

void PanelFooter::showCheckin()
{
    const std::optional<CheckinInfo> &checkin = m_environment.store().checkin();
    m_checkin->setVisible(checkin.has_value());
    // With no check-in info the button is hidden, and its text and symbol are left as they were.
    if (!checkin)
        return;
    const bool done = checkin->checkedToday;
    PanelWidgets::setSymbol(
        m_checkin, PanelLabels::checkinSymbol(*checkin), 13, done ? Brand::primary : Style::orange);
    m_checkin->setText(PanelLabels::checkinTitle(*checkin));
    m_checkin->setToolTip(PanelLabels::checkinTooltip(*checkin));
    // Disabled once the user has checked in today, which also keeps the click from starting
    // another sign-in.
    m_checkin->setEnabled(!done);
}

void PanelFooter::checkIn()
{
    startDetached(m_environment.store().signIn(m_environment.auth()));
}

} // namespace tokala

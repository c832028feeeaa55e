/*
 * Builds the notification settings popup and ties each control to where its value lives. The three
 * switches and the seconds menu read and write the defaults store in m_setup, and the launch
 * switch goes through a LaunchAtLogin object. The buttons call the optional callbacks in m_setup,
 * each checked first, so an unset one makes its button do nothing. The pending count is read
 * afresh each time the popup is shown.
 */
#include "panel/NotifySettings.h"

#include "panel/PanelWidgets.h"
#include "panel/UpdateSection.h"
#include "ui/Style.h"
#include "update/Updater.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int cardWidth = 280;

} // namespace

NotifySettings::NotifySettings(Setup setup, QWidget *parent)
    : AnchoredPopup(parent)
    , m_setup(std::move(setup))
    , m_launch(std::make_unique<LaunchAtLogin>(m_setup.launchAtLogin()))
{
    setObjectName(QStringLiteral("settings"));
    setAccessibleName(QStringLiteral("提醒设置"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    QLabel *title = PanelWidgets::textLabel(
        QStringLiteral("提醒设置"), Style::TextSize::headline, Style::primaryText, this);
    title->setObjectName(QStringLiteral("settings.title"));
    column->addWidget(title);

    bindSetting(
        addSwitch(*column, QStringLiteral("到点弹系统通知"), QStringLiteral("settings.enabled")),
        kEnabled);
    bindSetting(
        addSwitch(*column, QStringLiteral("带提示音"), QStringLiteral("settings.sound")), kSound);
    bindSetting(
        addSwitch(*column, QStringLiteral("同时弹应用浮窗"), QStringLiteral("settings.panel")),
        kPanel);
    addSeconds(*column);

    QCheckBox *launch = addSwitch(
        *column, QStringLiteral("开机自动启动"), QStringLiteral("settings.launchAtLogin"));
    // This switch starts from what LaunchAtLogin reports, not from the defaults store.
    launch->setChecked(m_launch->isEnabled());
    // A failure is logged by LaunchAtLogin; the switch keeps what the user chose.
    connect(launch, &QCheckBox::toggled, this, [this](bool on) { m_launch->set(on); });

    column->addWidget(PanelWidgets::hairline(this));
    addTests(*column);
    column->addWidget(PanelWidgets::hairline(this));
    addUpdate(*column);
    column->addWidget(PanelWidgets::hairline(this));
    addAccount(*column);
}

NotifySettings::~NotifySettings() = default;

QString NotifySettings::secondsText(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" 秒");
}

QString NotifySettings::pendingText(int pending)
{
    return QStringLiteral("已排 ") + QString::number(pending) + QStringLiteral(" 条");
}

QString NotifySettings::version()
{
    return update::Updater::version();
}

int NotifySettings::seconds() const
{
    // Each menu item carries its number of seconds as item data, so this reads that int back
    // rather than the display text.
    return m_seconds->currentData().toInt();
}

void NotifySettings::showEvent(QShowEvent *event)
{
    // refreshPending runs before the base showEvent, so the label has the current count as the
    // popup appears.
    refreshPending();
    AnchoredPopup::showEvent(event);
}

QCheckBox *NotifySettings::addSwitch(QVBoxLayout &column, const QString &text, const QString &name)
{
    auto *box = new QCheckBox(text, this);
    box->setObjectName(name);
    box->setAccessibleName(text);
    box->setFont(Style::font(Style::TextSize::body));
    box->setLayoutDirection(Qt::RightToLeft); // the switch at the right edge, like a toggle row
    column.addWidget(box);
    return box;
}

void NotifySettings::bindSetting(QCheckBox *box, const QString &key)
{
    // A key never stored reads as true, so each of these switches starts on.
    box->setChecked(m_setup.defaults().boolValue(key).value_or(true));
    connect(box, &QCheckBox::toggled, this,
        [this, key](bool on) { m_setup.defaults().setBool(key, on); });
}

void NotifySettings::addSeconds(QVBoxLayout &column)
{
    auto *row = new QHBoxLayout;
    const QString label = QStringLiteral("停留");
    QLabel *shown = PanelWidgets::textLabel(label, Style::TextSize::body, Style::primaryText, this);
    row->addWidget(shown);
    row->addStretch();
    m_seconds = new QComboBox(this);
    m_seconds->setObjectName(QStringLiteral("settings.seconds"));
    m_seconds->setAccessibleName(label);
    shown->setBuddy(m_seconds);
    for (int choice : secondsChoices)
        m_seconds->addItem(secondsText(choice), choice);
    // An unset value falls back to defaultSeconds; a stored value that is not among secondsChoices
    // makes findData return -1 and selects defaultSeconds' entry instead.
    const qint64 stored = m_setup.defaults().integerValue(kPanelSeconds).value_or(defaultSeconds);
    const int index = m_seconds->findData(int(stored));
    m_seconds->setCurrentIndex(index >= 0 ? index : int(secondsChoices.indexOf(defaultSeconds)));
    // Each change of selection is written to the defaults store at once; the initial
    // setCurrentIndex above comes before this connection, so it writes nothing back.
    connect(m_seconds, &QComboBox::currentIndexChanged, this,
        [this] { m_setup.defaults().setInteger(kPanelSeconds, seconds()); });
    row->addWidget(m_seconds);

    QPushButton *sample
        = PanelWidgets::textButton(QStringLiteral("试一下"), QStringLiteral("settings.try"), this);
    connect(sample, &QPushButton::clicked, this, &NotifySettings::tryPanel);
    row->addWidget(sample);
    column.addLayout(row);
}

void NotifySettings::addTests(QVBoxLayout &column)
{
    QLabel *note = PanelWidgets::textLabel(
        QStringLiteral("系统通知停留多久由「系统设置 → 通知」里的横幅/提醒决定，App "
                       "改不了。想要固定停留时间就开浮窗。"),
        Style::TextSize::caption2, Style::tertiaryText, this);
    note->setObjectName(QStringLiteral("settings.note"));
    note->setWordWrap(true);
    column.addWidget(note);

    auto *row = new QHBoxLayout;
    QPushButton *test = PanelWidgets::textButton(
        QStringLiteral("发一条测试通知"), QStringLiteral("settings.testNotification"), this);
    connect(test, &QPushButton::clicked, this, [this] {
        if (m_setup.actions.sendTestNotification)
            m_setup.actions.sendTestNotification();
    });
    row->addWidget(test);
    row->addStretch();
    // Starts empty; refreshPending fills it on each show.
    m_pending = PanelWidgets::textLabel({}, Style::TextSize::caption, Style::secondaryText, this);
    m_pending->setObjectName(QStringLiteral("settings.pending"));
    row->addWidget(m_pending);
    column.addLayout(row);
}

void NotifySettings::addUpdate(QVBoxLayout &column)
{
    // The updater from m_setup.actions is handed to UpdateSection, which builds the update part
    // itself.
    column.addWidget(new UpdateSection(m_setup.actions.updater, this));
}

void NotifySettings::addAccount(QVBoxLayout &column)
{
    auto *row = new QHBoxLayout;
    QPushButton *logout
        = PanelWidgets::textButton(QStringLiteral("注销"), QStringLiteral("settings.logout"), this);
    connect(logout, &QPushButton::clicked, this, [this] {
        // Closed first: signing out changes what the panel shows.
        close();
        if (m_setup.logout)
            m_setup.logout();
    });
    row->addWidget(logout);
    row->addStretch();
    QPushButton *quit
        = PanelWidgets::textButton(QStringLiteral("退出"), QStringLiteral("settings.quit"), this);
    connect(quit, &QPushButton::clicked, this, [this] {
        // Unlike logout, quit does not close the popup before calling its callback.
        if (m_setup.actions.quit)
            m_setup.actions.quit();
    });
    row->addWidget(quit);
    column.addLayout(row);
}

void NotifySettings::tryPanel() const
{
    if (!m_setup.actions.showAlertPanel)
        return;
    const int chosen = seconds();
    // The sample uses seconds() at the time of the click, so with 10 chosen its body reads "10
    // 秒后自动消失" and it is asked to stay 10 seconds.
    m_setup.actions.showAlertPanel(QStringLiteral("这是一条示例提醒"),
        QString::number(chosen) + QStringLiteral(" 秒后自动消失"), chosen);
}

void NotifySettings::refreshPending()
{
    // Without a pendingCount callback the label reads "已排 0 条".
    const int pending = m_setup.actions.pendingCount ? m_setup.actions.pendingCount() : 0;
    m_pending->setText(pendingText(pending));
    // The accessible name is kept equal to the text so a screen reader reads the current count.
    m_pending->setAccessibleName(m_pending->text());
}

} // namespace tokala

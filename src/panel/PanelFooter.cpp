#include "panel/PanelFooter.h"

#include "app/Scenes.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelLabels.h"
#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace tokala {
namespace {
constexpr int iconSize = 17;
} // namespace

PanelFooter::PanelFooter(PanelEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 8);
    row->setSpacing(4);

    QAbstractButton *add
        = PanelWidgets::symbolButton(u"plus.circle.fill", iconSize + 2, Brand::primary, this);
    add->setObjectName(QStringLiteral("footer.new"));
    add->setToolTip(QStringLiteral("新建提醒"));
    add->setAccessibleName(add->toolTip());
    connect(add, &QAbstractButton::clicked, this,
        [this] { m_environment.openWindow(Scenes::newReminderID.toString()); });
    row->addWidget(add);

    QAbstractButton *refresh
        = PanelWidgets::symbolButton(u"arrow.clockwise", iconSize, Style::secondaryText, this);
    refresh->setObjectName(QStringLiteral("footer.refresh"));
    refresh->setToolTip(QStringLiteral("刷新"));
    refresh->setAccessibleName(refresh->toolTip());
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        PanelWidgets::startFor(this, m_environment.store().load(m_environment.auth(), true));
    });
    row->addWidget(refresh);

    row->addStretch();
    auto *miniProgram = new QPushButton(QStringLiteral("小程序入口 ›"), this);
    miniProgram->setObjectName(QStringLiteral("footer.miniprogram"));
    miniProgram->setToolTip(QStringLiteral("扫码打开「嘟卡提醒」小程序"));
    miniProgram->setCursor(Qt::PointingHandCursor);
    miniProgram->setFont(Style::font(Style::TextSize::caption));
    miniProgram->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none;"
                                              " background: transparent; padding: 3px 4px; }"
                                              "QPushButton:hover { color: %2; }")
                                   .arg(Style::secondaryText.name(), Brand::primary.name()));
    connect(miniProgram, &QPushButton::clicked, this, &PanelFooter::miniProgramClicked);
    row->addWidget(miniProgram);
    row->addStretch();

    m_checkin = new QToolButton(this);
    m_checkin->setObjectName(QStringLiteral("footer.checkin"));
    m_checkin->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_checkin->setCursor(Qt::PointingHandCursor);
    m_checkin->setFont(Style::font(Style::TextSize::caption));
    m_checkin->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: none;"
                       " border-radius: 8px; padding: 2px 7px; }"
                       "QToolButton:hover { background: %3; }"
                       "QToolButton:disabled { color: %4; background: %5; }")
            .arg(Style::orange.name(),
                PanelWidgets::faded(Style::orange, 0.1).name(QColor::HexArgb),
                PanelWidgets::faded(Style::orange, 0.18).name(QColor::HexArgb),
                Brand::primary.name(),
                PanelWidgets::faded(Brand::primary, 0.08).name(QColor::HexArgb)));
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
    showCheckin();
}

void PanelFooter::showCheckin()
{
    const std::optional<CheckinInfo> &checkin = m_environment.store().checkin();
    m_checkin->setVisible(checkin.has_value());
    if (!checkin)
        return;
    const bool done = checkin->checkedToday;
    PanelWidgets::setSymbol(
        m_checkin, PanelLabels::checkinSymbol(*checkin), 13, done ? Brand::primary : Style::orange);
    m_checkin->setText(PanelLabels::checkinTitle(*checkin));
    m_checkin->setToolTip(PanelLabels::checkinTooltip(*checkin));
    m_checkin->setEnabled(!done);
}

void PanelFooter::checkIn()
{
    PanelWidgets::startFor(this, m_environment.store().signIn(m_environment.auth()));
}

} // namespace tokala

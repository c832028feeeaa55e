/*
 * Builds a fixed-width popup with the user's level badge, three rows of what the level allows and
 * a note, then keeps it in step with the store. The constructor lays everything out once and keeps
 * pointers only to the badge and the quota label. showGrowth is the one place that writes store
 * data into them: it runs at the end of construction and again on each growthChanged signal, and
 * closes the card when the store has no growth data.
 */
#include "panel/GrowthCard.h"

#include "panel/LevelBadge.h"
#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int cardWidth = 248;
// quotaText compares with >=, so 9999 itself already reads as unlimitedText, as does any larger
// quota.
constexpr qint64 unlimitedQuota = 9999;
const QString unlimitedText = QStringLiteral("不限量");

} // namespace

GrowthCard::GrowthCard(const ReminderStore &store, QWidget *parent)
    : AnchoredPopup(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("growth"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    m_badge = new LevelBadge(this);
    m_badge->setObjectName(QStringLiteral("growth.level"));
    // Here the badge only shows the level.
    m_badge->setFocusPolicy(Qt::NoFocus);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    column->addWidget(PanelWidgets::hairline(this));

    // The quota row starts with an empty value; showGrowth fills it, and the constructor's last
    // call runs it.
    m_quota
        = addRow(*column, QStringLiteral("可同时进行的提醒"), {}, QStringLiteral("growth.quota"));
    addRow(*column, QStringLiteral("语音创建"), QStringLiteral("不限次"),
        QStringLiteral("growth.voice"));
    addRow(*column, QStringLiteral("微信 / 邮件提醒"), unlimitedText,
        QStringLiteral("growth.channels"));

    column->addWidget(PanelWidgets::hairline(this));
    QLabel *note = PanelWidgets::textLabel(
        QStringLiteral("等级按每月经验重新评定，明细和升级任务在小程序的「成长等级」页"),
        Style::TextSize::caption2, Style::tertiaryText, this);
    note->setObjectName(QStringLiteral("growth.note"));
    note->setWordWrap(true);
    column->addWidget(note);

    connect(&m_store, &ReminderStore::growthChanged, this, &GrowthCard::showGrowth);
    showGrowth();
}

GrowthCard::~GrowthCard() = default;

QString GrowthCard::quotaText(qint64 quota)
{
    // Example: 5 gives "5 条", while 12000 gives "不限量".
    return quota >= unlimitedQuota ? unlimitedText : QString::number(quota) + QStringLiteral(" 条");
}

QLabel *GrowthCard::addRow(
    QVBoxLayout &column, const QString &label, const QString &value, const QString &name)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(
        PanelWidgets::textLabel(label, Style::TextSize::callout, Style::secondaryText, this));
    row->addStretch();
    QLabel *shown
        = PanelWidgets::textLabel(value, Style::TextSize::callout, Style::primaryText, this);
    shown->setObjectName(name);
    shown->setAccessibleName(label);
    row->addWidget(shown);
    column.addLayout(row);
    return shown;
}

void GrowthCard::showGrowth()
{
    const std::optional<Growth> &growth = m_store.growth();
    // With no growth data there is nothing current to show, so the card closes at once rather than
    // keep the previous level and quota on screen.
    if (!growth) {
        close();
        return;
    }
    m_badge->setName(growth->levelName);
    m_badge->setAccessibleName(growth->levelName);
    m_quota->setText(quotaText(growth->quota));
}

} // namespace tokala

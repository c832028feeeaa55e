/*
 * Builds the panel's top strip in one of two layouts chosen at construction. Compact, it is a row
 * with the date on the left, a size-14 clock and the level badge on the right; the badge follows
 * the store's growth and opens or closes a GrowthCard. Otherwise it is a fixed-height column with
 * the date and weekday over a white size-30 clock, painted on a gradient card by paintEvent. In
 * both layouts the date text is set once here and again each time the DayChangeWatch calls back.
 */
#include "panel/PanelHeader.h"

#include "panel/ClockText.h"
#include "panel/DayChangeWatch.h"
#include "panel/DayText.h"
#include "panel/GrowthCard.h"
#include "panel/LevelBadge.h"
#include "panel/PanelWidgets.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"
#include "util/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int compactClockSize = 14;
constexpr int heroClockSize = 30;
constexpr int heroHeight = 96;
// Year, month and day in Chinese form, without leading zeros on month and day.
const QString datePattern = QStringLiteral("yyyy年M月d日");

} // namespace

PanelHeader::PanelHeader(bool compact, ReminderStore &store, BeijingClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_store(store)
{
    setObjectName(QStringLiteral("header"));
    if (compact) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 12, 6);
        row->setSpacing(8);
        // Starts empty; showDate fills it at the end of the constructor.
        m_date = PanelWidgets::textLabel({}, Style::TextSize::callout, Style::secondaryText, this);
        row->addWidget(m_date);
        row->addStretch();
        row->addWidget(new ClockText(compactClockSize, std::nullopt, clock, this));
        m_level = new LevelBadge(this);
        m_level->setObjectName(QStringLiteral("header.level"));
        m_level->setToolTip(QStringLiteral("看等级和额度"));
        // The screen reader name repeats the tooltip, so both say the same thing.
        m_level->setAccessibleName(m_level->toolTip());
        m_level->setCursor(Qt::PointingHandCursor);
        connect(m_level, &QToolButton::clicked, this, &PanelHeader::toggleGrowth);
        row->addWidget(m_level);
        connect(&m_store, &ReminderStore::growthChanged, this, &PanelHeader::showLevel);
        // Run once now so the badge is hidden until the store has a growth value.
        showLevel();
    } else {
        // paintEvent insets its card from this height: 96 minus 10 at the top and 2 at the bottom
        // leaves an 84-pixel card.
        setFixedHeight(heroHeight);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(28, 18, 28, 10);
        column->setSpacing(0);
        auto *dateRow = new QHBoxLayout;
        dateRow->setSpacing(8);
        // The hero's date and weekday use a softened white that stays readable on the gradient.
        const QColor soft = PanelWidgets::faded(Qt::white, 0.85);
        m_date = PanelWidgets::textLabel({}, Style::TextSize::body, soft, this);
        dateRow->addWidget(m_date);
        m_weekday = PanelWidgets::textLabel({}, Style::TextSize::body, soft, this);
        m_weekday->setObjectName(QStringLiteral("header.weekday"));
        dateRow->addWidget(m_weekday);
        dateRow->addStretch();
        column->addLayout(dateRow);
        column->addWidget(new ClockText(heroClockSize, QColor(Qt::white), clock, this));
    }
    // Both branches create m_date, so its object name is set once here.
    m_date->setObjectName(QStringLiteral("header.date"));
    // The date changes at midnight.
    new DayChangeWatch(this, [this] { showDate(); });
    // The first text is set directly; the watch only handles later day changes.
    showDate();
}

PanelHeader::~PanelHeader() = default;

GrowthCard *PanelHeader::growthCard() const
{
    return m_growth;
}

QToolButton *PanelHeader::levelBadge() const
{
    return m_level;
}

void PanelHeader::paintEvent(QPaintEvent *event)
{
    if (!m_compact) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset 12 on each side, 10 at the top and 2 at the bottom, so the rounded card floats
        // inside the widget.
        const QRectF card = QRectF(rect()).adjusted(12, 10, -12, -2);
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, Brand::primary);
        gradient.setColorAt(1, Brand::light);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(card, 14, 14);
    }
    // The base paint runs after the gradient, and the compact bar paints nothing of its own.
    QWidget::paintEvent(event);
}

void PanelHeader::showDate()
{
    // The date text is formatted from the current UTC time by DayText. Only the hero has a weekday
    // label; in compact mode m_weekday stays null.
    m_date->setText(DayText::dayText(datePattern, Clock::currentDateTimeUtc()));
    if (m_weekday)
        m_weekday->setText(DayText::weekdayName(BJ::today(0)));
}

void PanelHeader::showLevel()
{
    // Until the membership answer arrives there is no level to show.
    const std::optional<Growth> &growth = m_store.growth();
    // With no growth the badge hides and its name is cleared, so a stale level never shows.
    m_level->setVisible(growth.has_value());
    m_level->setName(growth ? growth->levelName : QString());
}

void PanelHeader::toggleGrowth()
{
    // While the card is open a mouse click outside it only closes it; a press that still reaches
    // the badge (a screen reader's) closes it too.
    if (m_growth) {
        // Closing goes through the card; m_growth becomes null only when the card emits dismissed.
        m_growth->close();
        return;
    }
    // The header is the parent, and the card reads its data from the store.
    m_growth = new GrowthCard(m_store, this);
    // It deletes itself later; from now on it counts as gone.
    connect(m_growth, &GrowthCard::dismissed, this, [this] { m_growth = nullptr; });
    // Placed next to the badge, which exists only in compact mode, the only layout that connects
    // toggleGrowth.
    m_growth->showBeside(*m_level);
}

} // namespace tokala

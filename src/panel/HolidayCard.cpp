#include "panel/HolidayCard.h"

#include "panel/DayText.h"
#include "panel/PanelWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tokala {
namespace {
// Solar terms follow the seasons: a leaf in green.
constexpr QColor leafGreen {0x34, 0xc7, 0x59};
} // namespace

HolidayCard::HolidayCard(const QList<Holiday> &holidays, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("holidays"));
    PanelWidgets::styleAsCard(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(6);

    QHBoxLayout *header = PanelWidgets::cardHeader(QStringLiteral("holidays"),
        QStringLiteral("节日 · 节气"), Style::secondaryText, holidays.size(), this);
    column->addLayout(header);

    for (const Holiday &holiday : holidays) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("holiday"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const bool isHoliday = holiday.type == u"holiday";
        QLabel *symbol = PanelWidgets::symbolLabel(isHoliday ? u"party.popper.fill" : u"leaf.fill",
            14, isHoliday ? Style::orange : leafGreen, line);
        symbol->setObjectName(QStringLiteral("holiday.symbol"));
        symbol->setProperty("symbol", isHoliday ? "party.popper.fill" : "leaf.fill");
        row->addWidget(symbol);
        QLabel *name = PanelWidgets::textLabel(
            holiday.name, Style::TextSize::body, Style::primaryText, line);
        name->setObjectName(QStringLiteral("holiday.name"));
        row->addWidget(name, 1);
        QLabel *day = PanelWidgets::textLabel(
            DayText::shortDate(holiday.date), Style::TextSize::caption, Style::secondaryText, line);
        day->setObjectName(QStringLiteral("holiday.day"));
        row->addWidget(day);
        column->addWidget(line);
    }
}

} // namespace tokala

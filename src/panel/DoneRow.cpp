#include "panel/DoneRow.h"

#include "panel/DayText.h"
#include "panel/PanelWidgets.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tokala {

DoneRow::DoneRow(const Reminder &item, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("doneRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(
        PanelWidgets::symbolLabel(u"checkmark.circle.fill", 16, Style::tertiaryText, this), 0,
        Qt::AlignTop);
    QLabel *title
        = PanelWidgets::textLabel(item.title, Style::TextSize::body, Style::secondaryText, this);
    title->setObjectName(QStringLiteral("doneRow.title"));
    title->setWordWrap(true);
    row->addWidget(title, 1);
    if (const std::optional<QString> due = item.dueDay()) {
        QLabel *date = PanelWidgets::textLabel(
            DayText::shortDate(*due), Style::TextSize::caption, Style::tertiaryText, this);
        date->setObjectName(QStringLiteral("doneRow.date"));
        row->addWidget(date, 0, Qt::AlignTop);
    }
}

} // namespace tokala

#include "panel/SectionCard.h"

#include "panel/PanelWidgets.h"
#include "panel/RowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tokala {

SectionCard::SectionCard(const ReminderGroup &group, PanelEnvironment &environment, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("section.") + group.id);
    PanelWidgets::styleAsCard(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 8, 6, 6);
    column->setSpacing(2);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(6, 0, 6, 2);
    QLabel *title = PanelWidgets::textLabel(
        group.title, Style::TextSize::callout, PanelWidgets::colour(group.tint), this);
    title->setObjectName(QStringLiteral("section.title"));
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    header->addWidget(title);
    header->addStretch();
    QLabel *count = PanelWidgets::textLabel(
        QString::number(group.items.size()), Style::TextSize::caption, Style::tertiaryText, this);
    count->setObjectName(QStringLiteral("section.count"));
    header->addWidget(count);
    column->addLayout(header);

    for (qsizetype i = 0; i < group.items.size(); ++i) {
        if (i > 0)
            column->addWidget(PanelWidgets::hairline(this));
        column->addWidget(new RowView(group.items.at(i), environment, this));
    }
}

} // namespace tokala

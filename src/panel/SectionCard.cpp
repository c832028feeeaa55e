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

    QHBoxLayout *header = PanelWidgets::cardHeader(QStringLiteral("section"), group.title,
        PanelWidgets::colour(group.tint), group.items.size(), this);
    header->setContentsMargins(6, 0, 6, 2);
    column->addLayout(header);

    for (qsizetype i = 0; i < group.items.size(); ++i) {
        if (i > 0)
            column->addWidget(PanelWidgets::hairline(this));
        column->addWidget(new RowView(group.items.at(i), environment, this));
    }
}

} // namespace tokala

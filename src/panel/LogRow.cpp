#include "panel/LogRow.h"

#include "panel/PanelLabels.h"
#include "panel/PanelWidgets.h"
#include "ui/Brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tokala {

LogRow::LogRow(const SendLog &log, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("logRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(
        PanelWidgets::symbolLabel(u"bubble.left.fill", 15, Brand::light, this), 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel *title
        = PanelWidgets::textLabel(log.title, Style::TextSize::body, Style::primaryText, this);
    title->setObjectName(QStringLiteral("log.title"));
    title->setWordWrap(true);
    text->addWidget(title);

    auto *subtitle = new QHBoxLayout;
    subtitle->setSpacing(8);
    QLabel *sent = PanelWidgets::textLabel(
        PanelLabels::logSubtitle(log), Style::TextSize::caption, Style::secondaryText, this);
    sent->setObjectName(QStringLiteral("log.subtitle"));
    subtitle->addWidget(sent);
    if (const QString failure = PanelLabels::logFailure(log); !failure.isEmpty()) {
        QLabel *failed
            = PanelWidgets::textLabel(failure, Style::TextSize::caption, Style::red, this);
        failed->setObjectName(QStringLiteral("log.failed"));
        subtitle->addWidget(failed);
    }
    subtitle->addStretch();
    text->addLayout(subtitle);
    row->addLayout(text, 1);
}

} // namespace tokala

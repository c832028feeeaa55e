/*
 * Shows the missed alerts in a card and lets the user complete or dismiss each one. The
 * MissedAlerts object holds the entries; the section never edits its rows directly but calls clear
 * or remove on it, and rebuilds every row whenever it emits changed. A function-local static holds
 * the one list set for the whole program, read back through programList.
 */
#include "panel/MissedAlertsSection.h"

#include "panel/PanelEnvironment.h"
#include "panel/PanelWidgets.h"
#include "service/BJ.h"
#include "util/Clock.h"
#include "util/Detached.h"
#include "util/Logging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tokala {
namespace {

constexpr int rowHeight = 34;

// setProgramList and programList share this one static slot; it stays null until setProgramList is
// called.
MissedAlerts *&programListSlot()
{
    static MissedAlerts *missed = nullptr;
    return missed;
}

} // namespace

MissedAlertsSection::MissedAlertsSection(
    PanelEnvironment &environment, MissedAlerts &missed, QWidget *parent)
    : QFrame(parent)
    , m_environment(environment)
    , m_missed(missed)
{
    setObjectName(QStringLiteral("missed"));
    PanelWidgets::styleAsCard(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    auto *title = PanelWidgets::textLabel(
        QStringLiteral("错过的提醒"), Style::TextSize::headline, Style::primaryText, this);
    title->setObjectName(QStringLiteral("missed.title"));
    title->setAccessibleName(title->text());
    header->addWidget(title, 1);
    m_close = PanelWidgets::symbolButton(u"xmark.circle.fill", 14, Style::tertiaryText, this);
    m_close->setObjectName(QStringLiteral("missed.close"));
    m_close->setToolTip(QStringLiteral("关闭"));
    m_close->setAccessibleName(m_close->toolTip());
    connect(m_close, &QAbstractButton::clicked, &m_missed, &MissedAlerts::clear);
    header->addWidget(m_close);
    column->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area is capped at 3 × 34 = 102 pixels; further rows scroll.
    scroll->setMaximumHeight(visibleRows * rowHeight);
    m_rows = new QWidget(scroll);
    m_rows->setObjectName(QStringLiteral("missed.rows"));
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    scroll->setWidget(m_rows);
    column->addWidget(scroll);

    connect(&m_missed, &MissedAlerts::changed, this, &MissedAlertsSection::rebuild);
    rebuild();
}

MissedAlertsSection::~MissedAlertsSection() = default;

void MissedAlertsSection::setProgramList(MissedAlerts *missed)
{
    programListSlot() = missed;
}

MissedAlerts *MissedAlertsSection::programList()
{
    return programListSlot();
}

QString MissedAlertsSection::rowText(const MissedAlert &alert, const QDateTime &now)
{
    const QDateTime local = alert.instant.toTimeZone(BJ::timeZone());
    // Both instants are compared by calendar date in China Standard Time, so an alert from 23:50
    // seen at 00:10 the next day reads with its month and day.
    const bool today = local.date() == now.toTimeZone(BJ::timeZone()).date();
    // arg on the month and day gives no leading zero, unlike the HH:mm part.
    const QString when = today ? local.toString(QStringLiteral("HH:mm"))
                               : QStringLiteral("%1月%2日 %3")
                                     .arg(local.date().month())
                                     .arg(local.date().day())
                                     .arg(local.toString(QStringLiteral("HH:mm")));
    return alert.title + QStringLiteral(" · ") + when;
}

void MissedAlertsSection::rebuild()
{
    // Every old row and the trailing stretch are taken out before new ones are added; without this
    // each rebuild would stack the list again.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // Hidden at once so the row leaves the screen now, while its deletion waits for the
            // event loop.
            row->hide();
            row->deleteLater(); // possibly the row whose button is being handled
        }
        delete item;
    }
    const QList<MissedAlert> &entries = m_missed.entries();
    // Latest first.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
        m_rowLayout->addWidget(buildRow(*entry));
    m_rowLayout->addStretch();
    // The section is hidden whenever there are no entries, which already applies to the first
    // rebuild run from the constructor.
    setVisible(!entries.isEmpty());
}

QWidget *MissedAlertsSection::buildRow(const MissedAlert &alert)
{
    auto *row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("missed.row"));
    row->setFixedHeight(rowHeight);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *text = PanelWidgets::textLabel(rowText(alert, Clock::currentDateTimeUtc()),
        Style::TextSize::callout, Style::primaryText, row);
    text->setObjectName(QStringLiteral("missed.text"));
    text->setAccessibleName(text->text());
    text->setTextFormat(Qt::PlainText);
    text->setMinimumWidth(0);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(text, 1);

    // The id is copied so each button's lambda owns it rather than referring to `alert`, which is
    // not kept after this call.
    const QString id = alert.reminderId;
    auto *done
        = PanelWidgets::textButton(QStringLiteral("完成"), QStringLiteral("missed.complete"), row);
    connect(done, &QAbstractButton::clicked, this, [this, id] { complete(id); });
    line->addWidget(done);
    auto *seen
        = PanelWidgets::textButton(QStringLiteral("知道了"), QStringLiteral("missed.dismiss"), row);
    connect(seen, &QAbstractButton::clicked, this, [this, id] { m_missed.remove(id); });
    line->addWidget(seen);
    return row;
}

void MissedAlertsSection::complete(const QString &reminderId)
{
    // The reminder is looked up again when the button is pressed, since it may have left the store
    // after the row was built; either way the row is removed.
    const Reminder *reminder = m_environment.store().item(reminderId);
    if (!reminder)
        qCInfo(lcApp).noquote() << QStringLiteral("提醒已不在列表里，不必再完成");
    else
        startDetached(m_environment.store().complete(*reminder, m_environment.auth()));
    m_missed.remove(reminderId);
}

} // namespace tokala

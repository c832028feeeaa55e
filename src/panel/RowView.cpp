#include "panel/RowView.h"

#include "panel/PanelEnvironment.h"
#include "panel/PanelLabels.h"
#include "panel/PanelWidgets.h"
#include "panel/ReminderDetail.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {
constexpr int completeSide = 18;
constexpr int typeSide = 15;
} // namespace

RowView::RowView(Reminder item, PanelEnvironment &environment, QWidget *parent)
    : QFrame(parent)
    , m_item(std::move(item))
    , m_environment(environment)
{
    setObjectName(QStringLiteral("row"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 7, 10, 7);
    row->setSpacing(8);

    m_complete = new QToolButton(this);
    m_complete->setObjectName(QStringLiteral("row.complete"));
    m_complete->setAutoRaise(true);
    m_complete->setCursor(Qt::PointingHandCursor);
    m_complete->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    m_complete->setToolTip(PanelLabels::completeTooltip(m_item.type));
    connect(m_complete, &QToolButton::clicked, this, &RowView::complete);
    row->addWidget(m_complete, 0, Qt::AlignTop);

    QLabel *type = PanelWidgets::symbolLabel(
        PanelLabels::typeSymbol(m_item.type), typeSide, Brand::light, this);
    type->setObjectName(QStringLiteral("row.type"));
    type->setToolTip(PanelLabels::typeLabel(m_item.type));
    row->addWidget(type, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    QLabel *title
        = PanelWidgets::textLabel(m_item.title, Style::TextSize::body, Style::primaryText, this);
    title->setObjectName(QStringLiteral("row.title"));
    title->setWordWrap(true);
    text->addWidget(title);

    auto *dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(6);
    const bool dueToday = m_item.dueDay() == BJ::today(0);
    QLabel *date
        = PanelWidgets::textLabel(PanelLabels::dateLine(m_item, BJ::today(0), BJ::today(1)),
            Style::TextSize::caption, dueToday ? Style::orange : Style::secondaryText, this);
    date->setObjectName(QStringLiteral("row.date"));
    if (dueToday) {
        QFont semibold = date->font();
        semibold.setWeight(QFont::DemiBold);
        date->setFont(semibold);
    }
    dateRow->addWidget(date);
    if (const QString elapsed = m_item.anniversaryElapsed(); !elapsed.isEmpty()) {
        QLabel *badge = PanelWidgets::textLabel(
            elapsed, Style::TextSize::caption2, PanelWidgets::faded(Brand::primary, 0.8), this);
        badge->setObjectName(QStringLiteral("row.anniversary"));
        badge->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 6px; padding: 0 5px;")
                .arg(PanelWidgets::faded(Brand::primary, 0.1).name(QColor::HexArgb)));
        dateRow->addWidget(badge);
    }
    dateRow->addStretch();
    text->addLayout(dateRow);
    row->addLayout(text, 1);

    setHovering(false);
}

RowView::~RowView()
{
    // An open detail goes now, while the row is whole: deleted later among the children, its
    // closing would call back into a row already half torn down.
    if (m_detail) {
        disconnect(m_detail, nullptr, this, nullptr);
        delete m_detail.data();
    }
}

void RowView::setShowDetail(bool show)
{
    if (show == showDetail())
        return;
    if (!show) {
        m_detail->close();
        return;
    }
    m_detail = new ReminderDetail(m_item, m_environment, this);
    connect(m_detail, &ReminderDetail::dismissed, this, [this] {
        // It deletes itself later; from now on it counts as gone.
        m_detail = nullptr;
        update();
    });
    m_detail->showNear(this);
    update();
}

void RowView::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    setHovering(true);
}

void RowView::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    setHovering(false);
}

void RowView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RowView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        setShowDetail(!showDetail());
    event->accept();
}

void RowView::paintEvent(QPaintEvent *event)
{
    if (m_hovering || showDetail()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelWidgets::faded(Brand::primary, 0.06));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
    }
    QFrame::paintEvent(event);
}

void RowView::setHovering(bool hovering)
{
    m_hovering = hovering;
    if (hovering)
        PanelWidgets::setSymbol(m_complete, u"checkmark.circle.fill", completeSide, Brand::primary);
    else
        PanelWidgets::setSymbol(m_complete, u"circle", completeSide, Style::tertiaryText);
    update();
}

void RowView::complete()
{
    PanelWidgets::startFor(this, m_environment.store().complete(m_item, m_environment.auth()));
}

} // namespace tokala

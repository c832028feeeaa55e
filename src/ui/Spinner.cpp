/*
 * Animates twelve spokes with an 80 ms timer that runs only between show and hide events. Each
 * tick moves m_step on by one and repaints. paintEvent turns the painter about the centre by 30
 * degrees per spoke and fades each spoke by how far it trails the current step.
 */
#include "ui/Spinner.h"

#include "ui/Style.h"

#include <QPainter>

namespace tokala {

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps from 11 back to 0.
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started on show and stopped on hide, so a hidden spinner takes no timer ticks; isSpinning
    // reports this.
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // The stroke scales with the smaller side: at 28 pixels it is about 2.3 pixels wide.
    QPen pen(Style::secondaryText, side / 12.0, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        QColor colour = Style::secondaryText;
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + spokes) % spokes;
        // Example: age 0 gives alpha 1.0 and age 11 gives 1 − 0.75 = 0.25, so even the oldest
        // spoke stays faintly visible.
        colour.setAlphaF(1.0 - 0.75 * age / (spokes - 1));
        pen.setColor(colour);
        painter.setPen(pen);
        // Each spoke runs from 22% to 45% of the side out from the centre, along the current
        // rotation.
        painter.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.45));
        painter.rotate(360.0 / spokes);
    }
}

} // namespace tokala

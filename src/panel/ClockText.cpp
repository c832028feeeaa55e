#include "panel/ClockText.h"

#include "panel/PanelWidgets.h"
#include "time/BeijingClock.h"
#include "ui/Style.h"

#include <QFontDatabase>

namespace tokala {

ClockText::ClockText(int size, std::optional<QColor> colour, BeijingClock &clock, QWidget *parent)
    : QLabel(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("header.clock"));
    // Digits of one width: a fixed-pitch face, as "HH:mm:ss" holds nothing but digits and colons.
    QFont face = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    face.setPixelSize(size);
    face.setWeight(QFont::Medium);
    setFont(face);
    PanelWidgets::setTextColour(this, colour.value_or(Style::primaryText));
    connect(&m_clock, &BeijingClock::nowChanged, this, &ClockText::follow);
    follow();
}

ClockText::~ClockText()
{
    setWatching(false);
}

void ClockText::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    setWatching(true);
}

void ClockText::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    setWatching(false);
}

void ClockText::setWatching(bool watching)
{
    if (watching == m_watching)
        return;
    m_watching = watching;
    if (watching)
        m_clock.addWatcher();
    else
        m_clock.removeWatcher();
}

void ClockText::follow()
{
    setText(m_clock.hms());
}

} // namespace tokala

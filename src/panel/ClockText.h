#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

namespace tokala {

class BeijingClock;

// The China Standard Time clock as "HH:mm:ss", in a medium-weight face with digits of one width
// so the text does not jitter; it follows every tick of the clock, and keeps the clock ticking
// only while it is on screen.
class ClockText final : public QLabel
{
    Q_OBJECT

public:
    // `size` is the font's pixel size; without `colour` the primary text colour is used.
    ClockText(
        int size, std::optional<QColor> colour, BeijingClock &clock, QWidget *parent = nullptr);
    ~ClockText() override;
    Q_DISABLE_COPY_MOVE(ClockText)

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void setWatching(bool watching);

    BeijingClock &m_clock;
    bool m_watching = false;
};

} // namespace tokala

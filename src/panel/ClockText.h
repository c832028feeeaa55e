#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

namespace tokala {

class BeijingClock;

// The China Standard Time clock as "HH:mm:ss", in a medium-weight face with digits of one width
// so the text does not jitter; it follows every tick of the clock.
class ClockText final : public QLabel
{
    Q_OBJECT

public:
    // `size` is the font's pixel size; without `colour` the primary text colour is used.
    ClockText(
        int size, std::optional<QColor> colour, BeijingClock &clock, QWidget *parent = nullptr);
    ~ClockText() override;
    Q_DISABLE_COPY_MOVE(ClockText)

private:
    void follow();

    BeijingClock &m_clock;
};

} // namespace tokala

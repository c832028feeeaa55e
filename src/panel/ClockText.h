#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

namespace tokala {

class BeijingClock;

// The China Standard Time clock as "HH:mm:ss" in the interface's face, medium weight, each digit
// centred in a cell as wide as the widest digit so the text does not jitter in a face whose
// digits differ in width (a fixed-pitch face would do the same at the cost of loading a second
// face). It follows every tick of the clock, and keeps the clock ticking only while it is on
// screen.
class ClockText final : public QLabel
{
    Q_OBJECT

public:
    // `size` is the font's pixel size; without `colour` the primary text colour is used.
    ClockText(
        int size, std::optional<QColor> colour, BeijingClock &clock, QWidget *parent = nullptr);
    ~ClockText() override;
    Q_DISABLE_COPY_MOVE(ClockText)

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void setWatching(bool watching);
    // How wide `character` is drawn: a digit gets the widest digit's cell.
    [[nodiscard]] int cellWidth(QChar character) const;

    BeijingClock &m_clock;
    bool m_watching = false;
};

} // namespace tokala

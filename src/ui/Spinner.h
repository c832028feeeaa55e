#pragma once

#include <QTimer>
#include <QWidget>

namespace tokala {

// An indeterminate progress spinner: twelve spokes fading round, turning while it is shown.
class Spinner final : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Spinner)

    [[nodiscard]] QSize sizeHint() const override { return {28, 28}; }
    [[nodiscard]] bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static constexpr int spokes = 12;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace tokala

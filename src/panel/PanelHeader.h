#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tokala {

class BeijingClock;
class GrowthCard;
class LevelBadge;
class ReminderStore;

// The top of the panel: today's date and the China Standard Time clock. Compact, it is a slim
// bar that also holds the level badge ("header.level"), which opens and closes the growth card; in
// the window it is a larger hero card.
class PanelHeader final : public QWidget
{
    Q_OBJECT

public:
    PanelHeader(bool compact, ReminderStore &store, BeijingClock &clock, QWidget *parent = nullptr);
    ~PanelHeader() override;
    Q_DISABLE_COPY_MOVE(PanelHeader)

    // The level badge; only the compact bar has one.
    [[nodiscard]] QToolButton *levelBadge() const;
    // The growth card while it is open.
    [[nodiscard]] GrowthCard *growthCard() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showDate();
    void showLevel();
    void toggleGrowth();

    bool m_compact = false;
    ReminderStore &m_store;
    QLabel *m_date = nullptr;
    QLabel *m_weekday = nullptr;
    LevelBadge *m_level = nullptr;
    QPointer<GrowthCard> m_growth;
};

} // namespace tokala

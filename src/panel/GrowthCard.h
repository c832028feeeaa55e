#pragma once

#include "panel/AnchoredPopup.h"

#include <QtGlobal>

class QLabel;
class QVBoxLayout;

namespace tokala {

class LevelBadge;
class ReminderStore;

// The user's level and what it allows, in a popup under the header's level badge: the badge,
// three rows ("可同时进行的提醒", "语音创建", "微信 / 邮件提醒") and a note on how levels are
// decided. It follows the store's growth data while open and closes when that goes (a sign-out).
class GrowthCard final : public AnchoredPopup
{
    Q_OBJECT

public:
    GrowthCard(const ReminderStore &store, QWidget *parent);
    ~GrowthCard() override;
    Q_DISABLE_COPY_MOVE(GrowthCard)

    // How many reminders may run at once: "3 条"; from 9999 up the service means no limit.
    [[nodiscard]] static QString quotaText(qint64 quota);

private:
    // A row of `label` and `value`; returns the value's label, named `name`.
    QLabel *addRow(
        QVBoxLayout &column, const QString &label, const QString &value, const QString &name);
    void showGrowth();

    const ReminderStore &m_store;
    LevelBadge *m_badge = nullptr;
    QLabel *m_quota = nullptr;
};

} // namespace tokala

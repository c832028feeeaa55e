#pragma once

#include "panel/ReminderDetail.h"
#include "service/ReminderRecords.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QToolButton;

namespace tokala {

class PanelEnvironment;

// One pending reminder in a list: a complete button, the kind's symbol, the title, and a date
// line ("今天  09:00" in orange when it is due today) with the anniversary badge. Clicking the row
// opens its detail in a popup next to it; clicking again closes it.
class RowView final : public QFrame
{
    Q_OBJECT

public:
    RowView(Reminder item, PanelEnvironment &environment, QWidget *parent = nullptr);
    ~RowView() override;
    Q_DISABLE_COPY_MOVE(RowView)

    [[nodiscard]] const Reminder &item() const { return m_item; }
    [[nodiscard]] bool hovering() const { return m_hovering; }
    [[nodiscard]] bool showDetail() const { return !m_detail.isNull(); }
    // The open detail popup, if any.
    [[nodiscard]] ReminderDetail *detail() const { return m_detail.data(); }
    void setShowDetail(bool show);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovering(bool hovering);
    void complete();

    Reminder m_item;
    PanelEnvironment &m_environment;
    QToolButton *m_complete = nullptr;
    QPointer<ReminderDetail> m_detail;
    bool m_hovering = false;
    bool m_pressed = false;
};

} // namespace tokala

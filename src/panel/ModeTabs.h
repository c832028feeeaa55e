#pragma once

#include "panel/PanelMode.h"
#include "ui/FlatButton.h"

#include <QFrame>

class QButtonGroup;

namespace tokala {

// One tab of ModeTabs ("mode." + the mode's identifier): a checkable button that assistive
// technology sees as a page tab, selected while it is checked, rather than as a check box.
class ModeTab final : public FlatButton
{
    Q_OBJECT

public:
    explicit ModeTab(PanelMode mode, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModeTab)

    [[nodiscard]] PanelMode mode() const { return m_mode; }

private:
    PanelMode m_mode;
};

// The four tabs of the panel's full layout ("modeTabs"), one of them checked; a page tab list
// to assistive technology.
class ModeTabs final : public QFrame
{
    Q_OBJECT

public:
    explicit ModeTabs(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModeTabs)

    [[nodiscard]] ModeTab *tab(PanelMode mode) const;
    // Checks the tab of `mode`; emits nothing.
    void setMode(PanelMode mode);

Q_SIGNALS:
    // The user chose the tab of `mode`.
    void modeClicked(tokala::PanelMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *m_group = nullptr;
};

} // namespace tokala

#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <optional>

namespace tokala {

class PanelDelegate;
class PanelEnvironment;
class PanelListModel;
class RowActions;
class SlimScrollBarStyle;

// A scrolling list of the panel (a tab of the window, or the popup's reminders), a view over a
// PanelListModel painted by a PanelDelegate. Only the rows on screen are painted, and no row
// is a widget.
//
// On a reminder row a click on the circle completes the reminder and a click elsewhere opens or
// closes its detail. From the keyboard the arrows move between entries, Enter opens the detail,
// Space completes, and the menu key or Shift+F10 opens the row's menu, as does a right click.
//
// A reset of the model keeps the scroll position, the row that has the keyboard, and an open
// detail whose reminder is still listed as it was. With a height limit the list asks for its
// rows' height up to that limit, so that a panel whose height follows its content (the popup)
// grows with the list and scrolls beyond the limit.
//
// When a change of the list brings another reminder under a pointer that has not moved (the row
// below a completed one slides up), that row shows no hover until the pointer moves: it would
// look as if it had been ticked too.
class PanelListView final : public QListView
{
    Q_OBJECT

public:
    PanelListView(PanelEnvironment &environment, QWidget *parent = nullptr);
    ~PanelListView() override;
    Q_DISABLE_COPY_MOVE(PanelListView)

    [[nodiscard]] PanelListModel *panelModel() const { return m_model; }
    [[nodiscard]] PanelDelegate *panelDelegate() const { return m_delegate; }
    [[nodiscard]] RowActions *actions() const { return m_actions; }

    // 0: no limit, the list takes what its layout gives it.
    void setFitHeightLimit(int limit);
    // The height of all rows together.
    [[nodiscard]] int contentHeight() const { return m_contentHeight; }

    // What a click on the row of `index` at `position` (viewport coordinates) does, and Enter.
    void activate(const QModelIndex &index, const QPoint &position);
    void toggleDetail(const QModelIndex &index);
    void complete(const QModelIndex &index);
    void showMenu(const QModelIndex &index, const QPoint &globalPosition);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    [[nodiscard]] QModelIndex moveCursor(
        CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void aboutToReset();
    void afterReset();
    [[nodiscard]] QRect globalRect(const QModelIndex &index) const;
    // The id of the reminder at `position` (viewport coordinates); empty when none is there.
    [[nodiscard]] QString reminderAt(const QPoint &position) const;
    void pointerAt(const QPoint &position);
    void holdHover(const QPoint &position);
    void releaseHover();
    [[nodiscard]] bool takesKeyboard(int row) const;
    // The nearest row from `row` on that takes the keyboard, going by `step`; -1 when none.
    [[nodiscard]] int entryFrom(int row, int step) const;

    PanelListModel *m_model = nullptr;
    PanelDelegate *m_delegate = nullptr;
    RowActions *m_actions = nullptr;
    SlimScrollBarStyle *m_scrollBarStyle = nullptr; // the vertical bar's
    QPersistentModelIndex m_pressed;
    int m_fitLimit = 0;
    int m_contentHeight = 0;
    int m_scrollBeforeReset = 0;
    int m_currentBeforeReset = -1;
    std::optional<QPoint> m_pointer; // over the viewport, as last seen
    QString m_pointedBeforeReset; // the reminder under the pointer before a reset
    std::optional<QPoint> m_hoverHeldAt; // where the pointer rests while the hover is held back
};

} // namespace tokala

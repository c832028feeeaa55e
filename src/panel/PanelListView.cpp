/*
 * A list view for the panel that owns its model, delegate, RowActions and slim scroll bar style.
 * Clicks, keys and context menus on pending-reminder rows go to RowActions to toggle the detail,
 * complete the reminder or show a menu; other rows ignore them. Around each model reset it saves
 * the scroll value, the current row and the reminder under the pointer, then restores the first
 * two. After the reset it keeps the open detail only if that reminder is unchanged, and withholds
 * hover while a different reminder sits under a still pointer. With a fit limit set, its size
 * hints follow the summed row heights up to that limit.
 */
#include "panel/PanelListView.h"

#include "panel/PanelDelegate.h"
#include "panel/PanelListModel.h"
#include "panel/RowActions.h"
#include "ui/SlimScrollBarStyle.h"

#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace tokala {
namespace {

// The lower bound of the minimum height in fit mode, unless the content is shorter.
constexpr int minimumFitHeight = 60;

} // namespace

PanelListView::PanelListView(PanelEnvironment &environment, QWidget *parent)
    : QListView(parent)
    , m_model(new PanelListModel(this))
    , m_delegate(new PanelDelegate(this))
    , m_actions(new RowActions(environment, this))
    , m_scrollBarStyle(new SlimScrollBarStyle(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No selection is drawn; the current index still moves with the keyboard and marks the focused
    // entry.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, which mouseMoveEvent needs to set the cursor.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // No background of its own, on the list or its viewport: the panel's shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setStyle(m_scrollBarStyle);

    setItemDelegate(m_delegate);
    setModel(m_model);
    // aboutToReset must run before the reset clears the current index; afterReset runs once the
    // new rows exist.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &PanelListView::aboutToReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PanelListView::afterReset);
    connect(m_actions, &RowActions::detailChanged, this, [this] {
        // The delegate learns which reminder's detail is open so it can paint that row
        // differently.
        m_delegate->setOpenReminder(m_actions->openReminder());
        viewport()->update();
    });
}

PanelListView::~PanelListView()
{
    // The popups go now, while the list is whole: among the children they would go later, and
    // closing would call back into a list already half torn down.
    m_actions->dropPopups();
}

void PanelListView::setFitHeightLimit(int limit)
{
    m_fitLimit = limit;
    // A positive limit lets the view grow only up to sizeHint; zero or less goes back to expanding
    // with the default hints.
    setSizePolicy(
        QSizePolicy::Preferred, limit > 0 ? QSizePolicy::Maximum : QSizePolicy::Expanding);
    updateGeometry();
}

QSize PanelListView::sizeHint() const
{
    if (m_fitLimit <= 0)
        return QListView::sizeHint();
    // Content plus frames, capped at the limit: 300 px of rows with limit 240 gives 240, and 100
    // px gives 100.
    return {QListView::sizeHint().width(), qMin(m_contentHeight + 2 * frameWidth(), m_fitLimit)};
}

QSize PanelListView::minimumSizeHint() const
{
    if (m_fitLimit <= 0)
        return QListView::minimumSizeHint();
    // The smaller of the fitted height and 60: 40 px of rows gives 40, and 500 px gives 60.
    return {QListView::minimumSizeHint().width(), qMin(sizeHint().height(), minimumFitHeight)};
}

void PanelListView::aboutToReset()
{
    // Captured before the reset clears the current index and the scroll range changes.
    m_scrollBeforeReset = verticalScrollBar()->value();
    m_currentBeforeReset = currentIndex().row();
    // An empty id when the pointer is outside the list or not over a pending reminder.
    m_pointedBeforeReset = m_pointer ? reminderAt(*m_pointer) : QString();
}

void PanelListView::afterReset()
{
    // Only a reset changes the rows, so the height is summed here from the delegate's per-kind
    // heights.
    int height = 0;
    for (const PanelRow &row : m_model->rows())
        height += PanelDelegate::heightOf(row);
    m_contentHeight = height;
    if (m_fitLimit > 0)
        updateGeometry();

    // The open detail may stay only if a reminder with the same id is still listed and compares
    // equal to the one shown.
    m_actions->keepDetailIf([this](const Reminder &shown) {
        const QModelIndex index = m_model->indexOfReminder(shown.id);
        return index.isValid() && *m_model->reminderAt(index.row()) == shown;
    });
    // Laid out now rather than on the next turn, so that the scroll position can be restored.
    doItemsLayout();
    // The scroll bar clamps a value beyond the new range, so a shorter list ends up scrolled to
    // its bottom.
    verticalScrollBar()->setValue(m_scrollBeforeReset);
    if (m_currentBeforeReset >= 0 && m_model->rowCount() > 0) {
        // The row that had the keyboard, or the nearest entry: after completing a reminder with
        // Space the next one has it.
        const int near = qMin(m_currentBeforeReset, m_model->rowCount() - 1);
        int row = entryFrom(near, 1);
        if (row < 0)
            row = entryFrom(near, -1);
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    }
    // When another reminder has slid under the still pointer, its hover highlight is withheld
    // until pointerAt sees a new position.
    if (m_pointer && reminderAt(*m_pointer) != m_pointedBeforeReset)
        holdHover(*m_pointer);
}

QString PanelListView::reminderAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    const Reminder *reminder = index.isValid() ? m_model->reminderAt(index.row()) : nullptr;
    return reminder ? reminder->id : QString();
}

void PanelListView::pointerAt(const QPoint &position)
{
    m_pointer = position;
    // The platform repeats the pointer's position when what lies under it changes; only a
    // position of its own is a move.
    if (m_hoverHeldAt && *m_hoverHeldAt != position)
        releaseHover();
}

void PanelListView::holdHover(const QPoint &position)
{
    m_hoverHeldAt = position;
    m_delegate->setHoverShown(false);
    viewport()->update();
}

void PanelListView::releaseHover()
{
    // Does nothing when no hold is active, so viewportEvent can call it freely.
    if (!m_hoverHeldAt)
        return;
    m_hoverHeldAt.reset();
    m_delegate->setHoverShown(true);
    viewport()->update();
}

bool PanelListView::takesKeyboard(int row) const
{
    // The model marks exactly the entry rows selectable, so this flag tells entries from headers
    // and empty lines.
    return m_model->flags(m_model->index(row)).testFlag(Qt::ItemIsSelectable);
}

int PanelListView::entryFrom(int row, int step) const
{
    // The start row itself counts; walking past either end gives -1.
    for (; row >= 0 && row < m_model->rowCount(); row += step) {
        if (takesKeyboard(row))
            return row;
    }
    return -1;
}

QModelIndex PanelListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int current = currentIndex().row();
    const QModelIndex moved = QListView::moveCursor(cursorAction, modifiers);
    if (!moved.isValid())
        return moved;
    // End counts as backwards so the search from the last row walks up; Home walks down. Other
    // actions count as backwards when they landed above the current row.
    const bool backwards = cursorAction == MoveUp || cursorAction == MovePageUp
        || cursorAction == MoveEnd || cursorAction == MovePrevious
        || (moved.row() < current && cursorAction != MoveHome);
    int row = entryFrom(moved.row(), backwards ? -1 : 1);
    // If nothing lies that way, for example End landing on a trailing empty line, search the other
    // way; with no entries at all the cursor does not move.
    if (row < 0)
        row = entryFrom(moved.row(), backwards ? 1 : -1);
    return row >= 0 ? m_model->index(row) : QModelIndex();
}

QRect PanelListView::globalRect(const QModelIndex &index) const
{
    const QRect rect = visualRect(index);
    // The row's rectangle in screen coordinates, for placing popups beside it.
    return {viewport()->mapToGlobal(rect.topLeft()), rect.size()};
}

void PanelListView::activate(const QModelIndex &index, const QPoint &position)
{
    if (!m_model->reminderAt(index.row()))
        return;
    // A hit on the complete circle completes the reminder; anywhere else on the row toggles its
    // detail.
    if (PanelDelegate::completeRect(m_model->rowAt(index.row()), visualRect(index))
            .contains(position))
        complete(index);
    else
        toggleDetail(index);
}

void PanelListView::toggleDetail(const QModelIndex &index)
{
    if (const Reminder *reminder = m_model->reminderAt(index.row())) {
        // Scrolled into view first, so the rectangle handed to the detail is the visible one.
        scrollTo(index);
        m_actions->toggleDetail(*reminder, globalRect(index));
    }
}

void PanelListView::complete(const QModelIndex &index)
{
    if (const Reminder *reminder = m_model->reminderAt(index.row()))
        m_actions->complete(*reminder);
}

void PanelListView::showMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    if (const Reminder *reminder = m_model->reminderAt(index.row()))
        m_actions->showMenu(*reminder, globalRect(index), globalPosition);
}

void PanelListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool onReminder = current.isValid() && m_model->reminderAt(current.row());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a bare Enter opens the detail; with modifiers the base class handles the key.
        if (onReminder && event->modifiers() == Qt::NoModifier) {
            toggleDetail(current);
            return;
        }
        break;
    case Qt::Key_Space:
        if (onReminder && event->modifiers() == Qt::NoModifier) {
            complete(current);
            return;
        }
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // The Menu key works with any modifiers, F10 only with Shift alone; the menu opens at the
        // row's center.
        if (onReminder
            && (event->key() == Qt::Key_Menu || event->modifiers() == Qt::ShiftModifier)) {
            showMenu(current, viewport()->mapToGlobal(visualRect(current).center()));
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void PanelListView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press is remembered, as a persistent index so that it stays valid while the
    // model changes.
    m_pressed = event->button() == Qt::LeftButton
        ? QPersistentModelIndex(indexAt(event->position().toPoint()))
        : QPersistentModelIndex();
    QListView::mousePressEvent(event);
}

void PanelListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // A click needs its press and release on the same row; a drag to another row does nothing.
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    m_pressed = QPersistentModelIndex();
    // The base release runs first, then the activation, with the pressed row already cleared.
    QListView::mouseReleaseEvent(event);
    if (click)
        activate(index, position);
}

void PanelListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool clickable = index.isValid() && m_model->reminderAt(index.row());
    // The pointing hand appears only over rows that react to a click.
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

bool PanelListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        pointerAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        pointerAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        // Leaving the list forgets the pointer and ends any hover hold.
        m_pointer.reset();
        releaseHover();
        break;
    default:
        break;
    }
    // Every event still reaches the base class; this only observes the pointer.
    return QListView::viewportEvent(event);
}

void PanelListView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint position = event->globalPos();
    // From the mouse, the row under the pointer; from the keyboard, the current row, with the menu
    // at its center.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(viewport()->mapFromGlobal(position));
    } else {
        // Some platforms also send this for the menu key, which opened the menu already.
        if (m_actions->menu() && m_actions->menu()->isVisible()) {
            event->accept();
            return;
        }
        index = currentIndex();
        position = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (!index.isValid() || !m_model->reminderAt(index.row())) {
        // Ignored so the parent may handle a context menu over non-reminder rows or empty space.
        event->ignore();
        return;
    }
    // A right-click also moves the current row there; from the keyboard it is already current.
    if (event->reason() == QContextMenuEvent::Mouse)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    showMenu(index, position);
    event->accept();
}

} // namespace tokala

/*
 * A floating frame that offers to undo the store's latest completion or deletion. offer stores the
 * kind and reminder, arms the Escape shortcut and the timeout, and shows the toast; dismiss undoes
 * all of that. undo takes the stored offer, dismisses, then hands it to the store, left running
 * detached. The toast keeps its place above `below` through an event filter on that widget and
 * again whenever it is shown.
 */
#include "panel/UndoToast.h"

#include "account/AuthStore.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelWidgets.h"
#include "ui/Brand.h"
#include "ui/FlatButton.h"
#include "util/Detached.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

namespace tokala {
namespace {

constexpr int sideMargin = 12;
constexpr int gapAbove = 8; // between the toast and the widget it floats over

// A dark, slightly translucent fill behind white text.
const QColor toastBackground(0x2c, 0x2c, 0x2e, 0xf0);
constexpr qreal toastRadius = 10;

QString textOf(ReminderStore::UndoKind kind)
{
    return kind == ReminderStore::UndoKind::complete ? QStringLiteral("已完成")
                                                     : QStringLiteral("已删除");
}

} // namespace

UndoToast::UndoToast(PanelEnvironment &environment, QWidget *below, QWidget *parent)
    : QFrame(parent)
    , m_environment(environment)
    , m_below(below)
{
    setObjectName(QStringLiteral("undo"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(6);
    m_text = PanelWidgets::textLabel({}, Style::TextSize::callout, Qt::white, this);
    m_text->setObjectName(QStringLiteral("undo.text"));
    row->addWidget(m_text);
    row->addWidget(
        PanelWidgets::textLabel(QStringLiteral("·"), Style::TextSize::callout, Qt::white, this));
    auto *undo = new FlatButton({.text = Brand::light,
                                    .focusRing = Brand::light,
                                    .padding = QMargins(6, 2, 6, 3),
                                    .radius = 5},
        this);
    undo->setText(QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("undo.button"));
    undo->setAccessibleName(undo->text());
    QFont bold = Style::font(Style::TextSize::callout);
    bold.setWeight(QFont::DemiBold);
    undo->setFont(bold);
    m_undo = undo;
    m_undo->setCursor(Qt::PointingHandCursor);
    m_undo->setFocusPolicy(Qt::StrongFocus);
    connect(m_undo, &QAbstractButton::clicked, this, &UndoToast::undo);
    row->addWidget(m_undo);
    row->addStretch();

    // Attached to the parent with WidgetWithChildrenShortcut so Escape works wherever focus is in
    // the panel; it stays disabled while nothing is offered so it does not take Escape from other
    // uses.
    m_escape = new QShortcut(
        QKeySequence::Cancel, parent, this, &UndoToast::dismiss, Qt::WidgetWithChildrenShortcut);
    m_escape->setEnabled(false);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &Timer::timeout, this, &UndoToast::dismiss);

    connect(&environment.store(), &ReminderStore::undoable, this, &UndoToast::offer);
    // What was offered belongs to the login it was done in.
    connect(&environment.auth(), &AuthStore::stateChanged, this, &UndoToast::dismiss);
    // Lets eventFilter follow `below` as it moves or resizes.
    m_below->installEventFilter(this);
    hide();
}

UndoToast::~UndoToast() = default;

void UndoToast::offer(ReminderStore::UndoKind kind, const Reminder &reminder)
{
    // Replaces any earlier offer; starting the running timer again restarts the full five seconds.
    m_offer = Offer {kind, reminder};
    m_text->setText(textOf(kind));
    m_text->setAccessibleName(m_text->text());
    m_escape->setEnabled(true);
    m_timeout.start(shownFor);
    show();
    // Raised so it is drawn over the sibling widgets it floats above.
    raise();
}

void UndoToast::dismiss()
{
    m_timeout.stop();
    m_escape->setEnabled(false);
    m_offer.reset();
    hide();
}

void UndoToast::undo()
{
    // A click after the offer was dismissed does nothing.
    if (!m_offer)
        return;
    // Moved out before dismiss, which resets `m_offer`.
    const Offer taken = *std::move(m_offer);
    dismiss();
    startDetached(m_environment.store().undo(taken.kind, taken.reminder, m_environment.auth()));
}

bool UndoToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_below && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    // Only watches; the event still goes on to `below`.
    return QFrame::eventFilter(watched, event);
}

void UndoToast::showEvent(QShowEvent *event)
{
    place();
    QFrame::showEvent(event);
}

void UndoToast::place()
{
    // The parent must exist; a 360 px wide parent gives a 336 px wide toast.
    const int width = parentWidget()->width() - 2 * sideMargin;
    const int height = sizeHint().height();
    // The bottom edge sits 8 px above `below`'s top: with `below` at y 500 and a 36 px height, the
    // toast starts at y 456. `below`'s y is in its own parent's coordinates, so this lines up when
    // it shares the toast's parent.
    setGeometry(sideMargin, m_below->y() - gapAbove - height, width, height);
}

void UndoToast::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toastBackground);
    // The whole frame is one rounded shape, so the corners outside it stay see-through.
    painter.drawRoundedRect(QRectF(rect()), toastRadius, toastRadius);
}

} // namespace tokala

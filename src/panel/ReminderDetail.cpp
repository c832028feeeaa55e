/*
 * Shows one reminder's detail in a frameless popup beside its row, and works out where that popup
 * goes on screen. PopupPlacement::place is pure geometry: it chooses bounds from the owning window
 * and the screen, centres the popup under the anchor, flips it above when there is too little room
 * below, and clamps it into the bounds. ReminderDetail builds a header, a title (a label or a
 * scrolling view, by length), the due day, time and channels, and a stack of two action pages.
 * Delete first switches to the confirmation page; confirming disables both buttons and closes the
 * popup when the store's removal completes. Closing deletes the popup, and every hide emits
 * dismissed.
 */
#include "panel/ReminderDetail.h"

#include "panel/DayText.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelLabels.h"
#include "panel/PanelRows.h"
#include "panel/PanelWidgets.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"
#include "ui/Symbols.h"
#include "util/Detached.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tokala {
namespace {

// The popup's fixed width; its height follows its content.
constexpr int popupWidth = 264;
// Pixels between the anchor's edge and the popup.
constexpr int anchorGap = 4;
// A title longer than this goes into a scrolling text view instead of a label.
constexpr qsizetype labelLength = 100;
// Height of the long-title view, in lines of the headline font.
constexpr int longTitleLines = 6;

// parent must not be null, because its device pixel ratio sets the scale of the icon pixmap.
QPushButton *actionButton(
    const QString &text, QStringView symbol, const QColor &colour, bool prominent, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Style::font(Style::TextSize::callout));
    if (!symbol.isEmpty()) {
        // A prominent button sits on solid colour, so its icon is white; otherwise the icon uses
        // the colour itself.
        const QColor iconColour = prominent ? QColor(Qt::white) : colour;
        button->setIcon(
            QIcon(Symbols::pixmap(symbol, 13, iconColour, parent->devicePixelRatioF())));
        button->setIconSize(QSize(13, 13));
    }
    if (prominent) {
        // Prominent buttons get a solid fill with white text, and the fill fades to 45% alpha when
        // disabled. That colour is written as #AARRGGBB because plain name() drops the alpha.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                           " border-radius: 7px; padding: 5px 12px; }"
                           "QPushButton:disabled { background: %2; }")
                .arg(colour.name(), PanelWidgets::faded(colour, 0.45).name(QColor::HexArgb)));
    } else {
        // Plain buttons get an 8% tint of the colour behind coloured text, a 16% tint on hover,
        // and tertiary text when disabled.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           " border-radius: 7px; padding: 5px 12px; }"
                           "QPushButton:hover { background: %3; }"
                           "QPushButton:disabled { color: %4; }")
                .arg(PanelWidgets::faded(colour, 0.08).name(QColor::HexArgb), colour.name(),
                    PanelWidgets::faded(colour, 0.16).name(QColor::HexArgb),
                    Style::tertiaryText.name()));
    }
    return button;
}

// `position` moved so that `length` from it lies within `extent` from `start`, or at `start` when
// it cannot.
int clampedInto(int position, int length, int start, int extent)
{
    // Example: position 300, length 100, start 0, extent 350 gives min(300, 250) = 250, then
    // max(0, 250) = 250. When length is larger than extent, start + extent − length falls below
    // start and the max returns start.
    return qMax(start, qMin(position, start + extent - length));
}

bool fits(QSize size, const QRect &area)
{
    // An invalid area, such as an empty QRect, never fits, so callers fall back to wider bounds.
    return area.isValid() && size.width() <= area.width() && size.height() <= area.height();
}

} // namespace

QPoint PopupPlacement::place(
    QSize size, const QRect &anchor, const QRect &window, const QRect &screen)
{
    const bool screenKnown = screen.isValid();
    // Prefers the part of the window on the screen. If the popup is too big for that, it uses the
    // whole screen, or the whole window when no screen is known.
    QRect bounds = screenKnown ? window.intersected(screen) : window;
    if (!fits(size, bounds))
        bounds = screenKnown ? screen : window;

    // Centred under the anchor: an anchor at left 100, width 40, with a popup 264 wide gives 100 +
    // (40 − 264) / 2 = −12, which the clamp below pulls back into bounds.
    const int x = anchor.left() + (anchor.width() - size.width()) / 2;
    // top + height is one row past the anchor's bottom, so the gap starts right under it.
    const int below = anchor.top() + anchor.height() + anchorGap;
    const int above = anchor.top() - anchorGap - size.height();
    // With neither a window nor a screen there is nothing to clamp to, so the unclamped spot below
    // is returned.
    if (!bounds.isValid())
        return {x, below};
    const int roomBelow = bounds.top() + bounds.height() - below;
    const int roomAbove = anchor.top() - anchorGap - bounds.top();
    // Goes above only when below is too short and above either fits or has more room. Example:
    // bounds 0 to 800, anchor top 700 and height 20, popup 200 high gives below = 724, roomBelow
    // 76 and roomAbove 696, so the popup is placed at 496.
    const bool goesAbove
        = roomBelow < size.height() && (roomAbove >= size.height() || roomAbove > roomBelow);
    // Clamping still applies after a side is chosen, so a popup taller than both rooms is pulled
    // inside the bounds, or to their top if it is taller than the bounds.
    return {clampedInto(x, size.width(), bounds.left(), bounds.width()),
        clampedInto(goesAbove ? above : below, size.height(), bounds.top(), bounds.height())};
}

ReminderDetail::ReminderDetail(Reminder item, PanelEnvironment &environment, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_item(std::move(item))
    , m_environment(environment)
{
    setObjectName(QStringLiteral("detail"));
    // Closing, whether by an action or by a click outside the popup, deletes the widget.
    setAttribute(Qt::WA_DeleteOnClose);
    // A click outside closes the popup and goes no further: clicking its row again closes it
    // instead of opening it anew.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(popupWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(
        PanelWidgets::symbolLabel(PanelLabels::typeSymbol(m_item.type), 14, Brand::primary, this));
    QLabel *typeLabel = PanelWidgets::textLabel(
        PanelLabels::typeLabel(m_item.type), Style::TextSize::caption, Brand::primary, this);
    typeLabel->setObjectName(QStringLiteral("detail.type"));
    header->addWidget(typeLabel);
    header->addStretch();
    column->addLayout(header);

    column->addWidget(buildTitle());

    column->addWidget(PanelWidgets::hairline(this));
    column->addWidget(buildFields());
    column->addWidget(PanelWidgets::hairline(this));

    m_actions = new QStackedWidget(this);
    m_normalActions = buildActions();
    m_confirmActions = buildConfirmation();
    m_actions->addWidget(m_normalActions);
    m_actions->addWidget(m_confirmActions);
    column->addWidget(m_actions);
    // Shows the normal actions page and sizes the popup to it before it is first shown.
    setConfirming(false);
}

ReminderDetail::~ReminderDetail() = default;

QWidget *ReminderDetail::buildTitle()
{
    // Example: a title of 100 characters still gets a label; one of 101 gets the text view.
    if (m_item.title.size() <= labelLength) {
        QLabel *title = PanelWidgets::textLabel(
            m_item.title, Style::TextSize::headline, Style::primaryText, this);
        title->setObjectName(QStringLiteral("detail.title"));
        title->setWordWrap(true);
        return title;
    }
    // A label would lay the whole title out at once, and again for every size it is asked
    // about; a title of a megabyte would hold the program for seconds. The text view lays out
    // only the paragraphs it shows.
    auto *title = new QPlainTextEdit(this);
    title->setObjectName(QStringLiteral("detail.title"));
    title->setReadOnly(true);
    title->setFrameShape(QFrame::NoFrame);
    title->setFont(Style::font(Style::TextSize::headline));
    PanelWidgets::setTextColour(title, Style::primaryText);
    title->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent, so the popup's card colour shows behind the text.
    title->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // A zero document margin lines the text up the same way as the label used for shorter titles.
    title->document()->setDocumentMargin(0);
    title->setPlainText(PanelRows::paragraphs(m_item.title).join(u'\n'));
    // Fixed at six lines of the headline font; longer titles scroll vertically, never
    // horizontally.
    title->setFixedHeight(QFontMetrics(title->font()).lineSpacing() * longTitleLines);
    title->setAccessibleName(PanelRows::oneLine(m_item.title));
    return title;
}

QWidget *ReminderDetail::buildFields()
{
    auto *fields = new QWidget(this);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *next = new QHBoxLayout;
    next->setSpacing(8);
    next->addWidget(PanelWidgets::textLabel(
        QStringLiteral("下次"), Style::TextSize::caption, Style::secondaryText, fields));
    // Without a due day, a dash stands in for the date.
    const std::optional<DayKey> due = m_item.dueDay();
    QLabel *day = PanelWidgets::textLabel(due ? due->text() : QStringLiteral("—"),
        Style::TextSize::callout, Style::primaryText, fields);
    day->setObjectName(QStringLiteral("detail.day"));
    // The day and the time share a fixed-pitch 12-pixel font, so their digits line up.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(12);
    day->setFont(digits);
    next->addWidget(day);
    QLabel *weekday = PanelWidgets::textLabel(DayText::weekdayName(due.value_or(DayKey())),
        Style::TextSize::caption, Style::secondaryText, fields);
    weekday->setObjectName(QStringLiteral("detail.weekday"));
    next->addWidget(weekday);
    QLabel *time = PanelWidgets::textLabel(
        m_item.time, Style::TextSize::callout, Style::primaryText, fields);
    time->setObjectName(QStringLiteral("detail.time"));
    time->setFont(digits);
    next->addWidget(time);
    next->addStretch();
    column->addLayout(next);

    // Where it goes: read-only, changed in the form.
    QStringList channels;
    // Each notification channel is shown by its label, and the labels are joined with the Chinese
    // enumeration comma. With no channels, the line is left out.
    for (const QString &channel : m_item.notification)
        channels.append(PanelLabels::channelLabel(channel));
    if (!channels.isEmpty()) {
        QLabel *via = PanelWidgets::textLabel(
            channels.join(u'、'), Style::TextSize::caption, Style::tertiaryText, fields);
        via->setObjectName(QStringLiteral("detail.channels"));
        column->addWidget(via);
    }
    return fields;
}

QWidget *ReminderDetail::buildActions()
{
    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPushButton *edit
        = actionButton(QStringLiteral("编辑"), u"pencil", Brand::primary, false, actions);
    edit->setObjectName(QStringLiteral("detail.edit"));
    connect(edit, &QPushButton::clicked, this, &ReminderDetail::edit);
    QPushButton *remove
        = actionButton(QStringLiteral("删除这条提醒"), u"trash", Style::red, false, actions);
    remove->setObjectName(QStringLiteral("detail.delete"));
    // Delete removes nothing yet; it only switches to the confirmation page.
    connect(remove, &QPushButton::clicked, this, [this] { setConfirming(true); });
    row->addWidget(edit);
    row->addWidget(remove);
    row->addStretch();
    return actions;
}

QWidget *ReminderDetail::buildConfirmation()
{
    auto *confirmation = new QWidget(this);
    auto *column = new QVBoxLayout(confirmation);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel *warning = PanelWidgets::textLabel(
        QStringLiteral("删除后无法恢复"), Style::TextSize::caption, Style::red, confirmation);
    warning->setObjectName(QStringLiteral("detail.confirmText"));
    column->addWidget(warning);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Kept as members so confirmDelete can disable them while the removal runs.
    m_cancelButton
        = actionButton(QStringLiteral("取消"), {}, Style::secondaryText, false, confirmation);
    m_cancelButton->setObjectName(QStringLiteral("detail.cancelDelete"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { setConfirming(false); });
    m_confirmButton
        = actionButton(QStringLiteral("确认删除"), u"trash", Style::red, true, confirmation);
    m_confirmButton->setObjectName(QStringLiteral("detail.confirmDelete"));
    connect(m_confirmButton, &QPushButton::clicked, this, &ReminderDetail::confirmDelete);
    row->addWidget(m_cancelButton);
    row->addWidget(m_confirmButton);
    row->addStretch();
    column->addLayout(row);
    return confirmation;
}

void ReminderDetail::showNear(const QRect &anchor)
{
    // Sized first, so the placement uses the popup's real height.
    adjustSize();
    // The bounds are the top-level window of the popup's parent, or empty when there is no parent.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect window = owner ? owner->geometry() : QRect();
    // Uses the screen under the anchor's centre, else the primary screen. With neither, an empty
    // rectangle tells place that no screen is known.
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(PopupPlacement::place(
        size(), anchor, window, screen ? screen->availableGeometry() : QRect()));
    show();
}

void ReminderDetail::hideEvent(QHideEvent *event)
{
    // Emitted on every hide: after edit, after a completed delete, or after a click outside.
    QFrame::hideEvent(event);
    Q_EMIT dismissed();
}

void ReminderDetail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A square card fill with a one-pixel hairline border, inset half a pixel so the stroke falls
    // on whole pixels inside the popup.
    painter.fillRect(rect(), Brand::card);
    painter.setPen(QPen(Brand::hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ReminderDetail::edit()
{
    // Hands the reminder over first, then closes, which also deletes the popup.
    m_environment.editReminder(m_item);
    close();
}

void ReminderDetail::setConfirming(bool confirming)
{
    m_confirming = confirming;
    m_actions->setCurrentWidget(confirming ? m_confirmActions : m_normalActions);
    // The two pages differ in height, so the popup is resized on every switch.
    adjustSize();
}

void ReminderDetail::confirmDelete()
{
    // A second click while the removal is running is ignored.
    if (m_saving)
        return;
    m_saving = true;
    m_confirmButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    startDetached(
        m_environment.store().remove(m_item, m_environment.auth()), this, [this] { close(); });
}

} // namespace tokala

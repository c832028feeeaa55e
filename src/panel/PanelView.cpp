/*
 * Builds the panel and switches its body between a spinner, an error page and the reminder list as
 * the store reports. The constructor builds the signed-in content once, wraps it in an AccountGate
 * and ties the store's error, loading and item signals to showBodyState. Each non-spontaneous show
 * of that content, caught in eventFilter, brings the body up to date and queues reload. The layout
 * decides whether a CompactBody or a FullBody is built, and the mode, day and detail calls route
 * to whichever exists.
 */
#include "panel/PanelView.h"

#include "account/AccountGate.h"
#include "account/AuthStore.h"
#include "panel/CompactBody.h"
#include "panel/FullBody.h"
#include "panel/MissedAlertsSection.h"
#include "panel/PanelFooter.h"
#include "panel/PanelHeader.h"
#include "panel/PanelListView.h"
#include "panel/PanelWidgets.h"
#include "panel/QuickAddCard.h"
#include "panel/RowActions.h"
#include "panel/UndoToast.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "ui/Brand.h"
#include "ui/Controls.h"
#include "ui/Spinner.h"
#include "util/Detached.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

// Pixel sizes used by setFixedWidth and setFixedHeight in the constructor; the compact layout uses
// only its width.
constexpr int compactWidth = 340;
constexpr int fullWidth = 336;
constexpr int fullHeight = 596;

} // namespace

PanelView::PanelView(AuthStore &auth, ReminderStore &store, Layout layout, QWidget *parent)
    : QWidget(parent)
    , m_environment(auth, store)
    , m_layout(layout)
    , m_selectedDay(BJ::today(0))
{
    setObjectName(QStringLiteral("panel"));
    // The compact layout fixes only its width and lets its height follow the content; the full
    // layout is fixed in both.
    setFixedWidth(layout.compact ? compactWidth : fullWidth);
    if (!layout.compact)
        setFixedHeight(fullHeight);
    Controls::fillWithCanvas(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = buildContent();
    // Installed here so eventFilter sees every showing of the content, the first one included.
    m_content->installEventFilter(this);
    m_gate = new AccountGate(auth, m_content, this);
    column->addWidget(m_gate);

    connect(&store, &ReminderStore::errorTextChanged, this, &PanelView::showBodyState);
    connect(&store, &ReminderStore::loadingChanged, this, &PanelView::showBodyState);
    connect(&store, &ReminderStore::itemsChanged, this, &PanelView::showBodyState);
    // Does nothing while the content is still hidden; the show event catches up.
    showBodyState();
}

PanelView::~PanelView() = default;

void PanelView::setWindowOpener(WindowOpener opener)
{
    m_environment.setWindowOpener(std::move(opener));
}

PanelView::Mode PanelView::mode() const
{
    // The compact layout has no tabs, so it reports calendar, and setMode does nothing there.
    return m_fullBody ? m_fullBody->mode() : Mode::calendar;
}

void PanelView::setMode(Mode mode)
{
    if (m_fullBody)
        m_fullBody->setMode(mode);
}

DayKey PanelView::selectedDay() const
{
    // Without a full body, this is the day fixed at construction.
    return m_fullBody ? m_fullBody->selectedDay() : m_selectedDay;
}

bool PanelView::openDetail(const QString &reminderId)
{
    PanelListView *list = m_fullBody ? m_fullBody->list()
        : m_compactBody              ? m_compactBody->list()
                                     : nullptr;
    // Both a list and the reminder must exist; otherwise nothing opens and false is returned.
    const Reminder *reminder = m_environment.store().item(reminderId);
    if (!list || !reminder)
        return false;
    // Beside the top of the list, where a row's detail would open.
    const QRect anchor(list->mapToGlobal(QPoint(0, 0)), QSize(list->width(), 1));
    // Toggled only when another reminder, or none, is open, so asking again for the open one
    // leaves its detail open instead of closing it.
    if (list->actions()->openReminder() != reminderId)
        list->actions()->toggleDetail(*reminder, anchor);
    return true;
}

QWidget *PanelView::initialFocus() const
{
    // While the first refresh runs the field waits behind the spinner; given the keyboard now, it
    // has it when it shows. After a failure "重试" is what the keyboard should reach.
    if (!m_compactBody || m_gate->currentWidget() != m_content
        || m_body->currentWidget() == m_errorPage)
        return nullptr;
    return m_compactBody->quickAdd()->field();
}

QWidget *PanelView::buildContent()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("panel.content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_header
        = new PanelHeader(m_layout.compact, m_environment.store(), BeijingClock::shared(), content);
    if (QAbstractButton *level = m_header->levelBadge()) {
        // The badge may be absent, and then nothing here toggles the growth popup.
        connect(level, &QAbstractButton::clicked, this, [this] { m_showGrowth = !m_showGrowth; });
    }
    column->addWidget(m_header);
    // The missed-alerts section is added only when programList returns a list.
    if (MissedAlerts *missed = MissedAlertsSection::programList())
        column->addWidget(new MissedAlertsSection(m_environment, *missed, content));

    m_body = new QStackedWidget(content);
    m_body->setObjectName(QStringLiteral("panel.body"));
    // The error page is built at the first failure.
    m_loadingPage = buildLoadingPage();
    m_body->addWidget(m_loadingPage);
    if (m_layout.compact) {
        m_compactBody = new CompactBody(m_environment, m_body);
        m_body->addWidget(m_compactBody);
    } else {
        m_fullBody = new FullBody(m_environment, m_selectedDay, m_body);
        m_body->addWidget(m_fullBody);
    }
    // Stretch 1 lets the full layout's body take the height left within its fixed size; the
    // compact body keeps its own hint.
    column->addWidget(m_body, m_layout.compact ? 0 : 1);

    column->addWidget(PanelWidgets::hairline(content));
    m_footer = new PanelFooter(m_environment, BeijingClock::shared(), content);
    // The main window is offered only inside the tray popup, and the footer's click is forwarded
    // as this panel's openMainWindowClicked signal.
    m_footer->setOffersMainWindow(m_layout.inPopover);
    connect(m_footer, &PanelFooter::openMainWindowClicked, this, &PanelView::openMainWindowClicked);
    connect(m_footer, &PanelFooter::miniProgramClicked, this, [this] { m_showMPQR = !m_showMPQR; });
    // The footer toggles its own settings card; showSettings reads that state back through
    // settingsCard.
    connect(m_footer, &PanelFooter::settingsClicked, m_footer, &PanelFooter::toggleSettingsCard);
    column->addWidget(m_footer);
    // Floats over the bottom of the body, outside the layout.
    new UndoToast(m_environment, m_footer, content);
    return content;
}

QWidget *PanelView::buildErrorPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("error"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(36, 24, 36, 24);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(
        PanelWidgets::symbolLabel(u"exclamationmark.triangle", 36, Style::orange, page), 0,
        Qt::AlignHCenter);
    QLabel *title = PanelWidgets::textLabel(
        QStringLiteral("加载失败"), Style::TextSize::headline, Style::primaryText, page);
    title->setObjectName(QStringLiteral("error.title"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    // Kept in m_errorText so showBodyState can change the reason on each failure without
    // rebuilding the page.
    m_errorText = PanelWidgets::textLabel({}, Style::TextSize::callout, Style::secondaryText, page);
    m_errorText->setObjectName(QStringLiteral("error.text"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorText);
    auto *retry = new QPushButton(QStringLiteral("重试"), page);
    retry->setObjectName(QStringLiteral("error.retry"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                        " border-radius: 7px; padding: 5px 18px; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(Brand::primary.name(), Brand::light.name()));
    // Retry goes through reload, the same path a showing of the content takes.
    connect(retry, &QPushButton::clicked, this, &PanelView::reload);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget *PanelView::buildLoadingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("loading"));
    page->setMinimumHeight(120);
    auto *column = new QVBoxLayout(page);
    column->addWidget(new Spinner(page), 0, Qt::AlignCenter);
    return page;
}

bool PanelView::eventFilter(QObject *watched, QEvent *event)
{
    // The signed-in content appearing: the first time, after signing in again, and every time
    // the popup or window opens. Restoring a minimised window is spontaneous and does not count.
    // The refresh starts once the showing is over: it puts up the spinner at once, and whoever
    // shows the panel first hands the quick add the keyboard.
    if (watched == m_content && event->type() == QEvent::Show && !event->spontaneous()) {
        // Brings the body up to date at once, because showBodyState ignored the store signals that
        // arrived while the content was hidden.
        showBodyState();
        QMetaObject::invokeMethod(this, &PanelView::reload, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void PanelView::keyPressEvent(QKeyEvent *event)
{
    // Qt keeps Return for a dialog's default button; here no button is one, so Return would
    // otherwise do nothing on a focused button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked off so that Enter on the numeric keypad counts; any other
    // modifier leaves the key to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // isAncestorOf limits this to a button inside this panel; a disabled button, or focus
        // elsewhere, leaves the key to the base class.
        if (button && isAncestorOf(button) && button->isEnabled()) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PanelView::showBodyState()
{
    // Showing a page lays it out even inside a hidden window; a hidden panel catches up as it
    // shows (eventFilter).
    if (!m_content->isVisible())
        return;
    const ReminderStore &store = m_environment.store();
    // An error wins over loading: a failed refresh shows its page even while the store still holds
    // items.
    if (const std::optional<QString> &error = store.errorText()) {
        if (!m_errorPage) {
            // Built at the first failure and reused for every later one.
            m_errorPage = buildErrorPage();
            m_body->addWidget(m_errorPage);
        }
        m_errorText->setText(*error);
        m_body->setCurrentWidget(m_errorPage);
    } else if (store.loading() && store.items().isEmpty()) {
        m_body->setCurrentWidget(m_loadingPage);
    } else {
        m_body->setCurrentWidget(m_compactBody ? static_cast<QWidget *>(m_compactBody)
                                               : static_cast<QWidget *>(m_fullBody));
    }
}

bool PanelView::showSettings() const
{
    // True while the footer's settings card exists.
    return m_footer && m_footer->settingsCard() != nullptr;
}

void PanelView::reload()
{
    // The store's load for the current account is handed to startDetached; its outcome reaches the
    // body only through the store signals connected in the constructor.
    startDetached(m_environment.store().load(m_environment.auth(), true));
}

} // namespace tokala

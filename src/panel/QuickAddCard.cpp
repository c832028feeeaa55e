/*
 * Provides the panel's quick-add card: a one-line field with a submit button, a chip showing the
 * day and time words TimePhrase read from the text, an error line, a link to the new-reminder
 * window and a row to the scene store. Every text change re-reads the field for the chip. submit
 * clears the field, numbers the add and starts awaitAdd, which passes the store's answer to
 * finished only while the card still exists. finished compares attempt numbers so an older success
 * cannot clear a newer failure, and puts a failed title back into the field if the field is empty.
 */
#include "panel/QuickAddCard.h"

#include "panel/PanelEnvironment.h"
#include "panel/PanelWidgets.h"
#include "service/BJ.h"
#include "store/QuickAddDraft.h"
#include "store/ReminderStore.h"
#include "store/TimePhrase.h"
#include "ui/Brand.h"
#include "ui/FlatButton.h"
#include "ui/WindowId.h"
#include "util/Clock.h"
#include "util/Detached.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tokala {

QuickAddCard::QuickAddCard(PanelEnvironment &environment, QWidget *parent)
    : QFrame(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("quickAdd"));
    PanelWidgets::styleAsCard(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    auto *entry = new QHBoxLayout;
    entry->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("quickAdd.field"));
    m_field->setPlaceholderText(QStringLiteral("添加今天的提醒"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(Style::font(Style::TextSize::body));
    m_field->setClearButtonEnabled(false);
    PanelWidgets::clearBackground(m_field, QMargins(9, 4, 9, 4)); // inside the one-pixel border
    PanelWidgets::paintRounded(
        m_field, {.fill = Style::controlBackground, .focusBorder = Brand::light, .radius = 8});
    // Enter and the plus button both go through submit, so they behave the same.
    connect(m_field, &QLineEdit::returnPressed, this, &QuickAddCard::submit);
    entry->addWidget(m_field, 1);
    QAbstractButton *add
        = PanelWidgets::symbolButton(u"plus.circle.fill", 22, Brand::primary, this);
    add->setObjectName(QStringLiteral("quickAdd.submit"));
    add->setToolTip(QStringLiteral("添加"));
    add->setAccessibleName(add->toolTip());
    connect(add, &QAbstractButton::clicked, this, &QuickAddCard::submit);
    entry->addWidget(add);
    column->addLayout(entry);

    m_understood = PanelWidgets::textLabel({}, Style::TextSize::caption, Brand::primary, this);
    m_understood->setObjectName(QStringLiteral("quickAdd.understood"));
    m_understood->setContentsMargins(8, 1, 8, 1);
    PanelWidgets::paintRounded(
        m_understood, {.fill = PanelWidgets::faded(Brand::primary, 0.12), .radius = 8});
    m_understood->hide();
    column->addWidget(m_understood, 0, Qt::AlignLeft);
    // textChanged also fires for changes made by code (clear, prefill, a restored failed title),
    // so the chip always follows the field's current text. Reading against the current time makes
    // relative words resolve against now.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        showUnderstood(TimePhrase::read(text, Clock::currentDateTimeUtc()).understood);
    });

    m_error = PanelWidgets::textLabel({}, Style::TextSize::caption, Style::red, this);
    m_error->setObjectName(QStringLiteral("quickAdd.error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    // textEdited fires only for the user's own edits. Restoring a failed title with setText
    // therefore keeps its error visible, while typing clears it.
    connect(m_field, &QLineEdit::textEdited, this, [this] { showError({}); });

    auto *compose = new FlatButton({.text = Brand::primary,
                                       .padding = QMargins(2, 1, 2, 1),
                                       .alignment = Qt::AlignLeft,
                                       .underlineOnHover = true},
        this);
    compose->setText(QStringLiteral("选类型和时间"));
    compose->setAccessibleName(compose->text());
    compose->setObjectName(QStringLiteral("quickAdd.compose"));
    compose->setCursor(Qt::PointingHandCursor);
    compose->setFont(Style::font(Style::TextSize::caption));
    connect(compose, &QAbstractButton::clicked, this,
        [this] { m_environment.openWindow(WindowId::newReminder); });
    column->addWidget(compose, 0, Qt::AlignLeft);

    column->addWidget(PanelWidgets::hairline(this));

    auto *store = new FlatButton({.text = Style::primaryText,
                                     .hoverText = Brand::primary,
                                     .padding = QMargins(2, 3, 3, 4),
                                     .alignment = Qt::AlignLeft},
        this);
    store->setText(QStringLiteral("Duka Store：挑个场景，填两项就能用"));
    store->setAccessibleName(store->text());
    store->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    store->setObjectName(QStringLiteral("quickAdd.dukaStore"));
    store->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // the whole row answers
    store->setCursor(Qt::PointingHandCursor);
    store->setFont(Style::font(Style::TextSize::callout));
    PanelWidgets::setSymbol(store, u"slider.horizontal.3", 14, Brand::primary);
    connect(store, &QAbstractButton::clicked, this,
        [this] { m_environment.openWindow(WindowId::dukaStore); });
    column->addWidget(store);
}

QString QuickAddCard::draft() const
{
    return m_field->text();
}

void QuickAddCard::prefill(const QString &text)
{
    // Empty text is ignored, so a caller with nothing to prefill keeps the user's draft.
    if (text.isEmpty())
        return;
    m_field->setText(text);
    // The prefilled text replaces the draft the old error was about, so that error is cleared.
    showError({});
}

void QuickAddCard::submit()
{
    const QString text = m_field->text();
    // Text of only whitespace counts as empty: nothing is numbered or sent.
    if (text.trimmed().isEmpty())
        return;
    // Cleared before the add starts, so the user can type the next one while the store works;
    // finished puts the text back if the add fails.
    m_field->clear();
    // Read again: the day may have turned since the chip was drawn.
    const TimePhrase::Reading reading = TimePhrase::read(text, Clock::currentDateTimeUtc());
    ReminderStore &store = m_environment.store();
    // ++m_attempts gives each add a number from 1 upward, which finished compares with
    // m_failedAttempt. Passing this as a QPointer lets awaitAdd see whether the card was destroyed
    // before the store answered.
    startDetached(awaitAdd(this, ++m_attempts, text,
        store.add(QuickAddDraft::from(reading, BJ::today(0)), m_environment.auth())));
}

QString QuickAddCard::error() const
{
    return m_error->text();
}

QString QuickAddCard::understood() const
{
    return m_understood->text();
}

QCoro::Task<> QuickAddCard::awaitAdd(QPointer<QuickAddCard> card, quint64 attempt, QString title,
    QCoro::Task<std::optional<QString>> adding)
{
    // Static, and holding the card only as a QPointer, so the coroutine never calls into a
    // destroyed card.
    const std::optional<QString> failure = co_await std::move(adding);
    // If the card has been destroyed meanwhile, the result is dropped.
    if (card)
        card->finished(attempt, title, failure);
}

void QuickAddCard::finished(
    quint64 attempt, const QString &title, const std::optional<QString> &failure)
{
    // Example: adds 1 and 2 are in flight. Add 2 fails, so m_failedAttempt becomes 2. Then add 1
    // succeeds: 1 > 2 is false, so add 2's error stays. A later add 3 that succeeds clears it.
    if (!failure) {
        // Only an add submitted after the failed one answers for it.
        if (attempt > m_failedAttempt)
            showError({});
        return;
    }
    // Remembered so that only later successes clear this message.
    m_failedAttempt = attempt;
    // Whatever the user has typed since is newer than the text that failed.
    if (m_field->text().isEmpty())
        m_field->setText(title);
    showError(*failure);
}

void QuickAddCard::showUnderstood(const QString &text)
{
    m_understood->setText(text);
    // The chip's text is also its accessible name, so screen readers announce what was understood.
    m_understood->setAccessibleName(text);
    // Empty text hides the chip rather than leaving an empty pill.
    m_understood->setVisible(!text.isEmpty());
}

void QuickAddCard::showError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    // The reason becomes the field's accessible description, so assistive tools report it with the
    // field; an empty message clears it.
    m_field->setAccessibleDescription(message);
}

} // namespace tokala

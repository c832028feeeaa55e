/*
 * Builds the editing widget for one store-form field: create picks a private subclass by
 * SceneForm::kindOf, and each subclass lays out its controls in a margin-free row. Edits flow one
 * way, from the widgets into StoreSheetModel through its setters. refresh pulls the current value
 * back from a SceneForm and writes it into the widgets. refresh must not echo its own writes back
 * into the sheet, so subclasses compare before setting, block signals, or listen to signals that
 * only user actions emit. The field is copied into the base, while the sheet is held by reference
 * and must outlive the widget.
 */
#include "scenes/SceneFieldInput.h"

#include "compose/DateField.h"
#include "compose/FormTexts.h"
#include "compose/TimeField.h"
#include "scenes/SceneForm.h"
#include "scenes/StoreSheetModel.h"
#include "scenes/StoreTexts.h"
#include "service/BJ.h"
#include "ui/Controls.h"
#include "ui/Style.h"
#include "ui/Symbols.h"
#include "util/ShortText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace tokala {
namespace {

// Maximum lengths passed to shortened: one for labels and placeholders, the other for menu option
// labels.
constexpr qsizetype labelLength = 60;
constexpr qsizetype optionLength = 60;

// Times of day are shown on a day without clock changes in any common zone.
const QDate timeDay(2026, 1, 15);

// Time-only widgets take a full QDateTime, so every time is placed on the same fixed day; the
// handlers read back only the time part.
QDateTime onTimeDay(QTime time)
{
    return QDateTime(timeDay, time);
}

// Clamps rather than truncates. For example, a bound of 5,000,000,000 becomes 2,147,483,647
// instead of wrapping to an unrelated value.
int toInt(qint64 value)
{
    return int(std::clamp<qint64>(
        value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Zero margins keep the input aligned with the form's other rows. Passing `widget` to the
// constructor installs the layout on it.
QHBoxLayout *rowLayout(QWidget *widget)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

class TextInput final : public SceneFieldInput
{
public:
    TextInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
        , m_edit(new QLineEdit(this))
    {
        rowLayout(this)->addWidget(m_edit);
        m_edit->setAccessibleName(accessibleLabel());
        m_edit->setPlaceholderText(shortened(field.placeholder.value_or(QString()), labelLength));
        m_edit->setFont(Style::font(Style::TextSize::body));
        // textEdited fires only for typing by the user, not for setText in refresh, so a refresh
        // never writes the value back to the sheet.
        connect(m_edit, &QLineEdit::textEdited, this,
            [this](const QString &text) { this->sheet().setText(this->field(), text); });
    }

    void refresh(const SceneForm &form) override
    {
        const QString text = form.text(field());
        // Setting the same text again would reset the cursor while the user types, so the text is
        // replaced only when it differs.
        if (m_edit->text() != text)
            m_edit->setText(text);
    }

private:
    QLineEdit *m_edit;
};

class NumberInput final : public SceneFieldInput
{
public:
    NumberInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
        , m_box(new QSpinBox(this))
    {
        QHBoxLayout *layout = rowLayout(this);
        layout->addWidget(m_box);
        layout->addStretch();
        m_box->setAccessibleName(accessibleLabel());
        const SceneForm::Bounds bounds = SceneForm::boundsOf(field);
        // The field's bounds are 64-bit while QSpinBox takes int, so each bound is clamped into
        // int range.
        m_box->setRange(toInt(bounds.min), toInt(bounds.max));
        m_box->setSingleStep(1);
        m_box->setMinimumWidth(90);
        // Connected only after the range is set, so a change of the initial value forced by
        // setRange does not already write to the sheet.
        connect(m_box, &QSpinBox::valueChanged, this,
            [this](int value) { this->sheet().setNumber(this->field(), value); });
    }

    void refresh(const SceneForm &form) override
    {
        // valueChanged fires for setValue too. Blocking it keeps refresh from sending the value it
        // shows straight back to the sheet.
        const QSignalBlocker blocker(m_box);
        m_box->setValue(toInt(form.number(field())));
    }

private:
    QSpinBox *m_box;
};

class DateInput final : public SceneFieldInput
{
public:
    DateInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
        , m_date(new DateField(this))
    {
        QHBoxLayout *layout = rowLayout(this);
        layout->addWidget(m_date);
        layout->addStretch();
        m_date->setAccessibleName(accessibleLabel());
        connect(m_date, &DateField::dateTimeChanged, this, [this](const QDateTime &dateTime) {
            this->sheet().setDate(this->field(), dateTime.date());
        });
    }

    void refresh(const SceneForm &form) override
    {
        // Today's date from BJ::today() is the fallback, so a field without a date shows the
        // current day. The widget is reset only when the day differs.
        const QDate day = form.date(field(), BJ::today().date());
        if (m_date->dateTime().date() != day)
            m_date->setDateTime(QDateTime(day, QTime(0, 0)));
    }

private:
    DateField *m_date;
};

class TimeInput final : public SceneFieldInput
{
public:
    TimeInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
        , m_time(new TimeField(this))
    {
        QHBoxLayout *layout = rowLayout(this);
        layout->addWidget(m_time);
        layout->addStretch();
        m_time->setAccessibleName(accessibleLabel());
        connect(m_time, &TimeField::dateTimeChanged, this, [this](const QDateTime &dateTime) {
            this->sheet().setTime(this->field(), dateTime.time());
        });
    }

    void refresh(const SceneForm &form) override
    {
        // The time is placed on the fixed day by onTimeDay; the date part is never read back.
        m_time->setDateTime(onTimeDay(form.time(field())));
    }

private:
    TimeField *m_time;
};

// One row per time, each with its remove button, and "+ 加一次" below them.
class TimesInput final : public SceneFieldInput
{
public:
    // The time rows live in their own container, m_rows, so rebuild can replace them without
    // touching the add button below.
    TimesInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
        , m_rows(new QWidget(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *rows = new QVBoxLayout(m_rows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        layout->addWidget(m_rows);
        auto *add = new QToolButton(this);
        add->setObjectName(QStringLiteral("store.addTime"));
        add->setText(StoreTexts::addTime);
        add->setAccessibleName(StoreTexts::addTime);
        add->setAccessibleDescription(accessibleLabel());
        add->setCursor(Qt::PointingHandCursor);
        add->setAutoRaise(true);
        // Clicking only adds a time in the sheet. The new row is created by refresh once the form
        // reports more times than there are fields.
        connect(add, &QToolButton::clicked, this, [this] { this->sheet().addTime(this->field()); });
        layout->addWidget(add, 0, Qt::AlignLeft);
    }

    void refresh(const SceneForm &form) override
    {
        const QStringList times = form.times(field());
        // Rows are rebuilt only when the count changes; otherwise the existing fields are updated
        // in place. For example, going from 3 times to 2 discards all three rows and makes two new
        // ones.
        if (times.size() != m_fields.size())
            rebuild(times.size());
        for (qsizetype row = 0; row < times.size(); ++row) {
            // Times are kept as "HH:mm" text, and a string that does not parse gives an invalid
            // QTime.
            const QTime time = QTime::fromString(times.at(row), QStringLiteral("HH:mm"));
            m_fields.at(row)->setDateTime(onTimeDay(time));
        }
    }

private:
    // Drops every row and makes `count` fresh ones, so the indices captured by each row's handlers
    // match their positions again.
    void rebuild(qsizetype count)
    {
        // The clicked remove button may be one of these, so they go later.
        for (QWidget *row : m_rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Hidden at once so the old rows leave the screen now, while their deletion waits for
            // the event loop.
            row->hide();
            row->deleteLater();
        }
        // Cleared now so that refresh only writes to the new fields, never to those awaiting
        // deletion.
        m_fields.clear();
        for (qsizetype index = 0; index < count; ++index)
            m_rows->layout()->addWidget(makeRow(index));
    }

    QWidget *makeRow(qsizetype index)
    {
        auto *row = new QWidget(m_rows);
        QHBoxLayout *layout = rowLayout(row);
        auto *time = new TimeField(row);
        // Numbered from 1 for assistive technology; for example, the second row is the field's
        // label followed by 2.
        time->setAccessibleName(QStringLiteral("%1 %2").arg(accessibleLabel()).arg(index + 1));
        // The index is captured by value. It stays right because any change in the number of times
        // rebuilds every row.
        connect(time, &TimeField::dateTimeChanged, this, [this, index](const QDateTime &dateTime) {
            this->sheet().setTimeAt(this->field(), index, dateTime.time());
        });
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("store.removeTime"));
        remove->setToolTip(StoreTexts::removeTime);
        remove->setAccessibleName(StoreTexts::removeTime);
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(
            Symbols::pixmap(u"xmark.circle.fill", 14, Style::tertiaryText, devicePixelRatioF()));
        connect(remove, &QToolButton::clicked, this,
            [this, index] { this->sheet().removeTimeAt(this->field(), index); });
        layout->addWidget(time);
        layout->addWidget(remove);
        layout->addStretch();
        m_fields.append(time);
        return row;
    }

    QWidget *m_rows;
    QList<TimeField *> m_fields;
};

class SelectInput final : public SceneFieldInput
{
public:
    SelectInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
        , m_menu(new QComboBox(this))
    {
        QHBoxLayout *layout = rowLayout(this);
        layout->addWidget(m_menu);
        layout->addStretch();
        m_menu->setAccessibleName(accessibleLabel());
        // Items are added in the order of SceneForm::options, so a combo index is the option index
        // exchanged with selectOption and selectedOption.
        for (const StoreFieldOption &option : SceneForm::options(field))
            m_menu->addItem(shortened(option.label, optionLength));
        // activated fires only when the user picks an item, not for setCurrentIndex in refresh.
        connect(m_menu, &QComboBox::activated, this,
            [this](int index) { this->sheet().selectOption(this->field(), index); });
    }

    void refresh(const SceneForm &form) override
    {
        const QSignalBlocker blocker(m_menu);
        m_menu->setCurrentIndex(form.selectedOption(field()));
    }

private:
    QComboBox *m_menu;
};

// Seven chips, Sunday first.
class WeekdaysInput final : public SceneFieldInput
{
public:
    WeekdaysInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
    {
        QHBoxLayout *layout = rowLayout(this);
        // Weekday numbers run from 0 to 6 with 0 as Sunday. Each is both the index into m_chips
        // and the value looked up in form.weekdays.
        for (int weekday = 0; weekday < 7; ++weekday) {
            QToolButton *chip = Controls::toggleChip(FormTexts::weekdayLabel(weekday), this);
            chip->setAccessibleDescription(accessibleLabel());
            // A click only toggles the day in the sheet. refresh then sets each chip's checked
            // state from the form, whatever the click did to the chip.
            connect(chip, &QToolButton::clicked, this,
                [this, weekday] { this->sheet().toggleWeekday(this->field(), weekday); });
            layout->addWidget(chip);
            m_chips.append(chip);
        }
    }

    void refresh(const SceneForm &form) override
    {
        const QList<int> days = form.weekdays(field());
        // Days in the form's list outside 0–6 have no chip and are ignored.
        for (int weekday = 0; weekday < m_chips.size(); ++weekday)
            m_chips.at(weekday)->setChecked(days.contains(weekday));
    }

private:
    QList<QToolButton *> m_chips;
};

class UnsupportedInput final : public SceneFieldInput
{
public:
    UnsupportedInput(StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
        : SceneFieldInput(sheet, field, parent)
    {
        auto *note = new QLabel(StoreTexts::unsupportedKind, this);
        note->setObjectName(QStringLiteral("store.unsupported"));
        note->setWordWrap(true);
        note->setFont(Style::font(Style::TextSize::caption));
        note->setStyleSheet(QStringLiteral("color: %1;").arg(Style::orange.name()));
        note->setAccessibleName(StoreTexts::unsupportedKind);
        rowLayout(this)->addWidget(note);
    }

    // Nothing to update, since the note is static and shows no value.
    void refresh(const SceneForm &) override { }
};

} // namespace

SceneFieldInput::SceneFieldInput(StoreSheetModel &sheet, StoreField field, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_field(std::move(field))
{ }

SceneFieldInput::~SceneFieldInput() = default;

// Shortened to the same length as placeholders, so assistive technology reads a bounded label.
QString SceneFieldInput::accessibleLabel() const
{
    return shortened(m_field.label, labelLength);
}

// Returns a new widget that `parent` owns through Qt's parent–child ownership; with a null parent,
// the caller owns it.
SceneFieldInput *SceneFieldInput::create(
    StoreSheetModel &sheet, const StoreField &field, QWidget *parent)
{
    switch (SceneForm::kindOf(field)) {
    case SceneForm::Kind::text:
        return new TextInput(sheet, field, parent);
    case SceneForm::Kind::number:
        return new NumberInput(sheet, field, parent);
    case SceneForm::Kind::date:
        return new DateInput(sheet, field, parent);
    case SceneForm::Kind::time:
        return new TimeInput(sheet, field, parent);
    case SceneForm::Kind::times:
        return new TimesInput(sheet, field, parent);
    case SceneForm::Kind::select:
        return new SelectInput(sheet, field, parent);
    case SceneForm::Kind::weekdays:
        return new WeekdaysInput(sheet, field, parent);
    case SceneForm::Kind::unsupported:
        return new UnsupportedInput(sheet, field, parent);
    }
    // Reached only for a kind outside the enum, which then shows the unsupported note instead of
    // returning null.
    return new UnsupportedInput(sheet, field, parent);
}

} // namespace tokala

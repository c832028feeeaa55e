/*
 * Lays out an editor for one reminder: a header, a scrolling body of fields, and a footer with
 * status, Cancel and Save, all backed by a ReminderForm. Every widget sends the user's edits to
 * m_form. When the form emits changed, refresh pushes its whole state back into the widgets, shows
 * only the sections for the current reminder type, and updates the status and the Save button.
 * Showing and hiding the sheet call appeared and disappeared on the form. Return saves while Save
 * is enabled; Escape or Cancel closes the window that holds the sheet.
 */
#include "compose/NewReminderSheet.h"

#include "compose/DateField.h"
#include "compose/FlowChips.h"
#include "compose/FormTexts.h"
#include "compose/SegBar.h"
#include "compose/TimeField.h"
#include "service/BJ.h"
#include "store/ReminderStore.h"
#include "ui/Brand.h"
#include "ui/Controls.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tokala {
namespace {

// Left and right inset shared by header, body and footer, so their contents line up.
constexpr int margin = 16;
constexpr int rowSpacing = 12;
// Type buttons per row; buildTypePicker places type n at row n / 3, column n % 3.
constexpr int typeColumns = 3;
// Serves both the day chips and the weekday chips. The 31 days fill four full rows, with day 31 at
// row 4, column 2; the seven weekdays fill one row.
constexpr int dayColumns = 7;
// Twelve month chips make two rows of six.
constexpr int monthColumns = 6;
// Opacity of the date block's time field while the form reports that time as past.
constexpr qreal pastOpacity = 0.55;
// The footer status is capped at this many lines of its caption font.
constexpr int statusLines = 2;

// Returns a bare widget and hands its vertical layout back through `layout`. The layout has no
// margins, so each section lines up with the body's own margins.
QWidget *column(QWidget *parent, QVBoxLayout **layout)
{
    auto *widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(6);
    return widget;
}

// Lays the chips out row by row in list order, so a chip's index fixes its cell.
QWidget *chipGrid(const QList<QToolButton *> &chips, int columns, QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (qsizetype index = 0; index < chips.size(); ++index)
        layout->addWidget(chips[index], int(index / columns), int(index % columns));
    return grid;
}

// Touches the button only when its state differs, so refresh emits no toggled signal for a chip
// that already matches. A programmatic check never emits clicked, which is the signal wired to the
// form.
void setChecked(QAbstractButton *button, bool checked)
{
    if (button->isChecked() != checked)
        button->setChecked(checked);
}

} // namespace

// The form is built from the same stores. refresh runs last, after every widget it touches exists,
// to show the form's starting state.
NewReminderSheet::NewReminderSheet(ReminderStore &store, AuthStore &auth, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_form(store, auth)
{
    setObjectName(QStringLiteral("editor"));
    Controls::fillWithCanvas(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    // The body takes all the stretch, so header and footer keep their height and only the fields
    // scroll.
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildFooter());

    // Every change to the form redraws the whole sheet through refresh.
    connect(&m_form, &ReminderForm::changed, this, &NewReminderSheet::refresh);
    connect(&m_form, &ReminderForm::focusTitleRequested, this,
        [this] { m_title->setFocus(Qt::OtherFocusReason); });
    connect(&m_form, &ReminderForm::dismissRequested, this, &NewReminderSheet::dismiss);
    refresh();
}

NewReminderSheet::~NewReminderSheet() = default;

// Header, window title and, in refresh, the Save label all depend on whether the form edits an
// existing reminder.
QString NewReminderSheet::headerText() const
{
    return m_form.isEditing() ? QStringLiteral("编辑提醒") : QStringLiteral("新建提醒");
}

// ---- building ----------------------------------------------------------------------------------

QWidget *NewReminderSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(margin, 12, margin, 8);
    row->setSpacing(8);
    auto *bell = new QLabel(header);
    bell->setPixmap(Symbols::pixmap(u"bell.badge.fill", 16, Brand::primary, devicePixelRatioF()));
    row->addWidget(bell);
    m_header = new QLabel(header);
    m_header->setObjectName(QStringLiteral("editor.header"));
    m_header->setFont(Style::font(Style::TextSize::headline));
    row->addWidget(m_header);
    row->addStretch();
    return header;
}

QWidget *NewReminderSheet::buildBody()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editor.body"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The fields take the focus; the area scrolls to whichever has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Scrolls only vertically: the body is resized to the viewport's width and the horizontal bar
    // is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(margin, 4, margin, margin);
    layout->setSpacing(rowSpacing);
    // Built top to bottom: the order of creation is the Tab order.
    buildTitle(body);
    buildTypePicker(body);
    buildDateBlock(body);
    buildBirthday(body);
    buildAnnual(body);
    buildWeekly(body);
    buildHealth(body);
    buildTimeRow(body);
    buildAdvanceRow(body);
    buildChannelRow(body);
    buildMemberHint(body);
    layout->addStretch();
    scroll->setWidget(body);
    return scroll;
}

void NewReminderSheet::buildTitle(QWidget *body)
{
    m_title = new QLineEdit(body);
    m_title->setObjectName(QStringLiteral("editor.title"));
    m_title->setAccessibleName(QStringLiteral("标题"));
    m_title->setFont(Style::font(Style::TextSize::body));
    m_title->setClearButtonEnabled(true);
    // textEdited fires only for the user's typing, not for setText in refresh, so the title does
    // not echo back into the form.
    connect(m_title, &QLineEdit::textEdited, &m_form, &ReminderForm::setTitle);
    body->layout()->addWidget(m_title);
}

void NewReminderSheet::buildTypePicker(QWidget *body)
{
    auto *picker = new QWidget(body);
    auto *grid = new QGridLayout(picker);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    int index = 0;
    // Buttons are appended in the order of allReminderTypes; refresh relies on this to pair
    // m_typeButtons[i] with allReminderTypes[i].
    for (const ReminderType type : allReminderTypes) {
        auto *button = new QToolButton(picker);
        button->setObjectName(QStringLiteral("editor.type.") + rawValue(type));
        button->setText(label(type));
        button->setAccessibleName(label(type));
        button->setCheckable(true);
        // The checked state comes from m_form.type() in refresh, not from Qt's exclusivity.
        button->setAutoExclusive(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(
            QIcon(Symbols::pixmap(symbolName(type), 18, Brand::primary, devicePixelRatioF())));
        button->setIconSize(QSize(18, 18));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(
            QStringLiteral(
                "QToolButton { background: %1; color: %2; border: none; border-radius: 8px;"
                " padding: 6px; }"
                "QToolButton:checked { background: %3; color: %4; }"
                "QToolButton:focus { border: 1px solid %4; }")
                .arg(Style::controlBackground.name(), Style::primaryText.name(),
                    Brand::hairline.name(QColor::HexArgb), Brand::primary.name()));
        connect(button, &QToolButton::clicked, &m_form, [this, type] { m_form.setType(type); });
        // With three columns the fifth type, index 4, lands at row 1, column 1.
        grid->addWidget(button, index / typeColumns, index % typeColumns);
        m_typeButtons.append(button);
        ++index;
    }
    body->layout()->addWidget(picker);
}

void NewReminderSheet::buildDateBlock(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_dateBlock = column(body, &layout);
    m_dateCaption = Controls::caption(QString(), m_dateBlock);
    layout->addWidget(m_dateCaption);
    m_date = new DateField(m_dateBlock);
    m_date->setObjectName(QStringLiteral("editor.date"));
    m_date->setStore(&m_store);
    connect(m_date, &DateField::dateTimeChanged, &m_form, &ReminderForm::setDate);
    layout->addWidget(m_date);
    layout->addWidget(Controls::caption(QStringLiteral("提醒时刻"), m_dateBlock));
    m_dateTime = new TimeField(m_dateBlock);
    m_dateTime->setObjectName(QStringLiteral("editor.dateTime"));
    m_dateTime->setAccessibleName(QStringLiteral("提醒时刻"));
    // refreshSections fades this effect, casting graphicsEffect() back to this type.
    m_dateTime->setGraphicsEffect(new QGraphicsOpacityEffect(m_dateTime));
    // This field and m_time both feed setTime and both show m_form.time(), so the time carries
    // over between type sections.
    connect(m_dateTime, &TimeField::dateTimeChanged, &m_form, &ReminderForm::setTime);
    layout->addWidget(m_dateTime, 0, Qt::AlignLeft);
    body->layout()->addWidget(m_dateBlock);
}

void NewReminderSheet::buildBirthday(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_birthday = column(body, &layout);
    m_calendarKind = new SegBar(m_birthday);
    m_calendarKind->setObjectName(QStringLiteral("editor.calendarKind"));
    // Solar is false and lunar is true; the value goes straight into setLunar.
    m_calendarKind->setItems({{false, QStringLiteral("阳历")}, {true, QStringLiteral("阴历")}});
    connect(m_calendarKind, &SegBar::selectionChanged, &m_form,
        [this](const QVariant &value) { m_form.setLunar(value.toBool()); });
    layout->addWidget(m_calendarKind);
    m_birthdayCaption = Controls::caption(QString(), m_birthday);
    layout->addWidget(m_birthdayCaption);
    m_birthdayDate = new DateField(m_birthday);
    m_birthdayDate->setObjectName(QStringLiteral("editor.birthdayDate"));
    m_birthdayDate->setStore(&m_store);
    // Like m_date and m_startDate, this field writes setDate and shows m_form.date(), so the
    // sections share one date.
    connect(m_birthdayDate, &DateField::dateTimeChanged, &m_form, &ReminderForm::setDate);
    layout->addWidget(m_birthdayDate);
    m_birthYear = new QLineEdit(m_birthday);
    m_birthYear->setObjectName(QStringLiteral("editor.birthYear"));
    const QString prompt = QStringLiteral("起始年份（可留空，用于算第几年）");
    m_birthYear->setPlaceholderText(prompt);
    m_birthYear->setAccessibleName(prompt);
    // Accepts whole numbers up to 9999. An empty field parses as not ok and leaves the form's year
    // unchanged.
    m_birthYear->setValidator(new QIntValidator(0, 9999, m_birthYear));
    connect(m_birthYear, &QLineEdit::textEdited, &m_form, [this](const QString &text) {
        bool ok = false;
        const int year = text.toInt(&ok);
        if (ok)
            m_form.setBirthYear(year);
    });
    layout->addWidget(m_birthYear);
    body->layout()->addWidget(m_birthday);
}

void NewReminderSheet::buildAnnual(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_annual = column(body, &layout);
    layout->addWidget(Controls::caption(QStringLiteral("月份"), m_annual));
    // Chip i toggles month i + 1; refreshChips reads the chips back with the same offset.
    for (int month = 1; month <= 12; ++month) {
        QToolButton *button = Controls::toggleChip(QStringLiteral("%1月").arg(month), m_annual);
        connect(
            button, &QToolButton::clicked, &m_form, [this, month] { m_form.toggleMonth(month); });
        m_monthChips.append(button);
    }
    layout->addWidget(chipGrid(m_monthChips, monthColumns, m_annual));
    layout->addWidget(Controls::caption(QStringLiteral("日期"), m_annual));
    // Day chips run from 1 to 31 and toggle that day number in the form.
    for (int day = 1; day <= 31; ++day) {
        QToolButton *button = Controls::toggleChip(QString::number(day), m_annual);
        connect(button, &QToolButton::clicked, &m_form, [this, day] { m_form.toggleDay(day); });
        m_dayChips.append(button);
    }
    layout->addWidget(chipGrid(m_dayChips, dayColumns, m_annual));
    body->layout()->addWidget(m_annual);
}

void NewReminderSheet::buildWeekly(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_weekly = column(body, &layout);
    m_weeklyMode = new SegBar(m_weekly);
    m_weeklyMode->setObjectName(QStringLiteral("editor.weeklyMode"));
    QList<std::pair<QVariant, QString>> modes;
    // Each mode carries its value as a string, which is passed to setWeeklyMode on selection.
    for (const FormTexts::WeeklyMode &mode : FormTexts::weeklyModes)
        modes.append({mode.value.toString(), mode.label.toString()});
    m_weeklyMode->setItems(modes);
    connect(m_weeklyMode, &SegBar::selectionChanged, &m_form,
        [this](const QVariant &value) { m_form.setWeeklyMode(value.toString()); });
    layout->addWidget(m_weeklyMode);

    QVBoxLayout *weekdays = nullptr;
    // Weekday chips, shown only for the custom mode, toggle weekdays 0 to 6 by their index.
    m_weekdayBlock = column(m_weekly, &weekdays);
    weekdays->addWidget(Controls::caption(QStringLiteral("星期"), m_weekdayBlock));
    for (int weekday = 0; weekday < 7; ++weekday) {
        QToolButton *button
            = Controls::toggleChip(FormTexts::weekdayLabel(weekday), m_weekdayBlock);
        connect(button, &QToolButton::clicked, &m_form,
            [this, weekday] { m_form.toggleWeekday(weekday); });
        m_weekdayChips.append(button);
    }
    weekdays->addWidget(chipGrid(m_weekdayChips, dayColumns, m_weekdayBlock));
    layout->addWidget(m_weekdayBlock);

    QVBoxLayout *interval = nullptr;
    // Interval block, shown only for the interval mode: a day count and a start date.
    m_intervalBlock = column(m_weekly, &interval);
    auto *every = new QHBoxLayout;
    every->addWidget(Controls::caption(QStringLiteral("每隔"), m_intervalBlock));
    m_interval = new QSpinBox(m_intervalBlock);
    m_interval->setObjectName(QStringLiteral("editor.interval"));
    m_interval->setAccessibleName(QStringLiteral("每隔"));
    // Ranges from 1 to 365 days. The refresh after each change writes the value back under a
    // signal blocker.
    m_interval->setRange(1, 365);
    m_interval->setSuffix(QStringLiteral(" 天"));
    // The keyboard lands in the spin box's own text field, which needs the name too.
    if (auto *text = m_interval->findChild<QLineEdit *>())
        text->setAccessibleName(QStringLiteral("每隔"));
    connect(m_interval, &QSpinBox::valueChanged, &m_form, &ReminderForm::setIntervalDays);
    every->addWidget(m_interval);
    every->addStretch();
    interval->addLayout(every);
    interval->addWidget(Controls::caption(QStringLiteral("从哪天开始"), m_intervalBlock));
    m_startDate = new DateField(m_intervalBlock);
    m_startDate->setObjectName(QStringLiteral("editor.startDate"));
    m_startDate->setAccessibleName(QStringLiteral("从哪天开始"));
    m_startDate->setStore(&m_store);
    connect(m_startDate, &DateField::dateTimeChanged, &m_form, &ReminderForm::setDate);
    interval->addWidget(m_startDate);
    layout->addWidget(m_intervalBlock);
    body->layout()->addWidget(m_weekly);
}

void NewReminderSheet::buildHealth(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_health = column(body, &layout);
    layout->addWidget(Controls::caption(QStringLiteral("每天这些时刻提醒"), m_health));
    // The listed times come from m_form.healthTimes(); a chip's delete request goes straight to
    // removeHealthTime.
    m_healthTimes = new FlowChips(m_health);
    m_healthTimes->setObjectName(QStringLiteral("editor.healthTimes"));
    connect(m_healthTimes, &FlowChips::deleteRequested, &m_form, &ReminderForm::removeHealthTime);
    layout->addWidget(m_healthTimes);
    auto *adding = new QHBoxLayout;
    m_newHealthTime = new TimeField(m_health);
    m_newHealthTime->setObjectName(QStringLiteral("editor.newHealthTime"));
    m_newHealthTime->setAccessibleName(QStringLiteral("要添加的时刻"));
    // The picker only stages a time in the form; the Add button then calls addHealthTime.
    connect(m_newHealthTime, &TimeField::dateTimeChanged, &m_form, &ReminderForm::setNewHealthTime);
    adding->addWidget(m_newHealthTime);
    auto *add = new QPushButton(QStringLiteral("添加"), m_health);
    add->setObjectName(QStringLiteral("editor.addHealthTime"));
    add->setAccessibleName(QStringLiteral("添加"));
    add->setIcon(QIcon(Symbols::pixmap(u"plus", 12, Brand::primary, devicePixelRatioF())));
    connect(add, &QPushButton::clicked, &m_form, &ReminderForm::addHealthTime);
    adding->addWidget(add);
    adding->addStretch();
    layout->addLayout(adding);
    body->layout()->addWidget(m_health);
}

void NewReminderSheet::buildTimeRow(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_timeRow = column(body, &layout);
    // Shown for birthday, annual and weekly reminders; to-dos and countdowns use m_dateTime in the
    // date block instead.
    layout->addWidget(Controls::caption(QStringLiteral("提醒时刻"), m_timeRow));
    m_time = new TimeField(m_timeRow);
    m_time->setObjectName(QStringLiteral("editor.time"));
    m_time->setAccessibleName(QStringLiteral("提醒时刻"));
    connect(m_time, &TimeField::dateTimeChanged, &m_form, &ReminderForm::setTime);
    layout->addWidget(m_time, 0, Qt::AlignLeft);
    body->layout()->addWidget(m_timeRow);
}

void NewReminderSheet::buildAdvanceRow(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    m_advanceRow = column(body, &layout);
    layout->addWidget(Controls::caption(QStringLiteral("提前提醒"), m_advanceRow));
    m_advance = new QComboBox(m_advanceRow);
    m_advance->setObjectName(QStringLiteral("editor.advance"));
    m_advance->setAccessibleName(QStringLiteral("提前提醒"));
    for (const int days : FormTexts::advanceOptions)
        m_advance->addItem(FormTexts::advanceLabel(days), days);
    // activated fires only on the user's choice, not on setCurrentIndex in refresh. The item data
    // carries the day count.
    connect(m_advance, &QComboBox::activated, &m_form,
        [this](int index) { m_form.setAdvanceDays(m_advance->itemData(index).toInt()); });
    layout->addWidget(m_advance, 0, Qt::AlignLeft);
    body->layout()->addWidget(m_advanceRow);
}

void NewReminderSheet::buildChannelRow(QWidget *body)
{
    QVBoxLayout *layout = nullptr;
    QWidget *row = column(body, &layout);
    layout->addWidget(Controls::caption(QStringLiteral("提醒方式"), row));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Chips are appended in the order of FormTexts::channels; refreshChannels pairs them by index
    // with m_form.channelChips().
    for (const FormTexts::Channel &channel : FormTexts::channels) {
        const QString key = channel.key.toString();
        QToolButton *button = Controls::toggleChip(channel.label.toString(), row);
        button->setObjectName(QStringLiteral("editor.channel.") + key);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(
            QIcon(Symbols::pixmap(channel.symbol, 11, Style::secondaryText, devicePixelRatioF())));
        // The form decides what a tap does: a blocked chip only explains itself.
        connect(button, &QToolButton::clicked, &m_form, [this, key] { m_form.tapChannel(key); });
        chips->addWidget(button);
        m_channelChips.append(button);
    }
    layout->addLayout(chips);
    body->layout()->addWidget(row);
}

void NewReminderSheet::buildMemberHint(QWidget *body)
{
    // Hidden unless m_form.memberHint() holds a text. Its icon, colour and weight follow
    // memberTipHot in refreshChannels.
    m_memberHint = new QWidget(body);
    m_memberHint->setObjectName(QStringLiteral("editor.memberHint"));
    auto *row = new QHBoxLayout(m_memberHint);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_memberIcon = new QLabel(m_memberHint);
    row->addWidget(m_memberIcon, 0, Qt::AlignTop);
    m_memberText = new QLabel(m_memberHint);
    m_memberText->setObjectName(QStringLiteral("editor.memberText"));
    m_memberText->setWordWrap(true);
    row->addWidget(m_memberText, 1);
    auto *open = new QPushButton(QStringLiteral("打开小程序"), m_memberHint);
    open->setObjectName(QStringLiteral("editor.openMiniProgram"));
    open->setAccessibleName(QStringLiteral("打开小程序"));
    open->setCursor(Qt::PointingHandCursor);
    open->setFont(Style::font(Style::TextSize::caption));
    open->setIcon(
        QIcon(Symbols::pixmap(u"arrow.up.forward.app", 11, Brand::primary, devicePixelRatioF())));
    open->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: none; }")
                            .arg(Brand::primary.name()));
    connect(open, &QPushButton::clicked, &m_form, &ReminderForm::openMiniProgram);
    row->addWidget(open, 0, Qt::AlignTop);
    body->layout()->addWidget(m_memberHint);
}

QWidget *NewReminderSheet::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(margin, 8, margin, 12);
    row->setSpacing(8);
    m_statusIcon = new QLabel(footer);
    row->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    m_status = new QLabel(footer);
    m_status->setObjectName(QStringLiteral("editor.status"));
    m_status->setWordWrap(true);
    m_status->setFont(Style::font(Style::TextSize::caption));
    // Caps the height at two line spacings of the caption font; a line spacing of 16 pixels gives
    // 32.
    m_status->setMaximumHeight(QFontMetrics(m_status->font()).lineSpacing() * statusLines);
    row->addWidget(m_status, 1);
    m_cancel = Controls::actionButton(QStringLiteral("取消"), false, footer);
    m_cancel->setObjectName(QStringLiteral("editor.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &NewReminderSheet::dismiss);
    row->addWidget(m_cancel);
    // The label and enabled state are set in refresh: 保存 or 创建, enabled while the form can save
    // and is not saving.
    m_save = Controls::actionButton(QString(), true, footer);
    m_save->setObjectName(QStringLiteral("editor.save"));
    connect(m_save, &QPushButton::clicked, &m_form, &ReminderForm::save);
    row->addWidget(m_save);
    return footer;
}

// ---- showing the form --------------------------------------------------------------------------

void NewReminderSheet::refresh()
{
    const QString header = headerText();
    m_header->setText(header);
    // The window title follows the header only when the sheet sits inside another top-level
    // window.
    if (window() != this)
        window()->setWindowTitle(header);
    // Sets the text only when it differs, so the cursor is not moved while the user types.
    if (m_title->text() != m_form.title())
        m_title->setText(m_form.title());
    m_title->setPlaceholderText(FormTexts::titlePlaceholder(m_form.type()));
    for (qsizetype index = 0; index < m_typeButtons.size(); ++index) {
        // The chosen type's button is checked and set semi-bold; all others are unchecked and
        // normal weight.
        const bool selected = allReminderTypes[std::size_t(index)] == m_form.type();
        setChecked(m_typeButtons[index], selected);
        QFont font = Style::font(Style::TextSize::callout);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        m_typeButtons[index]->setFont(font);
    }
    refreshSections();
    refreshChips();
    refreshChannels();
    refreshStatus();
    const QString action = m_form.isEditing() ? QStringLiteral("保存") : QStringLiteral("创建");
    m_save->setText(action);
    m_save->setAccessibleName(action);
    m_save->setEnabled(m_form.canSave() && !m_form.saving());
}

void NewReminderSheet::refreshSections()
{
    const ReminderType type = m_form.type();
    // Only to-dos and countdowns show the single date block.
    const bool oneShot = type == ReminderType::todo || type == ReminderType::countdown;
    m_dateBlock->setVisible(oneShot);
    const QString dateCaption
        = type == ReminderType::countdown ? QStringLiteral("目标日期") : QStringLiteral("哪一天");
    m_dateCaption->setText(dateCaption);
    m_date->setAccessibleName(dateCaption);
    // BJ::today() is read again on every refresh, so the minimum day handed to the field moves on
    // with the date.
    m_date->setMinDay(BJ::today());
    m_date->setDateTime(m_form.date());
    m_dateTime->setDateTime(m_form.time());
    // Fades the time to 0.55 opacity while the form says it is past, and restores full opacity
    // otherwise.
    static_cast<QGraphicsOpacityEffect *>(m_dateTime->graphicsEffect())
        ->setOpacity(m_form.timeInPast() ? pastOpacity : 1.0);

    m_birthday->setVisible(type == ReminderType::birthday);
    m_calendarKind->setSelection(m_form.isLunar());
    const QString birthdayCaption
        = m_form.isLunar() ? QStringLiteral("阴历日期") : QStringLiteral("阳历日期");
    m_birthdayCaption->setText(birthdayCaption);
    m_birthdayDate->setAccessibleName(birthdayCaption);
    m_birthdayDate->setLunar(m_form.isLunar());
    m_birthdayDate->setDateTime(m_form.date());
    const QString year = QString::number(m_form.birthYear());
    // The year field is left alone while it has focus, so a refresh does not rewrite what the user
    // is typing.
    if (m_birthYear->text() != year && !m_birthYear->hasFocus())
        m_birthYear->setText(year);

    m_annual->setVisible(type == ReminderType::annual);
    m_weekly->setVisible(type == ReminderType::weekly);
    m_weeklyMode->setSelection(m_form.weeklyMode());
    m_weekdayBlock->setVisible(m_form.weeklyMode() == FormTexts::weeklyCustom);
    m_intervalBlock->setVisible(m_form.weeklyMode() == FormTexts::weeklyInterval);
    // The blocker keeps setValue from sending valueChanged back into setIntervalDays.
    if (m_interval->value() != m_form.intervalDays()) {
        const QSignalBlocker blocker(m_interval);
        m_interval->setValue(m_form.intervalDays());
    }
    m_startDate->setDateTime(m_form.date());

    m_health->setVisible(type == ReminderType::health);
    m_healthTimes->setItems(m_form.healthTimes());
    m_newHealthTime->setDateTime(m_form.newHealthTime());

    m_timeRow->setVisible(type == ReminderType::birthday || type == ReminderType::annual
        || type == ReminderType::weekly);
    m_time->setDateTime(m_form.time());
    // The advance row shows for every type except weekly and health.
    m_advanceRow->setVisible(type != ReminderType::weekly && type != ReminderType::health);
    // A day count missing from FormTexts::advanceOptions is appended with its own label and
    // chosen. Later refreshes find it with findData, so it is added only once.
    int advance = m_advance->findData(m_form.advanceDays());
    if (advance < 0) {
        m_advance->addItem(FormTexts::advanceLabel(m_form.advanceDays()), m_form.advanceDays());
        advance = m_advance->count() - 1;
    }
    m_advance->setCurrentIndex(advance);
}

void NewReminderSheet::refreshChips()
{
    // Month and day chips stand for index + 1 and weekday chips for their index from 0, the same
    // offsets the build loops used.
    for (qsizetype index = 0; index < m_monthChips.size(); ++index)
        setChecked(m_monthChips[index], m_form.months().contains(int(index) + 1));
    for (qsizetype index = 0; index < m_dayChips.size(); ++index)
        setChecked(m_dayChips[index], m_form.days().contains(int(index) + 1));
    for (qsizetype index = 0; index < m_weekdayChips.size(); ++index)
        setChecked(m_weekdayChips[index], m_form.weekdays().contains(int(index)));
}

void NewReminderSheet::refreshChannels()
{
    const QList<ReminderForm::ChannelChip> chips = m_form.channelChips();
    // Stops at the shorter list, so extra chips from the form get no button and extra buttons keep
    // their last state.
    for (qsizetype index = 0; index < chips.size() && index < m_channelChips.size(); ++index) {
        const ReminderForm::ChannelChip &chip = chips[index];
        QToolButton *button = m_channelChips[index];
        setChecked(button, chip.selected);
        button->setToolTip(chip.tooltip);
        button->setAccessibleDescription(chip.tooltip);
        // A blocked chip keeps the check the form gives it, is struck through, and carries a
        // dynamic property named blocked.
        button->setProperty("blocked", chip.blocked);
        QFont font = button->font();
        font.setStrikeOut(chip.blocked);
        button->setFont(font);
    }

    const std::optional<QString> hint = m_form.memberHint();
    m_memberHint->setVisible(hint.has_value());
    // A hot tip turns orange and semi-bold and takes the exclamation icon; otherwise it uses
    // secondary text with the info icon.
    const bool hot = m_form.memberTipHot();
    const QColor colour = hot ? Style::orange : Style::secondaryText;
    m_memberIcon->setPixmap(hot
            ? Symbols::pixmap(u"exclamationmark.circle.fill", 12, colour, devicePixelRatioF())
            : Symbols::pixmap(u"info.circle", 12, colour, devicePixelRatioF()));
    QFont font = Style::font(Style::TextSize::caption);
    font.setWeight(hot ? QFont::DemiBold : QFont::Normal);
    m_memberText->setFont(font);
    m_memberText->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    // The text is empty when there is no hint, while the row is hidden.
    m_memberText->setText(hint.value_or(QString()));
}

void NewReminderSheet::refreshStatus()
{
    const ReminderForm::Status status = m_form.status();
    m_status->setText(status.text);
    // A hint keeps the tertiary colour and a null pixmap, so its icon label is hidden below.
    QColor colour = Style::tertiaryText;
    QPixmap icon;
    switch (status.kind) {
    case ReminderForm::Status::Kind::error:
        colour = Style::orange;
        icon = Symbols::pixmap(u"exclamationmark.triangle.fill", 12, colour, devicePixelRatioF());
        break;
    case ReminderForm::Status::Kind::notice:
        colour = Brand::primary;
        icon = Symbols::pixmap(u"checkmark.circle.fill", 12, colour, devicePixelRatioF());
        break;
    case ReminderForm::Status::Kind::hint:
        break;
    }
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    m_statusIcon->setPixmap(icon);
    m_statusIcon->setVisible(!icon.isNull());
}

// ---- opening and closing -----------------------------------------------------------------------

void NewReminderSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Called for every show event, spontaneous or not, unlike disappeared below.
    m_form.appeared();
}

void NewReminderSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its content too (spontaneously): that is no closing.
    if (!event->spontaneous())
        m_form.disappeared();
}

void NewReminderSheet::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return saves only while Save is enabled. The key is accepted either way, so it goes no
        // further up the parent chain.
        if (m_save->isEnabled())
            m_form.save();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape takes the same path as Cancel.
        dismiss();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void NewReminderSheet::dismiss()
{
    // Closes the top-level window, which is either the sheet itself or the window that holds it.
    window()->close();
}

} // namespace tokala

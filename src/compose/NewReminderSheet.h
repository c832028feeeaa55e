#pragma once

#include "compose/ReminderForm.h"

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tokala {

class AuthStore;
class DateField;
class FlowChips;
class ReminderStore;
class SegBar;
class TimeField;

// The content of the "newReminder" window: creates a reminder, or edits the store's edit target.
// A header, the fields of the chosen kind in a scrolling body, and a footer with the status line,
// "取消" and "创建" (or "保存"). Return saves, Escape cancels; the window opens with the keyboard
// in the title field. Every rule lives in ReminderForm; this only shows it.
class NewReminderSheet final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize size {336, 640};

    NewReminderSheet(ReminderStore &store, AuthStore &auth, QWidget *parent = nullptr);
    ~NewReminderSheet() override;
    Q_DISABLE_COPY_MOVE(NewReminderSheet)

    [[nodiscard]] ReminderForm &form() { return m_form; }
    // The header's and the primary button's texts: "编辑提醒"/"保存" while editing.
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QLineEdit *titleField() const { return m_title; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildFooter();
    void buildTitle(QWidget *body);
    void buildTypePicker(QWidget *body);
    void buildDateBlock(QWidget *body);
    void buildBirthday(QWidget *body);
    void buildAnnual(QWidget *body);
    void buildWeekly(QWidget *body);
    void buildHealth(QWidget *body);
    void buildTimeRow(QWidget *body);
    void buildAdvanceRow(QWidget *body);
    void buildChannelRow(QWidget *body);
    void buildMemberHint(QWidget *body);

    void refresh();
    void refreshSections();
    void refreshChips();
    void refreshChannels();
    void refreshStatus();
    // Closes the window the sheet is in.
    void dismiss();

    ReminderStore &m_store;
    ReminderForm m_form;

    QLabel *m_header = nullptr;
    QLineEdit *m_title = nullptr;
    QList<QToolButton *> m_typeButtons;
    // the date-and-time block of a to-do and a countdown
    QWidget *m_dateBlock = nullptr;
    QLabel *m_dateCaption = nullptr;
    DateField *m_date = nullptr;
    TimeField *m_dateTime = nullptr;
    // birthday
    QWidget *m_birthday = nullptr;
    SegBar *m_calendarKind = nullptr;
    QLabel *m_birthdayCaption = nullptr;
    DateField *m_birthdayDate = nullptr;
    QLineEdit *m_birthYear = nullptr;
    // annual
    QWidget *m_annual = nullptr;
    QList<QToolButton *> m_monthChips;
    QList<QToolButton *> m_dayChips;
    // weekly
    QWidget *m_weekly = nullptr;
    SegBar *m_weeklyMode = nullptr;
    QWidget *m_weekdayBlock = nullptr;
    QList<QToolButton *> m_weekdayChips;
    QWidget *m_intervalBlock = nullptr;
    QSpinBox *m_interval = nullptr;
    DateField *m_startDate = nullptr;
    // health
    QWidget *m_health = nullptr;
    FlowChips *m_healthTimes = nullptr;
    TimeField *m_newHealthTime = nullptr;
    // shared rows
    QWidget *m_timeRow = nullptr;
    TimeField *m_time = nullptr;
    QWidget *m_advanceRow = nullptr;
    QComboBox *m_advance = nullptr;
    QList<QToolButton *> m_channelChips;
    QWidget *m_memberHint = nullptr;
    QLabel *m_memberIcon = nullptr;
    QLabel *m_memberText = nullptr;
    // footer
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace tokala

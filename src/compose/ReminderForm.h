#pragma once

#include "service/ReminderRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace tokala {

class AuthStore;
class ReminderStore;
class Timer;

// The state of the new-reminder form and its rules, without any widget: the fields the user
// fills in, whether they can be saved, the schedule they amount to, and the save itself through
// the store's add or edit. NewReminderSheet shows it; every change emits changed().
//
// "Now" comes from the program's clock (util/Clock.h), dates and times of day are read in the
// device's own time zone, and the two delays (the channel tip, the saved notice) run on
// tokala::Timer. Main thread only.
class ReminderForm final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds tipDuration {3'000};
    static constexpr std::chrono::milliseconds noticeDuration {1'600};
    // prefilledFor after the form was reset for a new reminder.
    static const QString newReminderKey;
    static const QString sanitizedTitleNotice;
    static const QString settingsPage;

    // One chip of the channel row.
    struct ChannelChip final {
        QString key;
        QString label;
        QString symbol;
        bool selected = false; // chosen and usable
        bool blocked = false;
        QString tooltip; // why it is blocked; empty when it is not
    };

    // The footer's status line.
    struct Status final {
        enum class Kind { error, notice, hint };
        Kind kind = Kind::hint;
        QString text;
    };

    ReminderForm(ReminderStore &store, AuthStore &auth, QObject *parent = nullptr);
    ~ReminderForm() override;
    Q_DISABLE_COPY_MOVE(ReminderForm)

    // ---- fields ------------------------------------------------------------------------------

    [[nodiscard]] const std::optional<QString> &prefilledFor() const { return m_prefilledFor; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] ReminderType type() const { return m_type; }
    [[nodiscard]] bool saving() const { return m_saving; }
    // The day of a to-do, a countdown and a birthday, and the first day of "every N days".
    [[nodiscard]] const QDateTime &date() const { return m_date; }
    // The time of day (its hour and minute).
    [[nodiscard]] const QDateTime &time() const { return m_time; }
    [[nodiscard]] bool isLunar() const { return m_isLunar; }
    [[nodiscard]] int birthYear() const { return m_birthYear; }
    [[nodiscard]] const QSet<int> &months() const { return m_months; }
    [[nodiscard]] const QSet<int> &days() const { return m_days; }
    [[nodiscard]] const QString &weeklyMode() const { return m_weeklyMode; }
    [[nodiscard]] const QSet<int> &weekdays() const { return m_weekdays; }
    [[nodiscard]] int intervalDays() const { return m_intervalDays; }
    [[nodiscard]] const QStringList &healthTimes() const { return m_healthTimes; }
    [[nodiscard]] const QDateTime &newHealthTime() const { return m_newHealthTime; }
    [[nodiscard]] int advanceDays() const { return m_advanceDays; }
    [[nodiscard]] const QSet<QString> &channels() const { return m_channels; }
    [[nodiscard]] bool memberTipHot() const { return m_memberTipHot; }
    [[nodiscard]] const QString &tipText() const { return m_tipText; }
    [[nodiscard]] const std::optional<QString> &saveError() const { return m_saveError; }
    [[nodiscard]] const std::optional<QString> &savedNotice() const { return m_savedNotice; }

    // Any change of the title also clears the last save error.
    void setTitle(const QString &title);
    void setType(ReminderType type);
    void setDate(const QDateTime &date);
    void setTime(const QDateTime &time);
    void setLunar(bool lunar);
    void setBirthYear(int year);
    void setMonths(const QSet<int> &months);
    void setDays(const QSet<int> &days);
    // Membership toggles, as a tap on a chip does.
    void toggleMonth(int month);
    void toggleDay(int day);
    void toggleWeekday(int weekday);
    void setWeeklyMode(const QString &mode);
    void setWeekdays(const QSet<int> &weekdays);
    void setIntervalDays(int days);
    void setNewHealthTime(const QDateTime &time);
    void setAdvanceDays(int days);
    void setChannels(const QSet<QString> &channels);

    // ---- derived -----------------------------------------------------------------------------

    // The store has a reminder to edit: "编辑提醒" and "保存" instead of "新建提醒" and "创建".
    [[nodiscard]] bool isEditing() const;
    // The title without leading and trailing spaces and tabs (line breaks stay).
    [[nodiscard]] QString cleanTitle() const;
    [[nodiscard]] bool canSave() const;
    // A to-do or countdown whose day and time are not later than now (to the minute).
    [[nodiscard]] bool timeInPast() const;
    // The chosen channels this user can use now, sorted: what is sent.
    [[nodiscard]] QStringList allowedChannels() const;
    [[nodiscard]] QList<ChannelChip> channelChips() const;
    // "邮件、电话 还不能用，…" for the blocked channels; nothing when none is.
    [[nodiscard]] std::optional<QString> blockedSummary() const;
    // The member hint line: the highlighted tip, else the blocked summary, else nothing.
    [[nodiscard]] std::optional<QString> memberHint() const;
    [[nodiscard]] Status status() const;
    // "yyyy-MM-dd" of `date` (2026-01-01 when it has none).
    [[nodiscard]] QString dayString() const;
    // The schedule of the chosen kind, with the keys of ReminderConfig.
    [[nodiscard]] QJsonObject config() const;

    // ---- actions -----------------------------------------------------------------------------

    // A tap on a channel chip: a blocked one highlights its reason, others toggle.
    void tapChannel(const QString &key);
    // Shows `text` highlighted in the member hint for three seconds.
    void blinkTip(const QString &text);
    // Adds newHealthTime's "HH:mm" unless present, and keeps the list sorted.
    void addHealthTime();
    // Removes every entry equal to `time`.
    void removeHealthTime(const QString &time);
    // Creates or edits the reminder; does nothing while it cannot be saved or a save runs.
    void save();
    // Opens the mini-program's settings page, where channels are set up.
    void openMiniProgram();

    // The form became visible: fill it for the store's edit target (or a new reminder) unless
    // it already is. Later changes of the edit target fill it again while it stays visible.
    void appeared();
    // The form went away (saved, cancelled, closed): forget the edit target, so that the next
    // opening fills the form afresh.
    void disappeared();
    [[nodiscard]] bool isShown() const { return m_shown; }

    void syncPrefill();
    void prefill(const Reminder &reminder);
    void resetToNew();

    // ---- time helpers ------------------------------------------------------------------------

    // Today (device zone) at hour:minute, second 0; now when no such moment exists.
    [[nodiscard]] static QDateTime at(int hour, int minute);
    // `day` at hour:minute in the device zone: the first of two when the wall time repeats, the
    // next wall time that exists when it falls into a gap; nothing for an invalid day or time.
    [[nodiscard]] static std::optional<QDateTime> onDay(QDate day, int hour, int minute);
    // "HH:mm" of `date` in the device zone; "09:00" for an invalid date.
    [[nodiscard]] static QString formatHM(const QDateTime &date);
    // Today at "H:m"; nothing unless the text is exactly two integers naming a time of day.
    [[nodiscard]] static std::optional<QDateTime> parse(QStringView hhmm);

Q_SIGNALS:
    void changed();
    // The title field should take the keyboard focus (after the form was filled).
    void focusTitleRequested();
    // The form is done (saved): its window should close.
    void dismissRequested();

private:
    static QCoro::Task<> finishSave(
        QPointer<ReminderForm> self, QCoro::Task<std::optional<QString>> call);
    void saveFinished(const std::optional<QString> &error);
    [[nodiscard]] QCoro::Task<std::optional<QString>> startCall();
    void setMemberTipHot(bool hot);
    void prefillSchedule(ReminderType type, const ReminderConfig &config);
    void prefillBirthday(const ReminderConfig &config);

    ReminderStore &m_store;
    AuthStore &m_auth;
    Timer *m_noticeTimer = nullptr;
    bool m_shown = false;

    std::optional<QString> m_prefilledFor;
    QString m_title;
    ReminderType m_type = ReminderType::todo;
    bool m_saving = false;
    QDateTime m_date;
    QDateTime m_time;
    bool m_isLunar = false;
    int m_birthYear = 0;
    QSet<int> m_months;
    QSet<int> m_days;
    QString m_weeklyMode;
    QSet<int> m_weekdays;
    int m_intervalDays = 2;
    QStringList m_healthTimes;
    QDateTime m_newHealthTime;
    int m_advanceDays = 0;
    QSet<QString> m_channels;
    bool m_memberTipHot = false;
    QString m_tipText;
    std::optional<QString> m_saveError;
    std::optional<QString> m_savedNotice;
};

} // namespace tokala

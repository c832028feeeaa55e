#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QComboBox;

namespace tokala {

// An hour and a minute menu ("09" : "30") over one date-time of the device's calendar. Choosing
// a value moves the date-time to that time of the same day.
class TimeField final : public QWidget
{
    Q_OBJECT

public:
    explicit TimeField(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TimeField)

    // Shows `dateTime`; emits nothing.
    void setDateTime(const QDateTime &dateTime);
    [[nodiscard]] QDateTime dateTime() const { return m_dateTime; }

    [[nodiscard]] QComboBox *hourMenu() const { return m_hour; }
    [[nodiscard]] QComboBox *minuteMenu() const { return m_minute; }

    // The day of `day` in the device's time zone at `hour`:`minute`:00. A time the clocks skip
    // gives the first time after the gap, a time they repeat its first occurrence; nothing when
    // no such time can be formed.
    [[nodiscard]] static std::optional<QDateTime> atTime(
        const QDateTime &day, int hour, int minute);

Q_SIGNALS:
    // The user chose an hour or a minute.
    void dateTimeChanged(const QDateTime &dateTime);

private:
    void set(int hour, int minute);
    void showTime();

    QDateTime m_dateTime;
    QComboBox *m_hour = nullptr;
    QComboBox *m_minute = nullptr;
};

} // namespace tokala

#pragma once

#include "service/StoreRecords.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The values of one scene's form and the rules of its field kinds, without widgets.
//
// A value exists only for a field the user changed: an untouched field shows its default but
// sends nothing, so the service applies its own. Values are kept as the JSON they are sent as:
// text for "text", "date" ("yyyy-MM-dd") and "time" ("HH:mm"); an integer for "number"; a list
// of "HH:mm" texts for "times"; a list of weekday numbers (0 is Sunday) for "weekdays"; the
// chosen option's own value for "select". Fields of other kinds take no value at all.
namespace tokala {

class SceneForm final
{
public:
    enum class Kind { text, number, date, time, times, select, weekdays, unsupported };

    // The range of a number field: [min, max], 0 and 999 where the service gives none. A max
    // below the min counts as the min.
    struct Bounds final {
        qint64 min = 0;
        qint64 max = 999;
        bool operator==(const Bounds &) const = default;
    };

    // The time "+ 加一次" adds.
    static const QString addedTime;
    // What a time field shows when neither its value nor its default is a time.
    static const QTime fallbackTime;
    // A default text longer than this is shown cut (it is not sent unless the user edits it).
    static constexpr qsizetype maxShownText = 1'000;
    // At most this many options of a select field and rows of a times field are shown; a
    // catalogue with more is not one a person could use anyway.
    static constexpr qsizetype maxOptions = 500;
    static constexpr qsizetype maxShownTimes = 100;

    SceneForm() = default;
    explicit SceneForm(StoreApp app);

    [[nodiscard]] const StoreApp &app() const { return m_app; }
    [[nodiscard]] const QJsonObject &values() const { return m_values; }
    [[nodiscard]] bool isSet(const QString &key) const { return m_values.contains(key); }
    // The values as one JSON object, the form's input as the service takes it.
    [[nodiscard]] QByteArray inputJson() const;

    [[nodiscard]] static Kind kindOf(const StoreField &field);
    [[nodiscard]] static Bounds boundsOf(const StoreField &field);

    // ---- what each field shows ----------------------------------------------------------------

    [[nodiscard]] QString text(const StoreField &field) const;
    [[nodiscard]] qint64 number(const StoreField &field) const;
    // The stored day when it is one, else `today`.
    [[nodiscard]] QDate date(const StoreField &field, QDate today) const;
    [[nodiscard]] QTime time(const StoreField &field) const;
    [[nodiscard]] QStringList times(const StoreField &field) const;
    // The options shown (at most maxOptions) and the index of the chosen one; -1 for none.
    [[nodiscard]] static QList<StoreFieldOption> options(const StoreField &field);
    [[nodiscard]] int selectedOption(const StoreField &field) const;
    [[nodiscard]] QList<int> weekdays(const StoreField &field) const;

    // ---- edits, each storing the field's whole value -----------------------------------------

    void setText(const StoreField &field, const QString &text);
    // Clamped to the field's bounds.
    void setNumber(const StoreField &field, qint64 number);
    void setDate(const StoreField &field, QDate day);
    void setTime(const StoreField &field, QTime time);
    // Replaces the time in row `row` of the shown list.
    void setTimeAt(const StoreField &field, qsizetype row, QTime time);
    // Appends "12:00" to the shown list.
    void addTime(const StoreField &field);
    void removeTimeAt(const StoreField &field, qsizetype row);
    void selectOption(const StoreField &field, int index);
    // Adds the weekday to the shown list, or removes it when it is there.
    void toggleWeekday(const StoreField &field, int weekday);

private:
    void store(const StoreField &field, const QJsonValue &value);
    [[nodiscard]] QJsonValue stored(const StoreField &field) const;

    StoreApp m_app;
    QJsonObject m_values;
};

} // namespace tokala

#pragma once

#include <QDate>
#include <QHashFunctions>
#include <QString>

#include <compare>

namespace tokala {

// A calendar day in China Standard Time, as the service writes it: "yyyy-MM-dd", zero-padded, so
// that comparing two keys as text orders them by date. A key holds the service's text as it
// came; one that is not a real day still compares as text and has an invalid `date()`.
class DayKey final
{
public:
    DayKey() = default;
    explicit DayKey(QString text)
        : m_text(std::move(text))
    { }
    [[nodiscard]] static DayKey of(QDate date) { return DayKey(date.toString(format)); }

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool isEmpty() const { return m_text.isEmpty(); }
    // The day itself; invalid when the text does not name a real day.
    [[nodiscard]] QDate date() const { return QDate::fromString(m_text, format); }

    friend bool operator==(const DayKey &, const DayKey &) = default;
    friend std::strong_ordering operator<=>(const DayKey &left, const DayKey &right)
    {
        return QString::compare(left.m_text, right.m_text) <=> 0;
    }
    friend size_t qHash(const DayKey &key, size_t seed = 0) noexcept
    {
        return qHash(key.m_text, seed);
    }

private:
    static constexpr QStringView format = u"yyyy-MM-dd";
    QString m_text;
};

} // namespace tokala

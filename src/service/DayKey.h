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
    [[nodiscard]] static DayKey of(QDate date)
    {
        if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
            return DayKey(date.toString(format));
        // By hand for the same reason as date() below.
        const int fields[] = {date.year(), date.month(), date.day()};
        QString text(format.size(), u'-');
        qsizetype end = 4;
        for (qsizetype field = 0; field < 3; ++field) {
            int value = fields[field];
            for (qsizetype i = end - 1; i >= end - (field == 0 ? 4 : 2); --i, value /= 10)
                text[i] = QChar(u'0' + value % 10);
            end += 3;
        }
        return DayKey(std::move(text));
    }

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool isEmpty() const { return m_text.isEmpty(); }
    // The day itself; invalid when the text does not name a real day.
    [[nodiscard]] QDate date() const
    {
        // The service's own form is read by hand: Qt's format parser costs some fifteen
        // thousand instructions a call, and a calendar page asks for hundreds of days.
        if (isPlainForm(m_text))
            return QDate(number(0, 4), number(5, 2), number(8, 2));
        return QDate::fromString(m_text, format);
    }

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

    // "dddd-dd-dd" in ASCII digits.
    [[nodiscard]] static bool isPlainForm(QStringView text)
    {
        if (text.size() != format.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const bool ok = (i == 4 || i == 7) ? c == u'-' : (c >= u'0' && c <= u'9');
            if (!ok)
                return false;
        }
        return true;
    }
    [[nodiscard]] int number(qsizetype from, qsizetype digits) const
    {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i)
            value = value * 10 + (m_text[i].unicode() - u'0');
        return value;
    }

    QString m_text;
};

} // namespace tokala

/*
 * Cleans titles one code point at a time. classify sorts each character into keep, space or drop,
 * and cleanTitle builds the kept text, folds spaces and cuts it to length.
 */
#include "Titles.h"

#include <QList>
#include <QStringView>

namespace tokala::devserver {

namespace {

enum class Kind { keep, space, drop };

bool isVariationSelector(char32_t c)
{
    // Variation selectors are non-spacing marks, which the category switch below would keep, so
    // they are caught here.
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

Kind classify(char32_t c)
{
    if (c == U'\t' || c == U'\n' || c == U'\r' || c == U' ' || c == 0x3000)
        return Kind::space;
    if (c == U'{' || c == U'}' || c == U'\\' || isVariationSelector(c))
        return Kind::drop;
    // Checked before the category switch because these are symbols that the default case would
    // drop. The code point test keeps astral characters out of the 16-bit QChar conversion.
    static const QStringView everydaySymbols = u"+=%&#@$¥￥*~～°";
    if (c < 0x10000 && everydaySymbols.contains(QChar(char16_t(c))))
        return Kind::keep;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return Kind::keep;
    case QChar::Separator_Space:
        return Kind::space;
    default:
        return Kind::drop;
    }
}

} // namespace

CleanTitle cleanTitle(const QString &raw, qsizetype maxLength)
{
    CleanTitle result;
    QList<char32_t> kept;
    bool pendingSpace = false;
    // Works on UCS-4, so a character outside the BMP such as an emoji is one unit and maxLength
    // counts characters rather than UTF-16 halves.
    for (const char32_t c : QStringView(raw).toUcs4()) {
        switch (classify(c)) {
        case Kind::drop:
            result.sanitized = true;
            break;
        case Kind::space:
            // A space is only remembered, and only once something was kept. Leading spaces vanish,
            // and a run of spaces, even with dropped characters between, becomes one space written
            // before the next kept character. Trailing spaces are never written.
            pendingSpace = !kept.isEmpty();
            break;
        case Kind::keep:
            if (pendingSpace)
                kept.append(U' ');
            pendingSpace = false;
            kept.append(c);
            break;
        }
    }
    // Cutting can end on a space kept between words. For "ab  cd" with maxLength 3 the cut gives
    // "ab " and the loop leaves "ab".
    if (kept.size() > maxLength) {
        kept.resize(maxLength);
        result.sanitized = true;
        while (!kept.isEmpty() && kept.last() == U' ')
            kept.removeLast();
    }
    result.text = QString::fromUcs4(kept.constData(), kept.size());
    return result;
}

} // namespace tokala::devserver

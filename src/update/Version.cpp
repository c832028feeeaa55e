#include "update/Version.h"

#include <QList>

#include <algorithm>

#ifndef TOKALA_VERSION
#error "TOKALA_VERSION must name the program's version"
#endif

namespace tokala::update {
namespace {

// The numeric pieces of a version; empty pieces are dropped, and a piece that is not a plain
// decimal number (or too large for one) counts as 0.
QList<quint64> pieces(QStringView version)
{
    QList<quint64> numbers;
    for (const QStringView piece : version.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 number = piece.toULongLong(&ok);
        const bool digitsOnly = std::all_of(
            piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        numbers.append(ok && digitsOnly ? number : 0);
    }
    return numbers;
}

} // namespace

QString Version::running()
{
    return QStringLiteral(TOKALA_VERSION);
}

bool Version::newer(QStringView a, QStringView b)
{
    const QList<quint64> left = pieces(a);
    const QList<quint64> right = pieces(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const quint64 x = i < left.size() ? left[i] : 0;
        const quint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

} // namespace tokala::update

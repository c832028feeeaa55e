/*
 * Cuts text to at most `limit` UTF-16 units plus an ellipsis, stepping back one unit rather than
 * splitting a surrogate pair.
 */
#include "util/ShortText.h"

#include <algorithm>

namespace tokala {

QString shortened(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype kept = std::max<qsizetype>(limit, 0);
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.first(kept) + u'…';
}

} // namespace tokala

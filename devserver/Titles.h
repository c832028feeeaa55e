#pragma once

#include <QString>

namespace tokala::devserver {

// A title after cleaning, and whether characters had to be taken out.
struct CleanTitle final {
    QString text;
    bool sanitized = false;
};

// Cleans a reminder title as the service stores it. Kept: letters of every script (Chinese
// included), combining marks, digits, punctuation other than { } \, a few everyday symbols
// (+ = % & # @ $ ¥ ￥ * ~ ～ °) and spaces. Taken out: emoji and other pictographs, control and
// formatting characters (zero-width joiners, direction overrides), private-use characters,
// variation selectors, < > { } \ and other symbols. Tabs and line breaks become spaces; runs of
// spaces shrink to one and the ends are trimmed. At most `maxLength` characters are kept.
// `sanitized` is true when a character was taken out or the title was cut; changes to spacing
// alone do not count.
[[nodiscard]] CleanTitle cleanTitle(const QString &raw, qsizetype maxLength = 50);

} // namespace tokala::devserver

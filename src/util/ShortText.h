#pragma once

#include <QString>

namespace tokala {

// At most the first `limit` UTF-16 code units of `text`, followed by "…" when anything was cut;
// a surrogate pair is never split. `text` itself (not a copy) when it is short enough. For text
// of any length where only a line or two is seen: nothing longer ever reaches text layout.
[[nodiscard]] QString shortened(const QString &text, qsizetype limit);

} // namespace tokala

#pragma once

#include <QString>
#include <QStringView>

namespace tokala::update {

namespace Version {

// The running program's version (set when building, dotted numbers).
[[nodiscard]] QString running();

// Whether dotted version `a` is greater than `b`: compared piece by piece from the left, a
// missing piece or one that is not a decimal number counting as 0 ("1.2" equals "1.2.0").
[[nodiscard]] bool newer(QStringView a, QStringView b);

} // namespace Version

} // namespace tokala::update

#pragma once

#include <QDateTime>

// Instants as the time code counts them: Unix seconds as a double (seconds since 1970-01-01 UTC,
// with a fraction).
namespace tokala::UnixTime {

// The device clock now (the program's one clock, see Clock).
[[nodiscard]] double now();

[[nodiscard]] double fromDateTime(const QDateTime &instant);

// `instant` moved by `seconds`, to the millisecond. Offsets too large for a date (or not a
// number) are held at the largest move a date can take, so outside data never overflows.
[[nodiscard]] QDateTime shifted(const QDateTime &instant, double seconds);

} // namespace tokala::UnixTime

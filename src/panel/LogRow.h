#pragma once

namespace tokala {

struct RowCanvas;

// One delivery of a reminder in a list: its title, then when it went out (Beijing time) and over
// which channels, and which of them failed.
namespace LogRow {

inline constexpr int height = 46;

void paint(const RowCanvas &canvas);

} // namespace LogRow
} // namespace tokala

#pragma once

namespace tokala {

struct RowCanvas;

// A completed reminder in a list: a check, its title and its day, all muted; it has no actions.
namespace DoneRow {

inline constexpr int height = 32;

void paint(const RowCanvas &canvas);

} // namespace DoneRow
} // namespace tokala

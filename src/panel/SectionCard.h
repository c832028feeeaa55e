#pragma once

namespace tokala {

struct RowCanvas;

// The header of a card in a list: its title, semibold in the group's accent colour, on the left
// and the number of its entries on the right. The groups of reminders and the holiday card
// ("节日 · 节气") open with one.
namespace SectionCard {

inline constexpr int headerHeight = 28;

void paintHeader(const RowCanvas &canvas);

} // namespace SectionCard
} // namespace tokala

#pragma once

namespace tokala {

struct RowCanvas;

// A line of the card of public holidays and solar terms of the next few days ("节日 · 节气"):
// "party.popper.fill" for a holiday, "leaf.fill" for a solar term, the name, and the day.
namespace HolidayCard {

inline constexpr int lineHeight = 26;

void paintLine(const RowCanvas &canvas);

} // namespace HolidayCard
} // namespace tokala

#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

namespace tokala {

struct RowCanvas;

// A pending reminder in a list: the complete circle on the left ("circle", the filled check
// "checkmark.circle.fill" while the row is hovered), the kind's symbol, the title on one line,
// and the date line ("今天  09:00", orange and semibold when it is due today) with the
// anniversary badge. The list view does the clicking: on the circle it completes the reminder,
// elsewhere it opens the detail.
namespace RowView {

inline constexpr int height = 46;

// Where the complete circle is drawn in a row's area, and where it answers clicks and shows its
// tooltip (a little larger).
[[nodiscard]] QRect circleRect(const QRect &area);
[[nodiscard]] QRect completeRect(const QRect &area);

// How the date line is written: orange and semibold when the reminder is due today.
struct DateLook final {
    QColor colour;
    QFont::Weight weight = QFont::Normal;

    bool operator==(const DateLook &) const = default;
};
[[nodiscard]] DateLook dateLook(bool dueToday);

void paint(const RowCanvas &canvas);

} // namespace RowView
} // namespace tokala

#pragma once

#include "store/ReminderViews.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tokala {

struct PanelContent;

// What a row of a panel list is. Every kind has one fixed height, so a list of thousands of rows
// is laid out without measuring any text.
enum class RowKind : quint8 {
    dayHeader, // the calendar's chosen day
    section, // a card's header: title, accent colour and count
    reminder, // a pending reminder (`RowView`)
    done, // a completed reminder (`DoneRow`)
    log, // a delivery (`LogRow`)
    holiday, // a holiday or solar term
    emptyLine, // the grey line of an empty tab
    emptyState, // the popup's "没有待办"
};

// One row of a panel list: which record of the content it shows and where it sits on its card.
// Cards are drawn row by row: the first row rounds the card's top, the last its bottom.
struct PanelRow final {
    RowKind kind = RowKind::emptyLine;
    bool opensCard = false;
    bool closesCard = false;
    bool inCard = false;
    bool hairlineAbove = false; // a separator between this row and the one above, on the card
    Tint tint = Tint::secondaryLabel; // a section's accent
    int list = -1; // the group of a section or reminder; -1 for the holiday card
    int item = -1; // the position in that group or list
    int count = 0; // a section's number of entries
    // What the row writes first (title, name, header text), cut to a bounded length: a title of a
    // megabyte never reaches text layout. The record keeps the whole text.
    QString text;
};

namespace PanelRows {

// How many characters of a text a row keeps.
inline constexpr qsizetype shownLength = 256;

// `text` for one line of a row: at most `shownLength` characters (never half a surrogate pair)
// followed by "…" when cut, line breaks and tabs turned into spaces. The same string, not a
// copy, when there is nothing to change.
[[nodiscard]] QString oneLine(const QString &text);

// How long a paragraph of `paragraphs()` gets at most.
inline constexpr qsizetype paragraphLength = 1024;

// `text` cut into paragraphs for a text view that lays out only the paragraphs on screen: its own
// lines, and each line longer than `paragraphLength` cut after a space near that length (anywhere
// else when there is none, but never inside a surrogate pair). Joined, the paragraphs are `text`
// without its line breaks.
[[nodiscard]] QStringList paragraphs(const QString &text);

// The rows of `content`, top to bottom.
[[nodiscard]] std::vector<PanelRow> flatten(const PanelContent &content);

} // namespace PanelRows
} // namespace tokala

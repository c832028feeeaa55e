/*
 * Turns a PanelContent into the flat rows a panel list shows, and bounds the text each row
 * carries. flatten walks the content top to bottom, emitting section rows through sectionRow and
 * the rows under them through appendCard. Their flags tell the painter where each card opens and
 * closes and where it draws separators. Every row's text passes through oneLine, while paragraphs
 * cuts a long text into pieces for a view that lays out only what is on screen.
 */
#include "panel/PanelRows.h"

#include "panel/PanelContent.h"
#include "util/ShortText.h"

#include <algorithm>

namespace tokala::PanelRows {
namespace {

bool breaksTheLine(QChar c)
{
    // Other_Control covers newline, carriage return and tab, so oneLine turns all three into
    // spaces.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// Appends one card of `count` rows of `kind`, made by `text(i)`.
template <typename Text>
void appendCard(std::vector<PanelRow> &rows, RowKind kind, qsizetype count, bool hairlines,
    int list, bool headed, Text text)
{
    // A count of zero adds no rows. When a section row has already opened the card (headed), the
    // first item does not open it again; the last item always closes it.
    for (qsizetype i = 0; i < count; ++i) {
        rows.push_back({
            .kind = kind,
            .opensCard = i == 0 && !headed,
            .closesCard = i == count - 1,
            .inCard = true,
            .hairlineAbove = hairlines && i > 0,
            .list = list,
            .item = int(i),
            .text = text(i),
        });
    }
}

PanelRow sectionRow(const QString &title, Tint tint, int list, qsizetype count)
{
    // A section with no entries closes its own card, so the header alone is drawn as a closed
    // card.
    return {
        .kind = RowKind::section,
        .opensCard = true,
        .closesCard = count == 0,
        .inCard = true,
        .tint = tint,
        .list = list,
        .count = int(count),
        .text = title,
    };
}

} // namespace

QString oneLine(const QString &text)
{
    QString shown = shortened(text, shownLength);
    // When nothing breaks the line, the shortened string comes back as it is; the loop below
    // writes into it only when a break is present.
    if (std::none_of(shown.cbegin(), shown.cend(), breaksTheLine))
        return shown;
    for (QChar &c : shown) {
        if (breaksTheLine(c))
            c = u' ';
    }
    return shown;
}

QStringList paragraphs(const QString &text)
{
    // Looking this far back for a space keeps words whole without making paragraphs short.
    constexpr qsizetype spaceSearch = 128;
    QStringList result;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        QStringView rest = line;
        while (rest.size() > paragraphLength) {
            // Example: for a 2500-character line whose last space before 1024 is at 1000, the
            // first piece is 1001 characters and ends in that space. With no space from 896 on,
            // the cut falls at 1024, or at 1023 when 1024 would split a surrogate pair.
            qsizetype cut = paragraphLength;
            const qsizetype space = rest.first(cut).lastIndexOf(u' ');
            if (space >= paragraphLength - spaceSearch)
                cut = space + 1;
            else if (rest.at(cut - 1).isHighSurrogate())
                --cut;
            result.append(rest.first(cut).toString());
            rest = rest.sliced(cut);
        }
        // The remainder, at most paragraphLength long, is appended even when empty, so an empty
        // line of text still yields an empty paragraph.
        result.append(rest.toString());
    }
    return result;
}

std::vector<PanelRow> flatten(const PanelContent &content)
{
    std::vector<PanelRow> rows;
    // Reserves one row per record, one per group's section, and four for the day header, holiday
    // section, empty line and empty state.
    qsizetype total = content.completed.size() + content.logs.size() + content.holidays.size() + 4;
    for (const ReminderGroup &group : content.groups)
        total += group.items.size() + 1;
    rows.reserve(std::size_t(total));

    if (!content.dayHeader.isEmpty())
        rows.push_back({.kind = RowKind::dayHeader, .text = content.dayHeader});
    for (int g = 0; g < content.groups.size(); ++g) {
        const ReminderGroup &group = content.groups.at(g);
        rows.push_back(sectionRow(group.title, group.tint, g, group.items.size()));
        appendCard(rows, RowKind::reminder, group.items.size(), true, g, true,
            [&group](qsizetype i) { return oneLine(group.items.at(i).title); });
    }
    appendCard(rows, RowKind::done, content.completed.size(), true, -1, false,
        [&content](qsizetype i) { return oneLine(content.completed.at(i).title); });
    appendCard(rows, RowKind::log, content.logs.size(), true, -1, false,
        [&content](qsizetype i) { return oneLine(content.logs.at(i).title); });
    if (!content.holidays.isEmpty()) {
        rows.push_back(sectionRow(
            QStringLiteral("节日 · 节气"), Tint::secondaryLabel, -1, content.holidays.size()));
        appendCard(rows, RowKind::holiday, content.holidays.size(), false, -1, true,
            [&content](qsizetype i) { return oneLine(content.holidays.at(i).name); });
    }
    if (!content.emptyLine.isEmpty())
        rows.push_back({.kind = RowKind::emptyLine, .text = content.emptyLine});
    if (content.emptyState)
        rows.push_back({.kind = RowKind::emptyState, .text = QStringLiteral("没有待办")});
    return rows;
}

} // namespace tokala::PanelRows

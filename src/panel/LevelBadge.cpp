#include "panel/LevelBadge.h"

#include "ui/Style.h"

#include <QtGlobal>

#include <array>
#include <limits>

namespace tokala {
namespace {

// Lavender to violet; each tint darker than the one before it. The text stays dark on the pale
// capsules and turns white once the capsule is dark enough to carry it.
constexpr std::array tints {
    LevelBadge::Tint {QColor(0xf3, 0xf0, 0xff), QColor(0xe2, 0xdc, 0xff), QColor(0x6c, 0x63, 0xff)},
    LevelBadge::Tint {QColor(0xe9, 0xe4, 0xff), QColor(0xd4, 0xcc, 0xff), QColor(0x5a, 0x50, 0xe6)},
    LevelBadge::Tint {QColor(0xdc, 0xd4, 0xff), QColor(0xc2, 0xb6, 0xff), QColor(0x4b, 0x40, 0xcc)},
    LevelBadge::Tint {QColor(0xc4, 0xb5, 0xf7), QColor(0xa9, 0x97, 0xf0), QColor(0x3a, 0x2e, 0x99)},
    LevelBadge::Tint {QColor(0x8e, 0x74, 0xe8), QColor(0x7a, 0x5e, 0xdf), QColor(0xff, 0xff, 0xff)},
    LevelBadge::Tint {QColor(0x6a, 0x4b, 0xd6), QColor(0x5a, 0x3c, 0xc4), QColor(0xff, 0xff, 0xff)},
};

} // namespace

LevelBadge::LevelBadge(QWidget *parent)
    : FlatButton({}, parent)
{
    setFont(Style::font(Style::TextSize::caption2));
    setName({});
}

void LevelBadge::setName(const QString &name)
{
    m_name = name;
    setText(name);
    const Tint colours = tint(level());
    // The padding holds the one-pixel border.
    setLook({.text = colours.text,
        .fill = colours.background,
        .border = colours.border,
        .padding = QMargins(13, 4, 13, 4),
        .radius = 8});
}

int LevelBadge::levelOf(QStringView name)
{
    constexpr qint64 largest = std::numeric_limits<int>::max();
    qint64 number = 0;
    bool found = false;
    for (const QChar c : name) {
        if (!c.isDigit())
            continue;
        found = true;
        number = qMin(number * 10 + c.digitValue(), largest);
    }
    return found ? static_cast<int>(number) : 1;
}

LevelBadge::Tint LevelBadge::tint(int level)
{
    const int index = qBound(1, level, tintCount()) - 1;
    return tints.at(static_cast<std::size_t>(index));
}

int LevelBadge::tintCount()
{
    return static_cast<int>(tints.size());
}

} // namespace tokala

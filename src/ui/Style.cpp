/*
 * Gives the application font at a TextSize's pixel size, demibold for the headline.
 */
#include "ui/Style.h"

#include <QApplication>

namespace tokala::Style {

QFont font(TextSize size)
{
    QFont font = QApplication::font();
    font.setPixelSize(int(size));
    if (size == TextSize::headline)
        font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace tokala::Style

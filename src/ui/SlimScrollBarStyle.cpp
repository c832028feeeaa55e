/*
 * Draws and measures vertical scroll bars itself and passes every other request, horizontal bars
 * included, to whatever QApplication::style() returns at that call. The geometry goes from
 * grooveOf through handleLength and handleOf to partOf. Drawing, hit testing and subControlRect
 * all read that same geometry, so the handle is hit where it is painted. pixelMetric and
 * sizeFromContents report the bar's width, least handle length and least bar length. polish turns
 * hover on so the handle can darken under the pointer.
 */
#include "ui/SlimScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace tokala {
namespace {

using Style = SlimScrollBarStyle;

// The options of a vertical scroll bar; nullptr for anything else.
const QStyleOptionSlider *verticalBar(const QStyleOption *option)
{
    // qstyleoption_cast gives nullptr for options that are not slider options, so those calls are
    // passed on.
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    return slider && slider->orientation == Qt::Vertical ? slider : nullptr;
}

bool isVerticalBar(const QStyleOption *option, const QWidget *widget)
{
    // The option decides when there is one; otherwise the widget does, as some metric queries come
    // with no option.
    if (option)
        return verticalBar(option) != nullptr;
    const auto *bar = qobject_cast<const QScrollBar *>(widget);
    return bar && bar->orientation() == Qt::Vertical;
}

// Where the handle runs: the bar inside its margins.
QRect grooveOf(const QStyleOptionSlider &bar)
{
    // Example: an 8×200 bar gives a 6×196 groove, one pixel in from each side and two from each
    // end.
    return bar.rect.adjusted(
        Style::sideMargin, Style::endMargin, -Style::sideMargin, -Style::endMargin);
}

// The handle's length follows the share of the content on screen, within its bounds.
int handleLength(const QStyleOptionSlider &bar, int run)
{
    // Computed in 64 bits so that maximum minus minimum, or the product below, cannot overflow an
    // int.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    // Example: a run of 196, a range of 300 and a page step of 100 give 196×100/400 = 49 pixels. A
    // range of zero or less means everything is shown, so the handle fills the run.
    const int shown = range > 0 ? int(qint64(run) * bar.pageStep / (range + bar.pageStep)) : run;
    // The lower bound is 28, or the whole run when the run is shorter, so the bounds never cross
    // and the handle always fits.
    return qBound(qMin(Style::minimumHandleLength, run), shown, run);
}

QRect handleOf(const QStyleOptionSlider &bar)
{
    const QRect groove = grooveOf(bar);
    const int length = handleLength(bar, groove.height());
    // Positions the handle within the run left after its own length, so at the maximum it ends
    // flush with the groove's bottom.
    const int offset = QStyle::sliderPositionFromValue(
        bar.minimum, bar.maximum, bar.sliderPosition, groove.height() - length, bar.upsideDown);
    return {groove.left(), groove.top() + offset, groove.width(), length};
}

QRect partOf(const QStyleOptionSlider &bar, QStyle::SubControl part)
{
    const QRect groove = grooveOf(bar);
    const QRect handle = handleOf(bar);
    switch (part) {
    case QStyle::SC_ScrollBarGroove:
        return groove;
    case QStyle::SC_ScrollBarSlider:
        return handle;
    case QStyle::SC_ScrollBarSubPage:
        // The page parts are the groove above and below the handle; a part is empty when the
        // handle touches that end.
        return {groove.topLeft(), QPoint(groove.right(), handle.top() - 1)};
    case QStyle::SC_ScrollBarAddPage:
        return {QPoint(groove.left(), handle.bottom() + 1), groove.bottomRight()};
    default: // no arrows, no first and last buttons
        return {};
    }
}

} // namespace

// QStyle's constructor takes no parent, so the parent is set here and then owns the style.
SlimScrollBarStyle::SlimScrollBarStyle(QObject *parent)
{
    setParent(parent);
}

SlimScrollBarStyle::~SlimScrollBarStyle() = default;

QStyle *SlimScrollBarStyle::base()
{
    // Read at every call and never stored, so a later change of application style is followed.
    return QApplication::style();
}

void SlimScrollBarStyle::drawComplexControl(ComplexControl control,
    const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    const QStyleOptionSlider *bar = control == CC_ScrollBar ? verticalBar(option) : nullptr;
    if (!bar) {
        base()->drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track and the ends stay clear: the list's background shows through.
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    // Darker only when the slider is the active part and the pointer is over it or it is pressed.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
        && (bar->state & (State_MouseOver | State_Sunken));
    // save and restore leave the caller's pen, brush and render hints as they were.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, active ? activeAlpha : restingAlpha));
    painter->drawRoundedRect(QRectF(handleOf(*bar)), handleRadius, handleRadius);
    painter->restore();
}

QStyle::SubControl SlimScrollBarStyle::hitTestComplexControl(ComplexControl control,
    const QStyleOptionComplex *option, const QPoint &position, const QWidget *widget) const
{
    const QStyleOptionSlider *bar = control == CC_ScrollBar ? verticalBar(option) : nullptr;
    if (!bar)
        return base()->hitTestComplexControl(control, option, position, widget);
    // The handle is tested first. A point in the end margins or outside the groove matches no part
    // and gives SC_None.
    for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (partOf(*bar, part).contains(position))
            return part;
    }
    return SC_None;
}

QRect SlimScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
    SubControl subControl, const QWidget *widget) const
{
    const QStyleOptionSlider *bar = control == CC_ScrollBar ? verticalBar(option) : nullptr;
    return bar ? partOf(*bar, subControl)
               : base()->subControlRect(control, option, subControl, widget);
}

int SlimScrollBarStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (isVerticalBar(option, widget)) {
        // The bar's width, which scroll areas reserve beside the list.
        if (metric == PM_ScrollBarExtent)
            return extent;
        if (metric == PM_ScrollBarSliderMin)
            return minimumHandleLength;
    }
    return base()->pixelMetric(metric, option, widget);
}

void SlimScrollBarStyle::polish(QWidget *widget)
{
    base()->polish(widget);
    // The handle darkens under the pointer, which the bar follows only with hover events.
    widget->setAttribute(Qt::WA_Hover);
}

void SlimScrollBarStyle::unpolish(QWidget *widget)
{
    base()->unpolish(widget);
}

void SlimScrollBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    // Forwarded unchanged. Vertical bars are handled only through the complex-control, metric and
    // size calls above.
    base()->drawPrimitive(element, option, painter, widget);
}

void SlimScrollBarStyle::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    base()->drawControl(element, option, painter, widget);
}

QRect SlimScrollBarStyle::subElementRect(
    SubElement subElement, const QStyleOption *option, const QWidget *widget) const
{
    return base()->subElementRect(subElement, option, widget);
}

QSize SlimScrollBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
    const QSize &contentsSize, const QWidget *widget) const
{
    // The handle's run is inset at both ends, and the bar's least length holds that too.
    if (type == CT_ScrollBar && isVerticalBar(option, widget))
        return contentsSize + QSize(0, 2 * endMargin);
    return base()->sizeFromContents(type, option, contentsSize, widget);
}

int SlimScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    // Style hints, the scroll bar's included, come from the application style.
    return base()->styleHint(hint, option, widget, returnData);
}

QPixmap SlimScrollBarStyle::standardPixmap(
    StandardPixmap standardPixmap, const QStyleOption *option, const QWidget *widget) const
{
    return base()->standardPixmap(standardPixmap, option, widget);
}

QIcon SlimScrollBarStyle::standardIcon(
    StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    return base()->standardIcon(standardIcon, option, widget);
}

QPixmap SlimScrollBarStyle::generatedIconPixmap(
    QIcon::Mode iconMode, const QPixmap &pixmap, const QStyleOption *option) const
{
    return base()->generatedIconPixmap(iconMode, pixmap, option);
}

int SlimScrollBarStyle::layoutSpacing(QSizePolicy::ControlType control1,
    QSizePolicy::ControlType control2, Qt::Orientation orientation, const QStyleOption *option,
    const QWidget *widget) const
{
    return base()->layoutSpacing(control1, control2, orientation, option, widget);
}

} // namespace tokala

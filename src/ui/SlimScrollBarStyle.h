#pragma once

#include <QStyle>

namespace tokala {

// The look of a thin vertical scroll bar over a list: 8 pixels wide, no track and no arrows, a
// rounded handle of translucent black inset by 2 pixels at the ends and 1 at the sides, darker
// while the pointer is on it or drags it. Set it on the bar alone (QScrollBar::setStyle); the
// list itself keeps the application's style.
//
// Everything other than a vertical scroll bar's metrics, parts and painting goes to the
// application's style as it is at the time of the call. QProxyStyle cannot do that: it either
// builds a base style object of its own or takes over the one it is given, the application's
// included, and turns that style's inner calls to itself.
class SlimScrollBarStyle final : public QStyle
{
    Q_OBJECT

public:
    static constexpr int extent = 8; // the bar's width
    static constexpr int endMargin = 2; // between the handle's run and the bar's ends
    static constexpr int sideMargin = 1; // between the handle and the bar's sides
    static constexpr int handleRadius = 3;
    static constexpr int minimumHandleLength = 28;
    static constexpr int restingAlpha = 46; // of black, the handle at rest
    static constexpr int activeAlpha = 80; // under the pointer or being dragged

    explicit SlimScrollBarStyle(QObject *parent = nullptr);
    ~SlimScrollBarStyle() override;
    Q_DISABLE_COPY_MOVE(SlimScrollBarStyle)

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget = nullptr) const override;
    [[nodiscard]] SubControl hitTestComplexControl(ComplexControl control,
        const QStyleOptionComplex *option, const QPoint &position,
        const QWidget *widget = nullptr) const override;
    [[nodiscard]] QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
        SubControl subControl, const QWidget *widget = nullptr) const override;
    [[nodiscard]] int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;

    // The rest is the application style's.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    [[nodiscard]] QRect subElementRect(SubElement subElement, const QStyleOption *option,
        const QWidget *widget = nullptr) const override;
    [[nodiscard]] QSize sizeFromContents(ContentsType type, const QStyleOption *option,
        const QSize &contentsSize, const QWidget *widget = nullptr) const override;
    [[nodiscard]] int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
    [[nodiscard]] QPixmap standardPixmap(StandardPixmap standardPixmap,
        const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    [[nodiscard]] QIcon standardIcon(StandardPixmap standardIcon,
        const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    [[nodiscard]] QPixmap generatedIconPixmap(
        QIcon::Mode iconMode, const QPixmap &pixmap, const QStyleOption *option) const override;
    [[nodiscard]] int layoutSpacing(QSizePolicy::ControlType control1,
        QSizePolicy::ControlType control2, Qt::Orientation orientation,
        const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;

private:
    [[nodiscard]] static QStyle *base();
};

} // namespace tokala

/*
 * Paints a tool button by hand from a Look: a rounded fill, an optional one-pixel outline, then
 * icon and text side by side inside the padding. The colour helpers check the state in a fixed
 * order: disabled, then checked, then hover, press or focus. Through firstValid, each falls back
 * to the next colour the Look sets. sizeHint measures the same icon, gap and text that paintEvent
 * lays out, so the two must change together. setLook and font changes call updateGeometry so that
 * layouts ask for the new size.
 */
#include "ui/FlatButton.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tokala {
namespace {

constexpr int iconTextGap = 4;
constexpr qreal disabledTextOpacity = 0.4;

// Returns the first valid colour in the list, or an invalid QColor when none is valid; callers
// read invalid as "draw nothing" or "fall back further".
QColor firstValid(std::initializer_list<QColor> colours)
{
    for (const QColor &colour : colours) {
        if (colour.isValid())
            return colour;
    }
    return {};
}

} // namespace

FlatButton::FlatButton(Look look, QWidget *parent)
    : QToolButton(parent)
    , m_look(look)
{
    setAutoRaise(true);
    setAttribute(Qt::WA_Hover); // repaints as the pointer comes and goes
}

void FlatButton::setLook(Look look)
{
    m_look = look;
    updateGeometry();
    update();
}

bool FlatButton::hovered() const
{
    // A disabled button never counts as hovered, so hover colours and the hover underline stay off
    // while it is disabled.
    return isEnabled() && underMouse();
}

QColor FlatButton::currentFill() const
{
    if (!isEnabled())
        return firstValid({m_look.disabledFill, m_look.fill});
    if (isChecked())
        return firstValid({m_look.checkedFill, m_look.hoverFill, m_look.fill});
    // Focus shows through the fill only when the Look has no focus ring; when it has one,
    // paintEvent draws the ring instead.
    const bool keyboardFocus = hasFocus() && !m_look.focusRing.isValid();
    if (hovered() || isDown() || keyboardFocus)
        return firstValid({m_look.hoverFill, m_look.fill});
    // May be invalid, and then paintEvent draws no fill.
    return m_look.fill;
}

QColor FlatButton::currentText() const
{
    // The Look's text colour comes first, otherwise the palette's button text, so there is a real
    // colour to fade below.
    const QColor normal = firstValid({m_look.text, palette().color(QPalette::ButtonText)});
    if (!isEnabled()) {
        if (m_look.disabledText.isValid())
            return m_look.disabledText;
        QColor faded = normal;
        // Example: an opaque colour's alpha of 1.0 becomes 0.4.
        faded.setAlphaF(faded.alphaF() * float(disabledTextOpacity));
        return faded;
    }
    if (isChecked())
        return firstValid({m_look.checkedText, m_look.hoverText, normal});
    if (hovered())
        return firstValid({m_look.hoverText, normal});
    return normal;
}

bool FlatButton::showsText() const
{
    // As with any tool button, a button without an icon shows its text whatever its style.
    const bool wanted = toolButtonStyle() != Qt::ToolButtonIconOnly || icon().isNull();
    // An empty text is never shown, whatever the style.
    return wanted && !text().isEmpty();
}

bool FlatButton::showsIcon() const
{
    return toolButtonStyle() != Qt::ToolButtonTextOnly && !icon().isNull();
}

QFont FlatButton::textFont() const
{
    QFont chosen = font();
    if (m_look.boldWhenChecked && isChecked())
        chosen.setWeight(QFont::DemiBold);
    if (m_look.underlineOnHover && hovered())
        chosen.setUnderline(true);
    return chosen;
}

QSize FlatButton::sizeHint() const
{
    QSize content(0, 0);
    if (showsIcon())
        content = iconSize();
    if (showsText()) {
        // Measured bold when it may be drawn bold, so that checking does not resize it.
        QFont measured = font();
        if (m_look.boldWhenChecked)
            measured.setWeight(QFont::DemiBold);
        const QFontMetrics metrics(measured);
        // Same rule as paintEvent: the gap counts only when both icon and text show.
        const int gap = showsIcon() ? iconTextGap : 0;
        // Example: a 16×16 icon and text 40 wide and 14 high give 16+4+40 = 60 by max(16, 14) =
        // 16, before padding.
        content = QSize(content.width() + gap + metrics.horizontalAdvance(text()),
            std::max(content.height(), metrics.height()));
    }
    // A button with neither icon nor text still asks for its padding.
    return content.grownBy(m_look.padding);
}

QSize FlatButton::minimumSizeHint() const
{
    // The button never asks for less than its full content, so a layout cannot squeeze its text.
    return sizeHint();
}

void FlatButton::changeEvent(QEvent *event)
{
    // A new font changes the text's measured width, so the layout must ask for sizeHint again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QToolButton::changeEvent(event);
}

void FlatButton::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    // A fully transparent fill is skipped as well as an invalid one.
    if (const QColor fill = currentFill(); fill.isValid() && fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, m_look.radius, m_look.radius);
    }
    // A focus ring, when set and the button has focus, replaces the border; otherwise the border
    // is drawn if valid.
    const QColor ring = hasFocus() && m_look.focusRing.isValid() ? m_look.focusRing : m_look.border;
    if (ring.isValid()) {
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the one-pixel pen falls wholly inside the widget instead of
        // being half clipped at its edge.
        painter.drawRoundedRect(
            bounds.adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius, m_look.radius);
    }

    const QRect content = rect().marginsRemoved(m_look.padding);
    // The drawing font may be bold or underlined by state; sizeHint measured the bold width in
    // advance.
    const QFont font = textFont();
    const int textWidth = showsText() ? QFontMetrics(font).horizontalAdvance(text()) : 0;
    const int iconWidth = showsIcon() ? iconSize().width() : 0;
    const int gap = showsText() && showsIcon() ? iconTextGap : 0;
    // Negative when the content is wider than the padded area; the alignment shift then moves the
    // content past the padding's left edge.
    const int spare = content.width() - (iconWidth + gap + textWidth);
    int left = content.left();
    // Example: a content width of 100 and icon, gap and text of 60 leave 40 spare, so centring
    // starts 20 in. With neither flag set, the content stays at the left padding edge.
    if (m_look.alignment & Qt::AlignHCenter)
        left += spare / 2;
    else if (m_look.alignment & Qt::AlignRight)
        left += spare;
    if (showsIcon()) {
        const QRect iconRect(
            QPoint(left, content.top() + (content.height() - iconSize().height()) / 2), iconSize());
        icon().paint(
            &painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        left += iconWidth + gap;
    }
    if (showsText()) {
        painter.setFont(font);
        painter.setPen(currentText());
        // The text rect is exactly the measured width, so left alignment places the text where the
        // layout above expects it.
        painter.drawText(QRect(left, content.top(), textWidth, content.height()),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
}

} // namespace tokala

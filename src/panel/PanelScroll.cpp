/*
 * A QScrollArea for a panel body that keeps its scroll position when its content is replaced.
 * Under a height limit it sizes itself to its content up to that limit; without one it falls back
 * to QScrollArea's own size hints.
 */
#include "panel/PanelScroll.h"

#include <QScrollBar>

namespace tokala {

PanelScroll::PanelScroll(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 46); border-radius: 3px;"
        " min-height: 28px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 80); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void PanelScroll::replaceContent(QWidget *content)
{
    // Read before setWidget replaces the content, and restored after it.
    const int position = verticalScrollBar()->value();
    setWidget(content); // deletes the old content
    verticalScrollBar()->setValue(position);
    updateGeometry();
}

void PanelScroll::setFitHeightLimit(int limit)
{
    m_fitLimit = limit;
    // Maximum keeps the layout from stretching the area past its hint, so it stays at the
    // content's height. Without a limit, Expanding lets it fill the space it is given.
    setSizePolicy(
        QSizePolicy::Preferred, limit > 0 ? QSizePolicy::Maximum : QSizePolicy::Expanding);
    updateGeometry();
}

QSize PanelScroll::sizeHint() const
{
    if (m_fitLimit <= 0 || !widget())
        return QScrollArea::sizeHint();
    const QWidget *content = widget();
    // Before the first layout the viewport has no width, so the content's preferred width is used
    // instead.
    const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    // Example: content 900 high under a limit of 400 asks for 400 and scrolls, while content 150
    // high asks for 150. With the NoFrame shape set in the constructor, the frame term is 0.
    return {QScrollArea::sizeHint().width(), qMin(height + 2 * frameWidth(), m_fitLimit)};
}

QSize PanelScroll::minimumSizeHint() const
{
    if (m_fitLimit <= 0)
        return QScrollArea::minimumSizeHint();
    // A short list may shrink to its own height, and a long one to 60.
    return {QScrollArea::minimumSizeHint().width(), qMin(sizeHint().height(), 60)};
}

} // namespace tokala

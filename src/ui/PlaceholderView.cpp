/*
 * Builds a filled page with a bold, enlarged title above a grey note. Both are centred,
 * word-wrapped labels held between two stretches of a vertical layout, so they sit in the middle.
 * The labels are children of the view and go with it; title and note read their text back.
 */
#include "ui/PlaceholderView.h"

#include "ui/Brand.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tokala {
namespace {
constexpr QColor noteGrey {0x8e, 0x8e, 0x93};
constexpr qreal titleScale = 1.6;

QLabel *makeLabel(const QString &text, const QColor &colour, QWidget *parent)
{
    // Parented to the view, which owns it.
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    // QLabel draws its text in the palette's WindowText colour.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
} // namespace

PlaceholderView::PlaceholderView(const QString &title, const QString &note, QWidget *parent)
    : QWidget(parent)
    , m_title(makeLabel(title, Brand::primary, this))
    , m_note(makeLabel(note, noteGrey, this))
{
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // A font sized in pixels reports a point size of -1; it keeps its size and only turns bold.
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * titleScale);
    m_title->setFont(titleFont);

    QPalette background = palette();
    background.setColor(QPalette::Window, Brand::canvas);
    setPalette(background);
    // Without auto-fill, the Window colour set above would not be painted behind the labels.
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_note);
    layout->addStretch();
}

PlaceholderView::~PlaceholderView() = default;

QString PlaceholderView::title() const
{
    return m_title->text();
}

QString PlaceholderView::note() const
{
    return m_note->text();
}

} // namespace tokala

/*
 * Paints each row of the scene list according to the kind the model reports under KindRole. Scene
 * rows become bordered cards with a pill, the heading is plain secondary text, and added scenes
 * are a flat row with a hairline under the text. sizeHint and paint switch on the same kind. Scene
 * rows and added rows share paintIconAndLines for the icon and the two elided lines. Each paint
 * call saves and restores the painter, so pen, brush and font set for one row do not carry over to
 * the next.
 */
#include "scenes/SceneCardDelegate.h"

#include "scenes/SceneIcon.h"
#include "scenes/SceneListModel.h"
#include "scenes/StoreTexts.h"
#include "ui/Brand.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace tokala {
namespace {

constexpr int margin = 12;
constexpr int cardGap = 4;
constexpr int padding = 10;
constexpr int sceneIcon = 36;
constexpr int installedIcon = 28;
constexpr qreal cardRadius = 10;

// Falls back to a ratio of 1.0 when the option carries no widget, and icons are then rendered at
// device-independent size.
qreal pixelRatio(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->devicePixelRatioF() : 1.0;
}

// The role holds the enum's int value; a value outside the three kinds matches no case below.
SceneListModel::RowKind kindOf(const QModelIndex &index)
{
    return SceneListModel::RowKind(index.data(SceneListModel::KindRole).toInt());
}

// The pill on a scene card: "添加" filled, "已添加" quiet.
void paintPill(QPainter *painter, const QRect &rect, bool installed)
{
    const QString text = installed ? StoreTexts::added : StoreTexts::add;
    painter->setPen(Qt::NoPen);
    painter->setBrush(installed ? Style::controlBackground : Brand::primary);
    // A radius of half the height turns both ends into half-circles, for example 11 for the
    // 22-pixel pill.
    painter->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    painter->setPen(installed ? Style::secondaryText : QColor(Qt::white));
    painter->setFont(Style::font(Style::TextSize::callout));
    painter->drawText(rect, Qt::AlignCenter, text);
}

} // namespace

SceneCardDelegate::SceneCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QSize SceneCardDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case SceneListModel::RowKind::scene:
        return {option.rect.width(), sceneHeight};
    case SceneListModel::RowKind::mineHeading:
        return {option.rect.width(), headingHeight};
    case SceneListModel::RowKind::installed:
        return {option.rect.width(), installedHeight};
    }
    // Reached only for a kind outside the enum; the empty size gives such a row no height.
    return {};
}

void SceneCardDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (kindOf(index)) {
    case SceneListModel::RowKind::scene:
        paintScene(painter, option, index);
        break;
    case SceneListModel::RowKind::mineHeading:
        paintHeading(painter, option.rect, index);
        break;
    case SceneListModel::RowKind::installed:
        paintInstalled(painter, option, index);
        break;
    }
    painter->restore();
}

void SceneCardDelegate::paintScene(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Half the gap is taken off the top and half off the bottom, so two neighbouring cards end up
    // the full cardGap of 4 pixels apart. The 12-pixel margin insets each side.
    const QRect card = option.rect.adjusted(margin, cardGap / 2, -margin, -cardGap / 2);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(focused ? QPen(Brand::primary, 1.5) : QPen(Brand::hairline, 1));
    painter->setBrush(hovered ? Style::controlBackground : Brand::card);
    // Inset by half a pixel so that a 1-pixel pen falls on whole pixels instead of being smeared
    // across two.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);

    const QRect content = card.adjusted(padding, 0, -padding, 0);
    const QFontMetrics metrics(Style::font(Style::TextSize::callout));
    // The width is measured from the "已添加" text whichever state is shown, so the pill keeps one
    // width when a scene is added. The extra 20 pixels give room around the text.
    const int pillWidth = metrics.horizontalAdvance(StoreTexts::added) + 20;
    // A 22-pixel-high pill whose top is the content's centre minus 11. Its right edge lands on
    // content.right(), because a QRect's right() is left + width − 1.
    const QRect pill(content.right() - pillWidth + 1, content.center().y() - 11, pillWidth, 22);
    paintPill(painter, pill, index.data(SceneListModel::InstalledRole).toBool());
    // The text lines stop 8 pixels left of the pill, so an elided name never runs under it.
    paintIconAndLines(painter, content, sceneIcon, pill.left() - 8, index, pixelRatio(option));
}

void SceneCardDelegate::paintHeading(
    QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    painter->setPen(Style::secondaryText);
    painter->setFont(Style::font(Style::TextSize::callout));
    // The 10-pixel top inset moves the centred text below the row's middle.
    painter->drawText(rect.adjusted(margin + 4, 10, -margin, 0), Qt::AlignLeft | Qt::AlignVCenter,
        index.data(Qt::DisplayRole).toString());
}

void SceneCardDelegate::paintInstalled(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row = option.rect.adjusted(margin, 0, -margin, 0);
    painter->setPen(QPen(Brand::hairline, 1));
    // The separator starts past the 28-pixel icon and the padding, so it underlines only the text
    // part of the row.
    painter->drawLine(row.bottomLeft() + QPoint(installedIcon + padding, 0), row.bottomRight());
    const QRect content = row.adjusted(4, 0, 0, 0);
    // The lines stop buttonRoom pixels short of the right edge, leaving that space for the row's
    // button, which this delegate does not paint.
    paintIconAndLines(
        painter, content, installedIcon, content.right() - buttonRoom, index, pixelRatio(option));
}

void SceneCardDelegate::paintIconAndLines(QPainter *painter, const QRect &rect, int iconSize,
    int right, const QModelIndex &index, qreal devicePixelRatio) const
{
    // The icon is centred vertically in `rect`; with an odd height the half-pixel rounds toward
    // the top.
    const QRect icon(rect.left(), rect.center().y() - iconSize / 2, iconSize, iconSize);
    painter->drawPixmap(icon,
        SceneIcon::cachedPixmap(
            index.data(SceneListModel::IconRole).toString(), iconSize, devicePixelRatio));

    const int left = icon.right() + 10;
    // Clamped to zero so that a rect narrower than the icon yields empty text rects rather than
    // negative widths.
    const int width = std::max(0, right - left);
    const QFont nameFont = Style::font(Style::TextSize::body);
    const QFont subFont = Style::font(Style::TextSize::caption);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int subHeight = QFontMetrics(subFont).height();
    // The two lines plus a 2-pixel gap are centred as one block. For example, heights of 20 and 16
    // give top = centre − 19.
    const int top = rect.center().y() - (nameHeight + 2 + subHeight) / 2;

    QFont bold = nameFont;
    bold.setWeight(QFont::DemiBold);
    painter->setFont(bold);
    painter->setPen(Style::primaryText);
    // Elided with the bold font's metrics, since the name is drawn in bold and the plain font
    // would misjudge its width.
    painter->drawText(QRect(left, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(bold).elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->setFont(subFont);
    painter->setPen(Style::secondaryText);
    painter->drawText(QRect(left, top + nameHeight + 2, width, subHeight),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(subFont).elidedText(
            index.data(SceneListModel::DescriptionRole).toString(), Qt::ElideRight, width));
}

} // namespace tokala

#pragma once

#include <QStyledItemDelegate>

namespace tokala {

// Paints the store's list rows (SceneListModel): a scene as a card with its icon, name,
// description and "添加" or "已添加" on the right; the heading of the added scenes; an added
// scene with its icon, title and subtitle, leaving room on the right for its "卸载" button.
// Heights are fixed per kind of row, so laying out the list never measures text.
class SceneCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int sceneHeight = 68;
    static constexpr int headingHeight = 34;
    static constexpr int installedHeight = 56;
    // The width kept free at the right of an added scene's row for its button.
    static constexpr int buttonRoom = 64;

    explicit SceneCardDelegate(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SceneCardDelegate)

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintScene(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintHeading(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
    void paintInstalled(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Icon at the left of `rect`, then the two lines beside it up to `right`.
    void paintIconAndLines(QPainter *painter, const QRect &rect, int iconSize, int right,
        const QModelIndex &index, qreal devicePixelRatio) const;
};

} // namespace tokala

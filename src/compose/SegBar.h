#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <utility>

class QAbstractButton;
class QButtonGroup;

namespace tokala {

// A segmented bar: one button per item, side by side, the one whose value is the selection drawn
// highlighted. Tab reaches the segments, the arrow keys move between them and choose.
class SegBar final : public QWidget
{
    Q_OBJECT

public:
    explicit SegBar(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SegBar)

    // The values and their labels, in order. Keeps the selection.
    void setItems(const QList<std::pair<QVariant, QString>> &items);
    // Highlights the item of `value` (none when no item has it); emits nothing.
    void setSelection(const QVariant &value);
    [[nodiscard]] QVariant selection() const { return m_selection; }
    // The button of each item, in order.
    [[nodiscard]] QList<QAbstractButton *> buttons() const;

Q_SIGNALS:
    // The user chose the item of `value`.
    void selectionChanged(const QVariant &value);

private:
    void showSelection();

    QList<std::pair<QVariant, QString>> m_items;
    QVariant m_selection;
    QButtonGroup *m_group = nullptr;
};

} // namespace tokala

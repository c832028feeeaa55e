#pragma once

#include <QStringList>
#include <QWidget>

class QToolButton;

namespace tokala {

// A row of removable chips that wraps onto new lines as needed. Each chip shows its text and a
// remove mark; clicking it (or pressing Space on it) asks for that item to be removed. The owner
// removes it and sets the new items.
class FlowChips final : public QWidget
{
    Q_OBJECT

public:
    explicit FlowChips(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(FlowChips)

    void setItems(const QStringList &items);
    [[nodiscard]] const QStringList &items() const { return m_items; }
    // The chip of each item, in order.
    [[nodiscard]] QList<QToolButton *> chips() const;

Q_SIGNALS:
    void deleteRequested(const QString &item);

private:
    QStringList m_items;
};

} // namespace tokala

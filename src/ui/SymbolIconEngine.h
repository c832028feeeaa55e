#pragma once

#include <QColor>
#include <QIconEngine>
#include <QList>
#include <QString>

namespace tokala {

// An icon of one symbol in one colour that draws each size only when it is asked for, as Qt's
// own SVG icons do: a tray shows one size, and drawing six at start cost more than the tray.
class SymbolIconEngine final : public QIconEngine
{
public:
    SymbolIconEngine(QString symbol, QColor color, QList<int> sizes);

    // What a tray that wants a list of pixmaps (StatusNotifierItem) is given.
    [[nodiscard]] QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QPixmap scaledPixmap(
        const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QIconEngine *clone() const override;
    [[nodiscard]] QString key() const override;

private:
    QString m_symbol;
    QColor m_color;
    QList<int> m_sizes;
};

} // namespace tokala

// The symbols on a screen of pixel ratio 2 (the tray's bell, the panel's buttons): drawn at twice
// the pixels from the vector shape, not enlarged from the small picture.
#include "ui/SymbolIconEngine.h"
#include "ui/Symbols.h"

#include <QIcon>
#include <QImage>
#include <QTest>

using namespace tokala;

namespace {

// The ring of "circle" lies between 1.6 and 3.4 of its 24 units from the edge.
constexpr int side = 24;

QImage drawn(bool throughIcon, qreal ratio)
{
    const QColor ink(0x6c, 0x63, 0xff);
    if (throughIcon) {
        const QIcon icon(new SymbolIconEngine(QStringLiteral("circle"), ink, {16, side}));
        return icon.pixmap(QSize(side, side), ratio).toImage();
    }
    return Symbols::pixmap(u"circle", side, ink, ratio).toImage();
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

class TestSymbols final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sharpAtPixelRatioTwo_data()
    {
        QTest::addColumn<bool>("throughIcon");
        QTest::newRow("symbol pixmap") << false;
        QTest::newRow("icon engine (tray)") << true;
    }

    void sharpAtPixelRatioTwo()
    {
        QFETCH(bool, throughIcon);
        const QImage single = drawn(throughIcon, 1.0);
        const QImage twice = drawn(throughIcon, 2.0);
        QCOMPARE(single.size(), QSize(side, side));
        QCOMPARE(twice.size(), QSize(2 * side, 2 * side));
        QCOMPARE(twice.devicePixelRatio(), 2.0);
        QCOMPARE(twice.deviceIndependentSize(), QSizeF(side, side));

        // Ink on the ring (5 device pixels in from the left, halfway down), none outside it or
        // in the middle.
        const int middle = side;
        QVERIFY(alphaAt(twice, 5, middle) > 200);
        QCOMPARE(alphaAt(twice, 1, middle), 0);
        QCOMPARE(alphaAt(twice, middle, middle), 0);
        QCOMPARE(alphaAt(twice, 2 * side - 6, middle), alphaAt(twice, 5, middle));

        // Not the small picture enlarged: that one has ink where the sharp ring has none.
        const QImage enlarged
            = single.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QVERIFY(enlarged != twice);
        int sharpInk = 0;
        int enlargedInk = 0;
        for (int x = 0; x < middle; ++x) {
            sharpInk += alphaAt(twice, x, middle) > 0 ? 1 : 0;
            enlargedInk += alphaAt(enlarged, x, middle) > 0 ? 1 : 0;
        }
        QVERIFY2(sharpInk < enlargedInk,
            qPrintable(QStringLiteral("%1 vs %2").arg(sharpInk).arg(enlargedInk)));
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"

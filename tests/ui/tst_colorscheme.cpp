// The two colour schemes: every text and brand colour readable on the canvas and on cards in
// both, the choice at start (the environment variable, else the desktop's palette), and switching
// the shared colours and the application palette there and back.
#include "ui/Brand.h"
#include "ui/ColorScheme.h"
#include "ui/Style.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using namespace tokala;

namespace {

// WCAG 2's relative luminance of an opaque sRGB colour.
double luminance(const QColor &colour)
{
    // Turns an sRGB channel in 0..1 into linear light; for example, 0.5 gives ((0.5 + 0.055) /
    // 1.055)^2.4, about 0.214.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black 0; alpha is ignored.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &one, const QColor &other)
{
    // Which argument is lighter does not matter; the ratio runs from 1 for equal colours to 21 for
    // white on black, (1 + 0.05) / (0 + 0.05).
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    return (lighter + 0.05) / (darker + 0.05);
}

QColor sharedColour(const QString &name)
{
    // The table holds pointers, so each lookup reads the colour the current scheme set, not the
    // value it had when the table was built; a name must be one of these keys.
    const QHash<QString, const QColor *> colours {
        {QStringLiteral("primaryText"), &Style::primaryText},
        {QStringLiteral("secondaryText"), &Style::secondaryText},
        {QStringLiteral("orange"), &Style::orange},
        {QStringLiteral("red"), &Style::red},
        {QStringLiteral("primary"), &Brand::primary},
        {QStringLiteral("canvas"), &Brand::canvas},
        {QStringLiteral("card"), &Brand::card},
    };
    return *colours.value(name);
}

// Only Window and WindowText are set; every other role keeps QPalette's defaults.
QPalette paletteWith(const QColor &window, const QColor &text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

class TestColorScheme final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function, so a pinned variable or the dark scheme never leaks into the
    // next test.
    void cleanup()
    {
        qunsetenv(Appearance::environmentVariable.data());
        Appearance::apply(ColorScheme::light);
    }

    void readableOnTheBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("minimum");

        // Two schemes times two backgrounds times five foregrounds make 20 rows, tagged like "dark
        // primary on card".
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            for (const char *background : {"canvas", "card"}) {
                const auto row = [&](const char *foreground, double minimum) {
                    QTest::addRow("%s %s on %s", scheme, foreground, background)
                        << dark << QString::fromLatin1(foreground)
                        << QString::fromLatin1(background) << minimum;
                };
                // 7:1 and 4.5:1 are the WCAG ratios for body text at levels AAA and AA.
                row("primaryText", 7.0);
                row("secondaryText", 4.5);
                // Today's light primary stays as it is: large text and symbols only need 3:1.
                row("primary", dark ? 4.5 : 3.0);
                row("red", 3.0);
                row("orange", 3.0);
            }
        }
    }

    void readableOnTheBackground()
    {
        QFETCH(bool, dark);
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(double, minimum);
        Appearance::apply(dark ? ColorScheme::dark : ColorScheme::light);
        // The light orange is the desktop's system orange, kept exactly; on white it reads at
        // 2.2:1, so it marks rather than carries meaning.
        QEXPECT_FAIL(
            "light orange on canvas", "the light scheme's orange is kept as it was", Continue);
        QEXPECT_FAIL(
            "light orange on card", "the light scheme's orange is kept as it was", Continue);
        const double ratio = contrast(sharedColour(foreground), sharedColour(background));
        // On failure, the message shows the ratio found, for example "2.20:1".
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    void detect_data()
    {
        QTest::addColumn<QByteArray>("variable"); // unset when null
        QTest::addColumn<bool>("darkPalette");
        QTest::addColumn<bool>("dark");

        // The variable wins only when, after trimming and ignoring case, it names a scheme; an
        // unknown word or an empty value leaves the choice to the palette.
        QTest::newRow("light desktop") << QByteArray() << false << false;
        QTest::newRow("dark desktop") << QByteArray() << true << true;
        QTest::newRow("pinned dark on a light desktop") << QByteArray("dark") << false << true;
        QTest::newRow("pinned light on a dark desktop") << QByteArray("light") << true << false;
        QTest::newRow("spelled loosely") << QByteArray(" Dark ") << false << true;
        QTest::newRow("unknown word: the desktop decides") << QByteArray("sepia") << true << true;
        QTest::newRow("empty: the desktop decides") << QByteArray("") << true << true;
    }

    void detect()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, darkPalette);
        QFETCH(bool, dark);
        // A null array leaves the variable unset, while the empty row sets it to an empty value.
        if (!variable.isNull())
            qputenv(Appearance::environmentVariable.data(), variable);
        // Dark window with light text against light window with dark text, far enough apart that
        // either reading is clear.
        const QPalette platform = darkPalette
            ? paletteWith(QColor(0x20, 0x20, 0x20), QColor(0xee, 0xee, 0xee))
            : paletteWith(QColor(0xef, 0xef, 0xef), QColor(0x10, 0x10, 0x10));
        QCOMPARE(Appearance::detect(platform), dark ? ColorScheme::dark : ColorScheme::light);
    }

    void darkAndBackRestoresEveryColour()
    {
        // The desktop palette must read as light at the start, and applying light must leave the
        // application palette exactly as the desktop gave it.
        const QPalette platform = QApplication::palette();
        QCOMPARE(Appearance::fromPalette(platform), ColorScheme::light);
        Appearance::apply(ColorScheme::light);
        QCOMPARE(QApplication::palette(), platform);

        Appearance::apply(ColorScheme::dark);
        QCOMPARE(Appearance::current(), ColorScheme::dark);
        QCOMPARE(Style::primaryText, QColor(0xf5, 0xf5, 0xf7));
        QCOMPARE(Style::controlBackground, QColor(0x2c, 0x2c, 0x2e));
        QCOMPARE(Style::orange, QColor(0xff, 0x9f, 0x0a));
        QCOMPARE(Style::red, QColor(0xff, 0x45, 0x3a));
        QCOMPARE(Brand::canvas, QColor(0x1c, 0x1c, 0x1e));
        QCOMPARE(Brand::card, QColor(0x2c, 0x2c, 0x2e));
        // The dark scheme's primary is lighter than the light one's, so it stands out on the dark
        // canvas.
        QVERIFY(Brand::primary.lightnessF() > Brand::lightPalette.primary.lightnessF());
        // Qt's own widgets take the dark palette.
        QCOMPARE(QApplication::palette().color(QPalette::Window), Brand::canvas);
        QCOMPARE(QApplication::palette().color(QPalette::WindowText), Style::primaryText);
        // A widget created after apply takes the application palette, so its text and base follow
        // the dark scheme.
        QLineEdit field;
        QCOMPARE(field.palette().color(QPalette::Text), Style::primaryText);
        QCOMPARE(field.palette().color(QPalette::Base), Brand::card);
        QCOMPARE(Appearance::fromPalette(QApplication::palette()), ColorScheme::dark);

        Appearance::apply(ColorScheme::light);
        QCOMPARE(Appearance::current(), ColorScheme::light);
        // Exactly the light values, as the views have always drawn them.
        QCOMPARE(Style::primaryText, QColor(0x1d, 0x1d, 0x1f));
        QCOMPARE(Style::secondaryText, QColor(0x6e, 0x6e, 0x73));
        QCOMPARE(Style::tertiaryText, QColor(0xa1, 0xa1, 0xa6));
        QCOMPARE(Style::controlBackground, QColor(0xf2, 0xf2, 0xf7));
        QCOMPARE(Style::orange, QColor(0xff, 0x95, 0x00));
        QCOMPARE(Style::red, QColor(0xff, 0x3b, 0x30));
        QCOMPARE(Brand::primary, Brand::detail::rgbF(0.424, 0.388, 1.0));
        QCOMPARE(Brand::light, Brand::detail::rgbF(0.608, 0.561, 1.0));
        QCOMPARE(Brand::canvas, QColor(Qt::white));
        QCOMPARE(Brand::card, QColor(Qt::white));
        QCOMPARE(Brand::hairline, Brand::detail::rgbF(0.424, 0.388, 1.0, 0.13));
        // And the desktop's own palette is back.
        QCOMPARE(QApplication::palette(), platform);
        // A widget created after switching back gets the desktop's own base colour.
        const QLineEdit later;
        QCOMPARE(later.palette().color(QPalette::Base), platform.color(QPalette::Base));
    }

    void followingAppliesOnlyAChange()
    {
        // After follow, both the current scheme and the shared colours change, as apply does.
        Appearance::follow(ColorScheme::dark);
        QCOMPARE(Appearance::current(), ColorScheme::dark);
        QCOMPARE(Brand::canvas, Brand::darkPalette.canvas);
        const QPalette dark = QApplication::palette();
        // Following the scheme already in force must leave the application palette equal to the
        // one it set before.
        Appearance::follow(ColorScheme::dark);
        QCOMPARE(QApplication::palette(), dark);
        Appearance::follow(ColorScheme::light);
        QCOMPARE(Brand::canvas, Brand::lightPalette.canvas);
        QCOMPARE(Appearance::fromPalette(QApplication::palette()), ColorScheme::light);
    }

    void thePaletteKeepsDisabledTextApart_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void thePaletteKeepsDisabledTextApart()
    {
        QFETCH(bool, dark);
        // Builds the scheme's palette without applying it, then checks it reads back as the same
        // scheme.
        const QPalette palette = Appearance::palette(dark ? ColorScheme::dark : ColorScheme::light);
        QCOMPARE(Appearance::fromPalette(palette), dark ? ColorScheme::dark : ColorScheme::light);
        const QColor window = palette.color(QPalette::Window);
        QVERIFY(contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)) >= 7.0);
        QVERIFY(
            contrast(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight))
            >= 4.5);
        QVERIFY(contrast(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Base))
            >= 4.5);
        // Disabled text must differ from active text, yet still stand apart from the window
        // background.
        QVERIFY(palette.color(QPalette::Disabled, QPalette::Text)
            != palette.color(QPalette::Active, QPalette::Text));
        QVERIFY(contrast(palette.color(QPalette::Disabled, QPalette::WindowText), window) > 1.5);
    }
};

QTEST_MAIN(TestColorScheme)
#include "tst_colorscheme.moc"

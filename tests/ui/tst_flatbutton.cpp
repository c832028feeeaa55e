// The panel's flat buttons, drawn by the program: the colours of each state, the size the padding
// gives, and that what is drawn is what the state says.
#include "ui/FlatButton.h"

#include <QCursor>
#include <QImage>
#include <QStyle>
#include <QTest>

using namespace tokala;

namespace {

// All seven colours differ, so each comparison below can pass only when the button picked the
// colour of the expected state.
const QColor ink(0x11, 0x22, 0x33);
const QColor hoverInk(0x00, 0x7a, 0xff);
const QColor checkedInk(0xaa, 0x00, 0x00);
const QColor fill(0xee, 0xee, 0xee);
const QColor hoverFill(0xdd, 0xee, 0xff);
const QColor checkedFill(0xff, 0xff, 0xff);
const QColor disabledFill(0xcc, 0xcc, 0xcc);

// Padding of 6 on the left and right and 2 on the top and bottom: sizeIsTheContentAndThePadding
// adds 12 to the width and 4 to the height for it.
FlatButton::Look fullLook()
{
    return {.text = ink,
        .hoverText = hoverInk,
        .checkedText = checkedInk,
        .fill = fill,
        .hoverFill = hoverFill,
        .checkedFill = checkedFill,
        .disabledFill = disabledFill,
        .padding = QMargins(6, 2, 6, 2),
        .radius = 4};
}

// Shown where the pointer is not, so that nothing is hovered.
void showAwayFromThePointer(QWidget &window)
{
    // The pointer goes to the screen corner and the window well away from it, so any hover colour
    // seen must come from focus.
    QCursor::setPos(0, 0);
    window.move(400, 400);
    window.show();
}

// The colour in the middle of the button's left padding: fill only, no text or icon.
QColor fillPixel(FlatButton &button)
{
    // grab paints the widget into a pixmap. x = 2 lies inside the 6-pixel left padding, and at
    // half height the radius-4 corners do not reach it.
    const QImage image = button.grab().toImage();
    return image.pixelColor(2, image.height() / 2);
}

} // namespace

class TestFlatButton final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a state and the fill and text colours it must produce.
    void coloursFollowTheState_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");

        QTest::newRow("at rest") << true << false << false << fill << ink;
        QTest::newRow("checked") << true << true << false << checkedFill << checkedInk;
        // Focus takes hover's fill but keeps the plain ink, not the hover text colour.
        QTest::newRow("keyboard focus shows as hover") << true << false << true << hoverFill << ink;
        // Disabled text is the normal ink at alpha 102 (40% of 255), not a colour of its own.
        QTest::newRow("disabled") << false << false << false << disabledFill
                                  << QColor(ink.red(), ink.green(), ink.blue(), 102);
    }

    void coloursFollowTheState()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        QFETCH(bool, focused);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        QWidget window;
        // Parented to the window, which deletes it at the end of the test.
        auto *button = new FlatButton(fullLook(), &window);
        button->setText(QStringLiteral("签到"));
        button->setCheckable(true);
        button->setChecked(checked);
        button->setEnabled(enabled);
        // Only the focus row lets the button take focus, so the other rows cannot be drawn with
        // the hover fill when the window activates.
        button->setFocusPolicy(focused ? Qt::StrongFocus : Qt::NoFocus);
        button->resize(button->sizeHint());
        showAwayFromThePointer(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus is given only after the window is exposed and activated; hasFocus is checked so a
        // refused activation fails here rather than at the colour checks.
        if (focused) {
            window.activateWindow();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
        }

        // The reported colours and the drawn pixel are both compared, so painting must agree with
        // the state the button reports.
        QCOMPARE(button->currentFill(), fill);
        QCOMPARE(button->currentText(), text);
        QCOMPARE(fillPixel(*button), fill);
    }

    void aFocusRingReplacesTheFocusFill()
    {
        QWidget window;
        // Only text, ring and padding are set, so every fill is left at its default.
        FlatButton::Look look {.text = ink, .focusRing = hoverInk, .padding = QMargins(6, 6, 6, 6)};
        auto *button = new FlatButton(look, &window);
        button->setText(QStringLiteral("撤销"));
        button->setFocusPolicy(Qt::StrongFocus);
        button->resize(button->sizeHint());
        showAwayFromThePointer(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        button->setFocus(Qt::TabFocusReason);

        // An invalid colour means no fill is painted while the ring is shown.
        QVERIFY(!button->currentFill().isValid());
        const QImage image = button->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, 0), hoverInk); // the ring's top edge
        // Inside the ring only the window shows through.
        QCOMPARE(image.pixelColor(image.width() / 2, 3), window.palette().color(QPalette::Window));
    }

    // withText is false only for icon only, where the text set in the test must not count toward
    // the size.
    void sizeIsTheContentAndThePadding_data()
    {
        QTest::addColumn<Qt::ToolButtonStyle>("style");
        QTest::addColumn<bool>("withText");
        QTest::newRow("icon only") << Qt::ToolButtonIconOnly << false;
        QTest::newRow("text only") << Qt::ToolButtonTextOnly << true;
        QTest::newRow("icon beside text") << Qt::ToolButtonTextBesideIcon << true;
    }

    void sizeIsTheContentAndThePadding()
    {
        QFETCH(Qt::ToolButtonStyle, style);
        QFETCH(bool, withText);
        FlatButton button(fullLook());
        button.setToolButtonStyle(style);
        button.setText(QStringLiteral("小程序入口 ›"));
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        button.setIcon(QIcon(icon));
        button.setIconSize(QSize(16, 16));

        const QFontMetrics metrics(button.font());
        // Worked example: icon beside text with a 60-pixel text gives width 16 + 60 + 4 = 80 and
        // height max(16, font height), so the hint is 92 by font height plus 4.
        const int textWidth = metrics.horizontalAdvance(button.text());
        int width = 0;
        if (style != Qt::ToolButtonTextOnly)
            width += 16;
        if (withText)
            width += textWidth + (style == Qt::ToolButtonTextBesideIcon ? 4 : 0);
        const int height
            = std::max(style != Qt::ToolButtonTextOnly ? 16 : 0, withText ? metrics.height() : 0);
        QCOMPARE(button.sizeHint(), QSize(width + 12, height + 4));
        // An equal minimum keeps layouts from squeezing the button below its content.
        QCOMPARE(button.minimumSizeHint(), button.sizeHint());
    }

    // A tab drawn bold when checked keeps its size when it is checked.
    void boldWhenCheckedKeepsItsSize()
    {
        FlatButton::Look look = fullLook();
        look.boldWhenChecked = true;
        FlatButton button(look);
        button.setText(QStringLiteral("全部提醒"));
        button.setCheckable(true);
        // The hint is taken while unchecked; it must already leave room for the bold text, checked
        // below as bold width plus 12.
        const QSize unchecked = button.sizeHint();
        button.setChecked(true);
        QCOMPARE(button.sizeHint(), unchecked);
        QFont bold = button.font();
        bold.setWeight(QFont::DemiBold);
        QVERIFY(unchecked.width() >= QFontMetrics(bold).horizontalAdvance(button.text()) + 12);
    }

    void drawsWithoutAStyleSheet()
    {
        FlatButton button(fullLook());
        QVERIFY(button.styleSheet().isEmpty());
        // When a style sheet applies, Qt wraps the style in QStyleSheetStyle, so this checks that
        // no sheet reaches the button from anywhere.
        QVERIFY(qstrcmp(button.style()->metaObject()->className(), "QStyleSheetStyle") != 0);
    }
};

// QTEST_MAIN creates a QApplication, which the shown windows need.
QTEST_MAIN(TestFlatButton)
#include "tst_flatbutton.moc"

// The slim scroll bar of the panel's lists under the offscreen platform, drawn by a style of its
// own with no style sheet anywhere: its width, margins and handle, what a grab of the window shows
// (only the handle, darker under the pointer, and the window's background everywhere else),
// paging from the track, dragging the handle and the wheel.
#include "Settle.h"

#include "account/AuthStore.h"
#include "panel/PanelContent.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "store/ReminderStore.h"
#include "ui/SlimScrollBarStyle.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The grabbed pixels are compared with this exact colour, so any painting of the track, the
// margins or the viewport shows up as a mismatch.
const QColor background(0x78, 0xc8, 0xf0);

constexpr int manyRows = 200; // the handle is at its shortest
constexpr int someRows = 14; // a handle longer than the shortest

// A window of `background` whose only content is a list of `rows` completed reminders.
class Scene final
{
public:
    // Builds the whole scene at once; the window is shown at the end, but its geometry is only
    // settled after shown() returns true.
    explicit Scene(int rows)
    {
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, background);
        m_window.setPalette(palette);
        auto *layout = new QVBoxLayout(&m_window);
        // Without margins the list fills the window, so the bar's height is the list's full
        // height.
        layout->setContentsMargins(0, 0, 0, 0);
        m_list = new PanelListView(m_environment, &m_window);
        layout->addWidget(m_list);
        QList<Reminder> completed;
        for (int row = 0; row < rows; ++row) {
            Reminder reminder;
            reminder.id = QString::number(row);
            reminder.title = u"提醒 %1"_s.arg(row);
            reminder.status = u"completed"_s;
            reminder.nextDate = u"2026-05-06"_s;
            completed.append(reminder);
        }
        const PanelDays days {DayKey(u"2026-05-07"_s), DayKey(u"2026-05-08"_s)};
        m_list->panelModel()->setContent(PanelContents::done(days, completed, true));
        // A fixed window size means the handle's geometry depends only on the row count and the
        // value.
        m_window.resize(260, 320);
        m_window.show();
    }
    Q_DISABLE_COPY_MOVE(Scene)

    [[nodiscard]] bool shown()
    {
        // Fails if the window is not exposed in time; otherwise pending events are run so that
        // layout has given the bar its final range and size before anything is measured.
        if (!QTest::qWaitForWindowExposed(&m_window))
            return false;
        runPendingEvents();
        return true;
    }

    [[nodiscard]] QWidget &window() { return m_window; }
    [[nodiscard]] PanelListView &list() const { return *m_list; }
    [[nodiscard]] QScrollBar &bar() const { return *m_list->verticalScrollBar(); }

    // What the window shows at `position` of `widget`.
    [[nodiscard]] QColor shownAt(const QWidget &widget, const QPoint &position)
    {
        // Grabbing the whole window gives the composite of window, list and bar, which is what is
        // on screen; the point is mapped from the widget's coordinates into the window's.
        return m_window.grab().toImage().pixelColor(widget.mapTo(&m_window, position));
    }

    // Points the mouse at `position` of the bar, as the platform does.
    void pointAt(const QPoint &position)
    {
        // The move is sent to the window's handle rather than to the bar, so hover reaches the bar
        // along the same route as a real pointer, and the style can see which part is under it.
        QTest::mouseMove(m_window.windowHandle(), bar().mapTo(&m_window, position));
        runPendingEvents();
    }

private:
    // Members are built in order, so the store and the auth store exist before the environment
    // takes them. In reverse order the window goes first, and with it its child list, before the
    // environment that the list was built with.
    AuthStore m_auth;
    ReminderStore m_store;
    PanelEnvironment m_environment {m_auth, m_store};
    QWidget m_window;
    PanelListView *m_list = nullptr;
};

// Rebuilds by hand the slider option the bar gives its style, so that its parts can be asked from
// the style outside the widget; the value fields and the appearance of inversion mirror the bar's
// current state.
QStyleOptionSlider optionOf(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return option;
}

// The rectangle of one part, in the bar's own coordinates.
QRect partOf(const QScrollBar &bar, QStyle::SubControl part)
{
    const QStyleOptionSlider option = optionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

// Which part the style says lies under `position`, or SC_None where nothing can be hit.
QStyle::SubControl partAt(const QScrollBar &bar, const QPoint &position)
{
    const QStyleOptionSlider option = optionOf(bar);
    return bar.style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, position, &bar);
}

// Black at `alpha` over the background.
QColor handleOver(int alpha)
{
    // Integer division truncates. Alpha 0 keeps the channel and 255 gives black; for red 120 and
    // alpha 51, this is 120 * 204 / 255 = 96.
    const auto blend = [alpha](int channel) { return channel * (255 - alpha) / 255; };
    return {blend(background.red()), blend(background.green()), blend(background.blue())};
}

bool near(const QColor &seen, const QColor &expected)
{
    // Two steps per channel absorb rounding differences between this blend and the painter's.
    constexpr int tolerance = 2;
    return qAbs(seen.red() - expected.red()) <= tolerance
        && qAbs(seen.green() - expected.green()) <= tolerance
        && qAbs(seen.blue() - expected.blue()) <= tolerance;
}

QByteArray describe(const QColor &seen, const QColor &expected)
{
    // A message for a failed check, giving both colours by name.
    return (u"seen "_s + seen.name() + u", expected "_s + expected.name()).toUtf8();
}

// Where the bar's value is, as a share of its range.
enum class At { top, middle, bottom };

void scrollTo(QScrollBar &bar, At at)
{
    // The enum's order indexes the offsets: top, middle, bottom. With a range of 0 to 99, middle
    // sets 49, because the half is truncated.
    const int span = bar.maximum() - bar.minimum();
    const int offsets[] = {0, span / 2, span};
    bar.setValue(bar.minimum() + offsets[int(at)]);
}

} // namespace

class TestSlimScrollBar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noStyleSheetAnywhere()
    {
        Scene scene(manyRows);
        QVERIFY(scene.shown());
        const QScrollBar &bar = scene.bar();

        // No style sheet on the application, window, list or bar.
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(scene.window().styleSheet().isEmpty());
        QVERIFY(scene.list().styleSheet().isEmpty());
        QVERIFY(bar.styleSheet().isEmpty());
        // Qt puts a QStyleSheetStyle between a widget and its style once a sheet applies, so its
        // absence shows the bar is drawn by the slim style itself.
        QVERIFY(!scene.list().style()->inherits("QStyleSheetStyle"));
        QVERIFY(!bar.style()->inherits("QStyleSheetStyle"));
        QVERIFY(qobject_cast<SlimScrollBarStyle *>(bar.style()));
        // The list keeps the application's style, whose answers the bar's style passes on.
        QVERIFY(scene.list().style() == QApplication::style());
        // An answer the slim style doesn't give itself must match the application style's.
        QCOMPARE(bar.style()->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition),
            QApplication::style()->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition));
    }

    void handleWithinMargins_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<At>("at");

        // Both lengths at three values each, six rows in all.
        for (const int rows : {manyRows, someRows}) {
            const char *list = rows == manyRows ? "long list" : "short list";
            QTest::addRow("%s, top", list) << rows << At::top;
            QTest::addRow("%s, middle", list) << rows << At::middle;
            QTest::addRow("%s, bottom", list) << rows << At::bottom;
        }
    }

    void handleWithinMargins()
    {
        QFETCH(int, rows);
        QFETCH(At, at);
        Scene scene(rows);
        QVERIFY(scene.shown());
        QScrollBar &bar = scene.bar();
        QVERIFY(bar.isVisible());
        // Without a range the handle has no run, and the positions below would coincide.
        QVERIFY(bar.maximum() > bar.minimum());
        scrollTo(bar, at);

        // An 8 pixel bar with a groove inset by 1 at each side and 2 at each end leaves the handle
        // 6 wide, starting at column 1.
        QCOMPARE(bar.width(), 8);
        QCOMPARE(bar.height(), scene.list().height());
        const QRect handle = partOf(bar, QStyle::SC_ScrollBarSlider);
        const QRect groove = partOf(bar, QStyle::SC_ScrollBarGroove);
        QCOMPARE(groove, bar.rect().adjusted(1, 2, -1, -2));
        QCOMPARE(handle.left(), 1);
        QCOMPARE(handle.width(), 6);
        QVERIFY(groove.contains(handle));
        QVERIFY(handle.height() >= 28);
        // The handle's length shows the share of the list on screen.
        const int span = bar.maximum() - bar.minimum();
        // The groove's height split in the ratio of page to page plus span. For a span equal to
        // the page step and a groove of 316, this gives half, 158; the handle never goes below 28.
        const int shown = groove.height() * bar.pageStep() / (span + bar.pageStep());
        QCOMPARE(handle.height(), qMax(28, shown));
        if (rows == someRows)
            QVERIFY(handle.height() > 28);

        // It runs from the top of the groove to its bottom as the value goes through its range.
        const int run = groove.height() - handle.height();
        const int offsets[] = {0, run / 2, run};
        // One pixel of slack for rounding when the value is turned into a position.
        QVERIFY(qAbs(handle.top() - groove.top() - offsets[int(at)]) <= 1);
        if (at == At::bottom)
            QCOMPARE(handle.bottom(), bar.height() - 3);

        // No arrows and no buttons at the ends, and nothing to hit in the margins.
        for (const QStyle::SubControl part : {QStyle::SC_ScrollBarAddLine,
                 QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast})
            QVERIFY(partOf(bar, part).isEmpty());
        QCOMPARE(partAt(bar, handle.center()), QStyle::SC_ScrollBarSlider);
        // The top and bottom margins and the left column hit nothing, even though they are inside
        // the bar.
        QCOMPARE(partAt(bar, QPoint(4, 0)), QStyle::SC_None);
        QCOMPARE(partAt(bar, QPoint(4, bar.height() - 1)), QStyle::SC_None);
        QCOMPARE(partAt(bar, QPoint(0, handle.center().y())), QStyle::SC_None);
        // At the top there is no track above the handle, and at the bottom none below it, so those
        // checks are skipped there.
        if (at != At::top)
            QCOMPARE(partAt(bar, QPoint(4, handle.top() - 1)), QStyle::SC_ScrollBarSubPage);
        if (at != At::bottom)
            QCOMPARE(partAt(bar, QPoint(4, handle.bottom() + 1)), QStyle::SC_ScrollBarAddPage);
    }

    void paintsOnlyTheHandle_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<int>("alpha");

        // Only a pointer on the handle raises the alpha; a pointer on the track leaves it resting.
        QTest::newRow("no pointer") << u"none"_s << SlimScrollBarStyle::restingAlpha;
        QTest::newRow("pointer on the track") << u"track"_s << SlimScrollBarStyle::restingAlpha;
        QTest::newRow("pointer on the handle") << u"handle"_s << SlimScrollBarStyle::activeAlpha;
    }

    void paintsOnlyTheHandle()
    {
        QFETCH(QString, pointer);
        QFETCH(int, alpha);
        Scene scene(manyRows);
        QVERIFY(scene.shown());
        QScrollBar &bar = scene.bar();
        const QRect handle = partOf(bar, QStyle::SC_ScrollBarSlider);
        // The bar is not scrolled here, so the handle is at the top and the add-page track takes
        // the rest of the groove.
        const QRect track = partOf(bar, QStyle::SC_ScrollBarAddPage);
        if (pointer == u"handle")
            scene.pointAt(handle.center());
        else if (pointer == u"track")
            scene.pointAt(track.center());

        const QColor seen = scene.shownAt(bar, handle.center());
        QVERIFY2(near(seen, handleOver(alpha)), describe(seen, handleOver(alpha)).constData());
        // The window's background where the track, the arrows and the margins would be.
        const int middle = handle.center().y();
        // The track's middle, the first two rows (top margin), the last row, and columns 0 and 7
        // (side margins) beside the handle must all show the window itself.
        for (const QPoint position : {track.center(), QPoint(4, 0), QPoint(4, 1),
                 QPoint(4, bar.height() - 1), QPoint(0, middle), QPoint(7, middle)}) {
            const QColor there = scene.shownAt(bar, position);
            QVERIFY2(there == background,
                (describe(there, background) + " at " + QByteArray::number(position.x()) + ","
                    + QByteArray::number(position.y()))
                    .constData());
        }
    }

    // Below the rows of a short list lies the window, neither the list nor its viewport painted.
    void listShowsTheWindowBehind()
    {
        // A single row doesn't fill the list, so the bar has no range and is hidden.
        Scene scene(1);
        QVERIFY(scene.shown());
        QVERIFY(!scene.bar().isVisible());
        QWidget &viewport = *scene.list().viewport();
        // Four pixels above the viewport's bottom, well below the only row, where no index is
        // found.
        const QPoint below(viewport.width() / 2, viewport.height() - 4);
        QVERIFY(!scene.list().indexAt(below).isValid());
        QCOMPARE(scene.shownAt(viewport, below), background);
        // Near the list's top right, where a visible bar would be drawn.
        QCOMPARE(scene.shownAt(scene.list(), QPoint(scene.list().width() - 2, 2)), background);
    }

    void clickOnTheTrackPages_data()
    {
        QTest::addColumn<At>("at");
        QTest::addColumn<bool>("below");

        // At the top there is only track below the handle, and at the bottom only above, so those
        // rows test just one side.
        QTest::newRow("top, below the handle") << At::top << true;
        QTest::newRow("middle, below the handle") << At::middle << true;
        QTest::newRow("middle, above the handle") << At::middle << false;
        QTest::newRow("bottom, above the handle") << At::bottom << false;
    }

    void clickOnTheTrackPages()
    {
        QFETCH(At, at);
        QFETCH(bool, below);
        Scene scene(manyRows);
        QVERIFY(scene.shown());
        QScrollBar &bar = scene.bar();
        scrollTo(bar, at);
        const int before = bar.value();
        const QRect page
            = partOf(bar, below ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
        QVERIFY(!page.isEmpty());

        // A single left click at the middle of the chosen track.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, page.center());

        // The value moves by exactly one page step towards the click, not to the clicked point.
        QCOMPARE(bar.value(), before + (below ? bar.pageStep() : -bar.pageStep()));
    }

    void dragMovesTheValue_data()
    {
        QTest::addColumn<At>("at");
        QTest::addColumn<int>("distance");

        QTest::newRow("from the top, a little") << At::top << 10;
        QTest::newRow("from the top, further") << At::top << 120;
        QTest::newRow("from the top, past the end") << At::top << 1000;
        QTest::newRow("from the middle, up") << At::middle << -50;
        QTest::newRow("from the bottom, past the start") << At::bottom << -1000;
    }

    void dragMovesTheValue()
    {
        QFETCH(At, at);
        QFETCH(int, distance);
        Scene scene(manyRows);
        QVERIFY(scene.shown());
        QScrollBar &bar = scene.bar();
        scrollTo(bar, at);
        const QRect groove = partOf(bar, QStyle::SC_ScrollBarGroove);
        const QRect handle = partOf(bar, QStyle::SC_ScrollBarSlider);
        // The pixels the handle's top can travel within the groove.
        const int run = groove.height() - handle.height();
        // The handle's new offset is clamped to 0..run before it is mapped to a value. Moving 1000
        // from the top clamps to run, which maps to the maximum, and -1000 from the bottom clamps
        // to 0, which maps to the minimum.
        const int expected = QStyle::sliderValueFromPosition(bar.minimum(), bar.maximum(),
            qBound(0, handle.top() - groove.top() + distance, run), run);
        const QPoint grip = handle.center();

        QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
        // A move halfway, with the button held, before the final move and the release.
        QTest::mouseMove(&bar, grip + QPoint(0, distance / 2));
        QTest::mouseMove(&bar, grip + QPoint(0, distance));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, grip + QPoint(0, distance));

        QCOMPARE(bar.value(), expected);
        // The same bar as seen through the list, which is where the list takes its scrolling from.
        QCOMPARE(scene.list().verticalScrollBar()->value(), expected);
        if (qAbs(distance) == 1000)
            QCOMPARE(bar.value(), distance > 0 ? bar.maximum() : bar.minimum());
    }

    void wheelScrolls_data()
    {
        QTest::addColumn<bool>("overBar");

        QTest::newRow("over the rows") << false;
        QTest::newRow("over the bar") << true;
    }

    void wheelScrolls()
    {
        QFETCH(bool, overBar);
        Scene scene(manyRows);
        QVERIFY(scene.shown());
        QScrollBar &bar = scene.bar();
        // The wheel goes either to the bar or to the rows' viewport; both must scroll the same
        // bar.
        QWidget *target = overBar ? static_cast<QWidget *>(&bar) : scene.list().viewport();
        const QPointF position = QRectF(target->rect()).center();
        const auto turn = [&](int angle) {
            // An angle delta of -120 is one notch down; the pixel delta is left empty, so only the
            // angle counts.
            QWheelEvent wheel(position, target->mapToGlobal(position), QPoint(), QPoint(0, angle),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        };

        // The scene starts unscrolled, so one notch down must leave 0.
        turn(-120);
        const int down = bar.value();
        QVERIFY(down > 0);
        turn(-120);
        QVERIFY(bar.value() > down);
        // Two notches up undo the two notches down exactly, bringing the value back to 0.
        turn(120);
        turn(120);
        QCOMPARE(bar.value(), 0);
    }
};

// QTEST_MAIN supplies main with a QApplication, which the widgets of every test need.
QTEST_MAIN(TestSlimScrollBar)
#include "tst_slimscrollbar.moc"

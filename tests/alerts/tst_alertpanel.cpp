// The floating alert panel under the offscreen platform: how long it stays and how it counts
// down, its place, size and window kind, a newer alert replacing it, closing it, and the shared
// alert sound with its fallback; the actions of a reminder's alert (完成, 稍后提醒 and its menu).
//
// Every test runs on a mock clock. The countdown is driven tick by tick (the view's ticker
// stopped), except in the tests of the auto-close timer, which let the clock's time pass.
#include "LogCapture.h"
#include "MockClock.h"

#include "alerts/AlertPanel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Collects only the top-level panels that are still visible: a closed panel is hidden at once but
// stays a top-level widget until its deferred deletion runs, so it must not count.
QList<AlertPanelView *> visiblePanels()
{
    QList<AlertPanelView *> panels;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<AlertPanelView *>(widget); panel && panel->isVisible())
            panels.append(panel);
    }
    return panels;
}

QString labelText(const AlertPanelView &view, const char *name)
{
    const auto *label = view.findChild<QLabel *>(QLatin1StringView(name));
    // A missing label yields a placeholder naming it instead of a null dereference, so a QCOMPARE
    // against it fails with a readable message.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1StringView(name));
}

// How many pixels across the middle of the progress bar are painted in the brand's purple
// rather than the grey of the track.
int filledWidth(const AlertPanelView &view)
{
    // Returns -1 when the view has no child named progressBar, which no expected width in these
    // tests can match.
    auto *bar = view.findChild<QWidget *>(QStringLiteral("progressBar"));
    if (!bar)
        return -1;
    // The bar is grabbed into an image and converted to ARGB32 so that pixel() returns comparable
    // 32-bit values whatever format the grab produced.
    const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int y = image.height() / 2;
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        // A pixel counts as filled when it is mostly opaque and its blue channel exceeds its red
        // by more than 60; the track's grey has about equal channels, so it falls below that
        // margin.
        if (qAlpha(pixel) > 128 && qBlue(pixel) - qRed(pixel) > 60)
            ++filled;
    }
    // The grab is in device pixels, so dividing by the image's device pixel ratio turns the count
    // into logical pixels comparable with the widget's width().
    return int(filled / image.devicePixelRatio());
}

// The subtitle goes into the alert's body field; no reminder id is set, so panels shown through
// this helper have no action buttons.
void showAlert(AlertPanel &panel, const QString &title, const QString &subtitle, int seconds)
{
    panel.show({.title = title, .body = subtitle, .seconds = seconds});
}

// Each call advances the view's countdown by one tick, as its stopped ticker would have; the test
// data counts these ticks as 0.05 s each.
void tick(AlertPanelView &view, int times)
{
    for (int i = 0; i < times; ++i)
        view.tick();
}

// Carries out the deletions that closed panels asked for (deleteLater).
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The mock clock of one test function, installed for as long as this lives.
struct InstalledClock final {
    // Installing the mock clock returns a guard; keeping it in this struct lets the fixture hold
    // it in a std::optional and install or drop it per test with emplace() and reset().
    explicit InstalledClock(QDateTime now)
        : guard(MockClock::install(std::move(now)))
    { }
    MockClock::Guard guard;
};

} // namespace

class TestAlertPanel final : public QObject
{
    Q_OBJECT

private:
    // Read through the soundEnabled callback at each show, so a test can switch the sound off
    // after the panel was built.
    bool m_soundOn = true;
    // One sound object for the whole run, created in initTestCase, so every test's QSignalSpy can
    // watch the same started signal the panel triggers.
    std::unique_ptr<AlertSound> m_sound;
    // Empty outside a test function; init() emplaces it and cleanup() resets it.
    std::optional<InstalledClock> m_clock;
    // Rebuilt in init() for each test and destroyed in cleanup() before the clock is dropped.
    std::unique_ptr<AlertPanel> m_panel;

    // Valid only between init() and cleanup(), while m_clock holds a guard; it reaches the
    // installed MockClock through the guard's operator->.
    [[nodiscard]] MockClock &clock() const { return *m_clock->guard.operator->(); }

    // The panel on screen with its countdown stopped, to be driven by tick().
    AlertPanelView &shown(const QString &title, int seconds)
    {
        // The subtitle is fixed here; tests that use shown() check only the title, the countdown
        // or the geometry.
        showAlert(*m_panel, title, QStringLiteral("待办 · 09:30"), seconds);
        AlertPanelView *view = m_panel->panel();
        // shown() returns a reference, so a missing view aborts the run at once rather than
        // handing back a dangling one.
        if (!view)
            qFatal("show() left no panel");
        // With the ticker stopped, only tick() moves the countdown; the auto-close timer held by
        // the panel stays armed.
        view->ticker().stop();
        return *view;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The real alert sound: without an audio device it plays nothing, and must not hang.
        m_sound = std::make_unique<AlertSound>();
        // The bundled resource loaded, so the tests below exercise the real sound rather than its
        // fallback.
        QVERIFY(!m_sound->usesFallback());
    }

    void init()
    {
        m_clock.emplace(QDateTime(QDate(2026, 5, 7), QTime(9, 30), Qt::UTC));
        // Reset to on for every test, because soundFollowsTheSetting switches it off for one data
        // row.
        m_soundOn = true;
        AlertPanel::Options options;
        // The callback captures this and reads m_soundOn whenever it is called, so the panel
        // follows the current value rather than the value at construction.
        options.soundEnabled = [this] { return m_soundOn; };
        options.sound = m_sound.get();
        m_panel = std::make_unique<AlertPanel>(std::move(options));
    }

    void cleanup()
    {
        // The panel and its views go first, while the clock they were created under is still
        // installed; the clock is dropped only after that.
        m_panel.reset();
        m_clock.reset();
        // Every test must leave no visible panel behind, whether it closed its panel or left it
        // open for this reset.
        QVERIFY(visiblePanels().isEmpty());
    }

    void staysAtLeastTwoSeconds_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("countdown");

        // Any request below 2 seconds, including 0 and negative values, is raised to 2; the
        // countdown label then starts at "2s".
        QTest::newRow("0 s") << 0 << 2 << "2s";
        QTest::newRow("1 s") << 1 << 2 << "2s";
        QTest::newRow("negative") << -5 << 2 << "2s";
        QTest::newRow("2 s") << 2 << 2 << "2s";
        // A request at or above the 2-second floor is kept unchanged.
        QTest::newRow("the default 20 s") << 20 << 20 << "20s";
    }

    void staysAtLeastTwoSeconds()
    {
        QFETCH(int, requested);
        QFETCH(int, seconds);
        QFETCH(QString, countdown);

        showAlert(*m_panel, QStringLiteral("喝水"), QStringLiteral("健康 · 10:00"), requested);

        const AlertPanelView *view = m_panel->panel();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->seconds(), seconds);
        QCOMPARE(view->remaining(), double(seconds));
        QCOMPARE(labelText(*view, "countdown"), countdown);
        QCOMPARE(labelText(*view, "title"), QStringLiteral("喝水"));
        QCOMPARE(labelText(*view, "subtitle"), QStringLiteral("健康 · 10:00"));
        const Timer *timer = m_panel->timer();
        QVERIFY(timer && timer->isActive() && timer->isSingleShot());
        // The single-shot auto-close timer is armed for the whole stay, e.g. 20 s gives 20000 ms.
        QCOMPARE(timer->interval(), std::chrono::milliseconds(seconds * 1000));
        // No time has passed on the mock clock since show(), so the remaining time equals the full
        // interval.
        QCOMPARE(timer->remainingTime(), std::chrono::milliseconds(seconds * 1000));
    }

    void countdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("ticks"); // of 0.05 s
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("progress");

        // Progress is the share of time left: with 0 ticks on a 2 s alert it is 1.0, and
        // remaining() is seconds times progress.
        QTest::newRow("2 s, at once") << 2 << 0 << "2s" << 1.0;
        // One tick of 0.05 s out of 2 s leaves 1.95 s, progress 1.95 / 2 = 0.975, and the label
        // rounds 1.95 up to "2s".
        QTest::newRow("2 s, after 0.05 s") << 2 << 1 << "2s" << 0.975;
        QTest::newRow("2 s, after 0.95 s") << 2 << 19 << "2s" << 0.525;
        // After 20 ticks exactly 1.0 s is left, so the label reads "1s" and progress is 0.5.
        QTest::newRow("2 s, after 1 s") << 2 << 20 << "1s" << 0.5;
        // 39 ticks leave 0.05 s; the label still shows "1s", never "0s", while any time is left.
        QTest::newRow("2 s, 0.05 s left") << 2 << 39 << "1s" << 0.025;
        QTest::newRow("20 s, after 0.05 s") << 20 << 1 << "20s" << 0.9975;
        QTest::newRow("20 s, after 1 s") << 20 << 20 << "19s" << 0.95;
        // 210 ticks are 10.5 s; 9.5 s are left, the label rounds up to "10s" and progress is 9.5 /
        // 20 = 0.475.
        QTest::newRow("20 s, after 10.5 s") << 20 << 210 << "10s" << 0.475;
        QTest::newRow("20 s, 1 s left") << 20 << 380 << "1s" << 0.05;
    }

    void countdown()
    {
        QFETCH(int, seconds);
        QFETCH(int, ticks);
        QFETCH(QString, text);
        QFETCH(double, progress);
        AlertPanelView &view = shown(QStringLiteral("周会"), seconds);

        tick(view, ticks);

        QCOMPARE(view.countdownText(), text);
        QCOMPARE(labelText(view, "countdown"), text);
        QCOMPARE(view.remaining(), seconds * progress);
        QCOMPARE(view.progress(), progress);
        // None of these tick counts reaches the end, so the panel the test started with is still
        // the current one.
        QCOMPARE(m_panel->panel(), &view); // still open
    }

    void progressBarShrinks()
    {
        AlertPanelView &view = shown(QStringLiteral("交房租"), 2);
        const int width = view.findChild<QWidget *>(QStringLiteral("progressBar"))->width();
        // The bar must be wide enough that the 3-pixel tolerance below is small beside the widths
        // being compared.
        QVERIFY(width > 200);

        const int full = filledWidth(view);
        // 20 ticks of a 2 s alert leave half the time, so about half the bar stays filled.
        tick(view, 20);
        const int half = filledWidth(view);
        // 39 ticks in total leave 0.05 s, a fortieth of 2 s, so only about width / 40 stays
        // filled.
        tick(view, 19);
        const int last = filledWidth(view);

        // Within a few pixels of the share of time left (rounded ends, antialiasing).
        const auto near
            = [](int painted, double expected) { return qAbs(painted - expected) <= 3; };
        QVERIFY2(near(full, width), qPrintable(QStringLiteral("%1 of %2").arg(full).arg(width)));
        QVERIFY2(near(half, width / 2.0), qPrintable(QString::number(half)));
        QVERIFY2(near(last, width / 40.0), qPrintable(QString::number(last)));
        QVERIFY(last < half);
    }

    void closesWhenTheCountdownEnds()
    {
        AlertPanelView &view = shown(QStringLiteral("吃药"), 2);
        const QPointer<AlertPanelView> watched(&view);

        // 39 ticks leave one tick of time, so the panel is still open.
        tick(view, 39);
        QCOMPARE(m_panel->panel(), &view);
        // The 40th tick brings the remaining time to 0 and closes the panel at once.
        view.tick();

        QVERIFY(!m_panel->panel());
        QVERIFY(!m_panel->timer());
        QVERIFY(visiblePanels().isEmpty());
        // The closed panel was only scheduled for deletion; the QPointer becomes null once the
        // deferred deletes have run.
        runDeferredDeletes();
        QVERIFY(watched.isNull());
    }

    // The view holds the one deadline: its countdown reaching 0 asks once to be closed, and the
    // deadline is over with it.
    void closeIsRequestedOnce()
    {
        AlertPanelView &view = shown(QStringLiteral("吃药"), 2);
        QVERIFY(view.deadline().isActive());
        QCOMPARE(view.deadline().interval(), 2s);
        QSignalSpy requested(&view, &AlertPanelView::closeRequested);

        // 40 ticks use up the 2 seconds, and the extra tick after that must not emit
        // closeRequested again.
        tick(view, 40);
        view.tick();

        QCOMPARE(requested.count(), 1);
        QVERIFY(!view.deadline().isActive());
        QVERIFY(!view.ticker().isActive());
    }

    // Through the display interface, as the scheduling sees it.
    void showsAndClosesAsADisplay()
    {
        // The spy is set up before show() so that the sound started by the alert itself is
        // counted.
        QSignalSpy sounds(m_sound.get(), &AlertSound::started);
        AlertDisplay &display = *m_panel;
        display.show({.title = u"喝水"_qs, .body = u"健康 · 10:00"_qs, .seconds = 5});
        QCOMPARE(visiblePanels().size(), 1);
        QCOMPARE(m_panel->panel()->title(), u"喝水"_qs);
        QCOMPARE(m_panel->panel()->subtitle(), u"健康 · 10:00"_qs);
        QCOMPARE(m_panel->timer()->interval(), 5s);
        // The sound setting is on after init(), so showing one alert starts the sound exactly
        // once.
        QCOMPARE(sounds.count(), 1);
        display.close();
        QVERIFY(!m_panel->panel());
        QVERIFY(visiblePanels().isEmpty());
    }

    void autoClosesAfterItsSeconds()
    {
        // An earlier panel, replaced after a second: neither its timer nor its countdown may
        // close the newer one.
        showAlert(*m_panel, QStringLiteral("第一条"), QString(), 2);
        // The first panel's ticker runs on the mock clock, so one second of elapsed time equals 20
        // of its ticks.
        clock().elapse(1s);
        QCOMPARE(m_panel->panel()->remaining(), 1.0); // its ticker counted 20 ticks
        QCOMPARE(labelText(*m_panel->panel(), "countdown"), QStringLiteral("1s"));
        // Only the auto-close timer can close this one.
        const AlertPanelView &second = shown(QStringLiteral("第二条"), 2);

        // shown() stopped the second panel's ticker at 1 s, so its 2-second timer ends at 3 s;
        // 1300 ms later the clock is at 2.3 s, past the first panel's 2 s deadline.
        clock().elapse(1300ms); // past the end of the first one
        QCOMPARE(m_panel->panel(), &second);
        QCOMPARE(m_panel->panel()->title(), QStringLiteral("第二条"));

        // Not a millisecond before its 2 seconds, and at once when they are over.
        clock().elapse(2s - 1300ms - 1ms);
        // At 2.999 s the second panel, opened at 1 s, still has 1 ms left.
        QCOMPARE(m_panel->panel(), &second);
        // At exactly 3 s the second panel's 2 seconds are over and it closes.
        clock().elapse(1ms);
        QVERIFY(!m_panel->panel());
        QVERIFY(!m_panel->timer());
        QVERIFY(visiblePanels().isEmpty());
    }

    // The ticker, left running, counts the seconds down on its own and closes the panel.
    void tickerCountsDownByItself()
    {
        showAlert(*m_panel, QStringLiteral("喝水"), QString(), 3);
        const QPointer<AlertPanelView> view = m_panel->panel();
        QVERIFY(view && view->ticker().isActive());
        // The expectations below imply a tick of 50 ms: one tick of a 3 s alert leaves 2950 ms,
        // progress 2950 / 3000 = 59/60.
        QCOMPARE(view->ticker().interval(), AlertPanelView::tickInterval);

        clock().elapse(AlertPanelView::tickInterval);
        // 2950 ms left still rounds up to "3s".
        QCOMPARE(view->progress(), 59.0 / 60);
        QCOMPARE(labelText(*view, "countdown"), QStringLiteral("3s"));
        // The clock now stands at 2950 ms in total, leaving 50 ms: progress 50 / 3000 = 1/60,
        // label "1s".
        clock().elapse(2950ms - AlertPanelView::tickInterval);
        QCOMPARE(view->progress(), 1.0 / 60);
        QCOMPARE(labelText(*view, "countdown"), QStringLiteral("1s"));
        QCOMPARE(m_panel->panel(), view.data());
        clock().elapse(AlertPanelView::tickInterval);
        QVERIFY(!m_panel->panel());
        runDeferredDeletes();
        QVERIFY(view.isNull());
        // Once the panel is closed and deleted, neither its ticker nor its deadline remains armed
        // on the mock clock.
        QCOMPARE(clock().armedTimerCount(), 0);
    }

    void newerAlertReplacesTheOldOne()
    {
        QSignalSpy sounds(m_sound.get(), &AlertSound::started);
        showAlert(*m_panel, QStringLiteral("妈妈生日"), QStringLiteral("纪念日 · 08:00"), 20);
        const QPointer<AlertPanelView> first = m_panel->panel();
        const QPointer<const Timer> firstTimer = m_panel->timer();

        showAlert(*m_panel, QStringLiteral("交房租"), QStringLiteral("待办 · 08:00"), 20);

        const QList<AlertPanelView *> panels = visiblePanels();
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.first(), m_panel->panel());
        QCOMPARE(labelText(*panels.first(), "title"), QStringLiteral("交房租"));
        QCOMPARE(labelText(*panels.first(), "subtitle"), QStringLiteral("待办 · 08:00"));
        QCOMPARE(labelText(*panels.first(), "countdown"), QStringLiteral("20s"));
        // The replacement gets a new auto-close timer instead of reusing the first one.
        QVERIFY(m_panel->timer() != firstTimer);
        QCOMPARE(sounds.count(), 2); // restarted for the newer alert
        runDeferredDeletes();
        QVERIFY(first.isNull());
        QVERIFY(firstTimer.isNull());
        // The first panel's timers went with it, so only the two of the newer panel remain.
        QCOMPARE(clock().armedTimerCount(), 2); // the newer panel's ticker and deadline
    }

    void closeButtonClosesAtOnce()
    {
        showAlert(*m_panel, QStringLiteral("取快递"), QStringLiteral("待办 · 18:00"), 20);
        const QPointer<AlertPanelView> view = m_panel->panel();
        const QPointer<const Timer> timer = m_panel->timer();
        QToolButton *close = view->closeButton();
        QVERIFY(close && close->isVisible());

        // One click closes the panel without waiting for its countdown.
        QTest::mouseClick(close, Qt::LeftButton);

        QVERIFY(!m_panel->panel());
        QVERIFY(!m_panel->timer());
        QVERIFY(visiblePanels().isEmpty());
        runDeferredDeletes();
        QVERIFY(view.isNull());
        QVERIFY(timer.isNull()); // the auto-close timer fires nothing any more
        // No timer from the closed panel stays armed after the deferred deletes.
        QCOMPARE(clock().armedTimerCount(), 0);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("keepClear");
        QTest::addColumn<QPoint>("topLeft");

        const QRect screen(0, 0, 1280, 800);
        // The window is 330 wide and sits 16 from the right edge, so x = 1280 - 346 = 934; y is
        // the 16-pixel margin below the top.
        QTest::newRow("no tray known") << screen << QRect() << QPoint(1280 - 346, 16);
        QTest::newRow("offset screen")
            << QRect(100, 30, 1920, 1050) << QRect() << QPoint(100 + 1920 - 346, 46);
        // trayer and some other panels leave their height in the usable area.
        QTest::newRow("tray icon in a top panel over the corner")
            << screen << QRect(1240, 2, 24, 24) << QPoint(1280 - 346, 26 + 16);
        // An icon whose rect reaches y = 9 (top 0, height 10) pushes the panel down to 10 + 16 =
        // 26, even though it lies left of the panel's right edge.
        QTest::newRow("tray icon just inside the margin")
            << screen << QRect(1200, 0, 20, 10) << QPoint(1280 - 346, 10 + 16);
        // An icon far from the top-right corner does not move the panel, which stays at y = 16.
        QTest::newRow("tray icon at the top left, far away")
            << screen << QRect(4, 2, 24, 24) << QPoint(1280 - 346, 16);
        // An icon at the bottom of the screen leaves the top placement as it is.
        QTest::newRow("tray icon in a bottom panel")
            << screen << QRect(1240, 774, 24, 24) << QPoint(1280 - 346, 16);
        // The usable area starts at y = 28, below the icon's bottom at 26, so the icon changes
        // nothing and y = 28 + 16 = 44.
        QTest::newRow("panel already outside the usable area")
            << QRect(0, 28, 1280, 772) << QRect(1240, 2, 24, 24) << QPoint(1280 - 346, 44);
        // 300 - 346 would be negative, so x is held at the screen's left edge, 0.
        QTest::newRow("screen narrower than the window")
            << QRect(0, 0, 300, 800) << QRect() << QPoint(0, 16);
        // Below the icon y would be 50 + 16 = 66 and the 96-pixel panel would end at 162, past the
        // 120-pixel height; it is held so its bottom meets the usable area's bottom, y = 120 - 96
        // = 24.
        QTest::newRow("an icon that would push it off the bottom")
            << QRect(0, 0, 1280, 120) << QRect(1240, 0, 24, 50) << QPoint(1280 - 346, 120 - 96);
    }

    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, keepClear);
        QFETCH(QPoint, topLeft);
        // topLeftFor is a pure function of the usable area and the rect to keep clear, so
        // placement is checked without showing any window.
        QCOMPARE(AlertPanel::topLeftFor(available, keepClear), topLeft);
    }

    void showingKeepsTheTrayIconClear()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        // A 24-pixel icon at the top of the usable area, starting 30 pixels left of its right
        // edge, so it overlaps the panel's default place.
        const QRect icon(available.right() - 30, available.top(), 24, 24);
        m_panel->setKeepClear([icon] { return icon; });

        const AlertPanelView &view = shown(QStringLiteral("喝水"), 20);

        QVERIFY(!view.geometry().intersects(icon));
        // QRect::bottom() is top + height - 1, hence the + 1 before the 16-pixel margin.
        QCOMPARE(view.geometry().top(), icon.bottom() + 1 + 16);
        m_panel->setKeepClear({});
    }

    void placedTopRightOfTheScreen()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();

        const AlertPanelView &view = shown(QStringLiteral("喝水"), 20);

        // The content size of an alert without action buttons.
        QCOMPARE(view.size(), QSize(330, 96));
        QCOMPARE(view.frameGeometry(), view.geometry()); // no frame
        // Both margins are 16: the right edge lies 16 pixels inside the usable area and the top
        // edge 16 pixels below it.
        QCOMPARE(view.geometry().right(), available.right() - 16);
        QCOMPARE(view.geometry().top(), available.top() + 16);
        QCOMPARE(view.pos(), AlertPanel::topLeftFor(available));
        // The offset screen shows that x and y are counted from the usable area's own origin, not
        // from 0.
        QCOMPARE(AlertPanel::topLeftFor(QRect(100, 30, 1920, 1050)), QPoint(100 + 1920 - 346, 46));
    }

    // The offscreen platform activates every window it shows, so what keeps the panel from
    // taking the focus on a real desktop is checked here as the window's flags: no input focus
    // (the X11 input hint), shown without activation, above other windows, no frame.
    // A title of a megabyte shows as one elided line at once, the tooltip a bounded part of it.
    void hugeTitleIsElided()
    {
        // Five leading characters followed by 1024 * 1024 copies of one character.
        const QString title = QStringLiteral("很长的标题") + QString(1024 * 1024, u'长');
        AlertPanelView &view = shown(title, 20);
        const QString shownTitle = labelText(view, "title");
        QVERIFY(shownTitle.startsWith(QStringLiteral("很长的标题")));
        QVERIFY(shownTitle.size() < 100);
        const auto *label = view.findChild<QLabel *>(QStringLiteral("title"));
        QVERIFY(label);
        // The tooltip has a fixed length of 1025 characters, however long the title.
        QCOMPARE(label->toolTip().size(), 1024 + 1);
    }

    void neverTakesTheFocus()
    {
        AlertPanelView &view = shown(QStringLiteral("周会"), 20);
        // The window flags are checked only after the window has actually been exposed on the
        // platform.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const Qt::WindowFlags flags = view.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(view.testAttribute(Qt::WA_ShowWithoutActivating));
        // The flag is checked on the native window handle as well as on the widget.
        QVERIFY(view.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(view.closeButton()->focusPolicy(), Qt::NoFocus);
    }

    // --- the actions of a reminder's alert ---------------------------------------------------

    void actionsOnlyForAReminder()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        m_panel->show(
            {.title = u"喝水"_s, .body = u"健康 · 09:30"_s, .seconds = 20, .reminderId = u"r1"_s});
        const AlertPanelView *view = m_panel->panel();
        QVERIFY(view);
        QCOMPARE(view->reminderId(), u"r1"_s);
        // A reminder id makes the panel show both action buttons.
        QVERIFY(view->completeButton() && view->completeButton()->isVisible());
        QVERIFY(view->snoozeButton() && view->snoozeButton()->isVisible());
        QCOMPARE(view->completeButton()->accessibleName(), u"完成"_s);
        QCOMPARE(view->snoozeButton()->accessibleName(), u"稍后提醒"_s);
        QCOMPARE(view->snoozeButton()->text(), u"稍后提醒"_s);
        // Taller by the row of buttons, and still in the corner.
        QCOMPARE(view->size(), AlertPanelView::actionsContentSize);
        // Placement takes the taller size into account, so the panel stays at the top-right corner
        // with the same margins.
        QCOMPARE(
            view->pos(), AlertPanel::topLeftFor(screen->availableGeometry(), {}, view->size()));
        QCOMPARE(view->completeButton()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(view->snoozeButton()->focusPolicy(), Qt::NoFocus);

        // An alert without a reminder id replaces the reminder's panel and carries none of the
        // action buttons.
        showAlert(*m_panel, u"测试"_s, u"这是一条测试通知"_s, 20);
        QVERIFY(!m_panel->panel()->completeButton());
        QVERIFY(!m_panel->panel()->snoozeButton());
        // No push button of any kind is left in the panel, not only the two named ones.
        QVERIFY(m_panel->panel()->findChildren<QPushButton *>().isEmpty());
    }

    void completeClosesAndReports()
    {
        QSignalSpy chosen(m_panel.get(), &AlertPanel::alertAction);
        m_panel->show({.title = u"取快递"_s,
            .body = u"待办 · 18:00"_s,
            .seconds = 20,
            .reminderId = u"r7"_s});
        const QPointer<AlertPanelView> view = m_panel->panel();
        // The click reports the reminder id with the complete action and closes the panel.
        QTest::mouseClick(view->completeButton(), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.constFirst().at(0).toString(), u"r7"_s);
        // The second signal argument carries the chosen action, compared here with the complete()
        // value.
        QCOMPARE(chosen.constFirst().at(1).value<AlertAction>(), AlertAction::complete());
        QVERIFY(!m_panel->panel());
        QVERIFY(visiblePanels().isEmpty());
        runDeferredDeletes();
        QVERIFY(view.isNull());
    }

    void snoozeMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("minutes");
        QTest::newRow("5") << u"5 分钟"_s << 5;
        QTest::newRow("10") << u"10 分钟"_s << 10;
        QTest::newRow("30") << u"30 分钟"_s << 30;
        // The hour entry maps to 60 minutes in the snooze action.
        QTest::newRow("60") << u"1 小时"_s << 60;
    }

    void snoozeMenu()
    {
        QFETCH(QString, entry);
        QFETCH(int, minutes);
        QSignalSpy chosen(m_panel.get(), &AlertPanel::alertAction);
        m_panel->show(
            {.title = u"喝水"_s, .body = u"健康 · 09:30"_s, .seconds = 20, .reminderId = u"r2"_s});
        QToolButton *snooze = m_panel->panel()->snoozeButton();
        QVERIFY(snooze);
        // InstantPopup opens the menu on a press, so the button itself has no action of its own.
        QCOMPARE(snooze->popupMode(), QToolButton::InstantPopup);
        QMenu *menu = snooze->menu();
        QVERIFY(menu);
        QStringList entries;
        QAction *wanted = nullptr;
        for (QAction *action : menu->actions()) {
            entries.append(action->text());
            if (action->text() == entry)
                wanted = action;
        }
        // The entries come in this fixed order, shortest delay first.
        QCOMPARE(entries, (QStringList {u"5 分钟"_s, u"10 分钟"_s, u"30 分钟"_s, u"1 小时"_s}));
        QVERIFY(wanted);
        QCOMPARE(chosen.count(), 0); // opening the menu chooses nothing

        // Triggering the action directly skips opening the menu, whose exec() would run its own
        // event loop and block the test.
        wanted->trigger();

        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.constFirst().at(0).toString(), u"r2"_s);
        QCOMPARE(chosen.constFirst().at(1).value<AlertAction>(), AlertAction::snooze(minutes));
        QVERIFY(!m_panel->panel());
    }

    void soundFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("soundOn");
        QTest::newRow("sound on") << true;
        QTest::newRow("sound off: silent") << false;
    }

    void soundFollowsTheSetting()
    {
        QFETCH(bool, soundOn);
        // Set before show(), so the options' callback reads the new value when the alert is shown.
        m_soundOn = soundOn;
        QSignalSpy sounds(m_sound.get(), &AlertSound::started);

        showAlert(*m_panel, QStringLiteral("喝水"), QString(), 20);

        QVERIFY(m_panel->panel());
        QCOMPARE(sounds.count(), soundOn ? 1 : 0);
    }

    void sharedSoundIsTheBundledOne()
    {
        // defaultResource names a file that exists in the application's compiled-in resources.
        QVERIFY(QFile::exists(AlertSound::defaultResource.toString()));
        const AlertSound &sound = AlertSound::shared();
        // shared() hands back the same instance on every call.
        QCOMPARE(&AlertSound::shared(), &sound);
        QVERIFY(!sound.usesFallback());
        QCOMPARE(sound.source(), QUrl(QStringLiteral("qrc:/sounds/duka.wav")));
    }

    void missingSoundFallsBackToTheSystemOne()
    {
        const LogCapture capture;
        // A resource path that does not exist makes the sound switch to its fallback as soon as it
        // is constructed.
        AlertSound sound(QStringLiteral(":/sounds/nothing-here.wav"));
        QSignalSpy started(&sound, &AlertSound::started);

        QVERIFY(sound.usesFallback());
        // The fallback is reported once, under the sound's logging category, which LogCapture
        // records for as long as it lives.
        QCOMPARE(capture.lines("tokala.sound"),
            QStringList {QStringLiteral("[sound] bundle 里找不到 duka.wav，退回系统音")});
        // Even in fallback mode, play() still emits started exactly once.
        sound.play();
        QCOMPARE(started.count(), 1);
    }
};

QTEST_MAIN(TestAlertPanel)
#include "tst_alertpanel.moc"

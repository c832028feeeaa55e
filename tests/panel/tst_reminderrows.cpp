// The rows of a panel list and the reminder detail under the offscreen platform, with real stores
// against a loopback service: date lines, the complete circle with its tooltip and hover check,
// completing by click, keyboard and context menu, the anniversary badge, the detail (opening
// beside its row, the two-step delete, editing, long titles, surviving a reset), completed and
// delivery-log rows, and the clock text.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "MockClock.h"
#include "PanelTestKit.h"

#include "account/AuthStore.h"
#include "panel/ClockText.h"
#include "panel/PanelContent.h"
#include "panel/PanelDelegate.h"
#include "panel/PanelEnvironment.h"
#include "panel/PanelListModel.h"
#include "panel/PanelListView.h"
#include "panel/ReminderDetail.h"
#include "panel/RowActions.h"
#include "panel/RowView.h"
#include "store/ReminderStore.h"
#include "time/BeijingClock.h"
#include "ui/Brand.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// QToolTip::hideText() leaves a shown tooltip up for a moment on Qt's own timer; this closes it
// at once.
void closeToolTips()
{
    // The tooltip window is Qt's private QTipLabel class, so it is found by its class name through
    // the meta-object, which works without access to that class.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel"))
            widget->close();
    }
}

// Every JSON object built by these tests is expected to decode, so the result is unwrapped with no
// check of its own.
Reminder decoded(const QJsonObject &object)
{
    return Reminder::fromJson(object).value();
}

Reminder reminder(const QString &type, const QString &due,
    const QString &time = QStringLiteral("09:00"), const QString &id = QStringLiteral("r1"))
{
    // The title is set here for every reminder made by this helper, so tests can check the display
    // text against one known string.
    QJsonObject object = reminderJson(id, due, type, QStringLiteral("交房租"));
    object.insert(QStringLiteral("advance"), QJsonObject {{u"time"_s, time}});
    return decoded(object);
}

// Renders the named symbol alone, so a test can lay it over a row's background and compare the
// result with the painted row pixel for pixel.
QImage symbolImage(QStringView name, int size, const QColor &colour)
{
    return Symbols::pixmap(name, size, colour).toImage();
}

// The row of a list as painted.
QImage rowImage(PanelListView &list, const QModelIndex &index)
{
    // The row's rectangle is in viewport coordinates, so the viewport is grabbed rather than the
    // list, which would add the frame offset.
    return list.viewport()->grab(list.visualRect(index)).toImage();
}

// Whether some pixel of `image` is exactly `colour`: the inside of a glyph or symbol drawn in it.
bool hasInk(const QImage &image, const QColor &colour)
{
    // The whole ARGB value must match, alpha included: antialiased edges are blends and rarely
    // match, so a hit means the solid inside of a stroke.
    const QRgb wanted = colour.rgba();
    for (int y = 0; y < image.height(); ++y) {
        // Each scanline is read as packed 32-bit QRgb values, so this expects a 32-bit image such
        // as the grabs taken here.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == wanted)
                return true;
        }
    }
    return false;
}

// How fully some pixel of `image` is covered with ink of `colour` drawn on `background`, from 0 to
// 1: antialiased text reaches 1 only where a stroke fills a whole pixel. A pixel counts when each
// of its channels lies the same fraction of the way from the background to `colour`.
qreal inkCoverage(
    const QImage &image, const QColor &colour, const QColor &background = QColor(Qt::white))
{
    // The check is per channel: with white behind and a colour of (55,155,255), a pixel of
    // (155,205,255) lies (255−155)/200 = 0.5 of the way on red and (255−205)/100 = 0.5 on green,
    // so it counts with coverage 0.5.
    const int target[] = {colour.red(), colour.green(), colour.blue()};
    const int ground[] = {background.red(), background.green(), background.blue()};
    qreal best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int channels[] = {pixel.red(), pixel.green(), pixel.blue()};
            qreal low = 1;
            qreal high = 0;
            bool matches = true;
            for (int c = 0; c < 3 && matches; ++c) {
                // Where the colour and the background nearly share a channel, no fraction can be
                // taken from it (the divisor is near zero), so that channel must simply stay at
                // the background.
                if (qAbs(target[c] - ground[c]) < 5) {
                    matches = qAbs(channels[c] - ground[c]) < 5;
                    continue;
                }
                // A fraction of 0 is pure background and 1 is pure `colour`; a channel that goes
                // past the colour gives more than 1.
                const qreal fraction = qreal(ground[c] - channels[c]) / (ground[c] - target[c]);
                low = qMin(low, fraction);
                high = qMax(high, fraction);
            }
            // The channels must agree within 0.08 so the pixel is a blend of these two colours and
            // not of some third one, and 1.03 leaves room for rounding but rejects pixels darker
            // than the colour itself.
            if (matches && high - low < 0.08 && high <= 1.03)
                best = qMax(best, low);
        }
    }
    // The best pixel wins, so one fully covered pixel is enough to reach 1 however much of the
    // image is background.
    return best;
}

// `colour` at `opacity` over `background`.
QColor over(const QColor &background, const QColor &colour, qreal opacity)
{
    // A linear blend per channel: a background of 1.0 under a top of 0.2 at opacity 0.1 gives 1.0
    // × 0.9 + 0.2 × 0.1 = 0.92.
    const auto mix
        = [opacity](qreal under, qreal top) { return under * (1 - opacity) + top * opacity; };
    return QColor::fromRgbF(float(mix(background.redF(), colour.redF())),
        float(mix(background.greenF(), colour.greenF())),
        float(mix(background.blueF(), colour.blueF())));
}

// The darkest grey level of the opaque pixels of `image` (0 black, 255 white).
int darkest(const QImage &image)
{
    // An image with no opaque pixel keeps 255, so it passes the "nothing darker than" checks
    // below.
    int result = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only fully opaque pixels count, so the transparent parts of a grab cannot pull the
            // result down; qGray weights green most and blue least.
            if (qAlpha(pixel) == 255)
                result = qMin(result, qGray(pixel));
        }
    }
    return result;
}

// `symbol` drawn over the colour `image` has at its top-left corner, as the row draws it.
QImage symbolOver(const QImage &image, const QImage &symbol)
{
    // The top-left pixel is taken to be the row's background under the symbol, so the expected
    // image equals the row's pixels only if that background is uniform across the symbol's square.
    QImage expected(symbol.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(image.pixelColor(0, 0));
    QPainter painter(&expected);
    painter.drawImage(0, 0, symbol);
    painter.end();
    return expected;
}

void hover(PanelListView &list, const QPoint &position)
{
    // The event goes straight to the viewport, so no real cursor is needed under the offscreen
    // platform; the old position (-1,-1) lies outside the viewport.
    QHoverEvent move(
        QEvent::HoverMove, position, list.viewport()->mapToGlobal(position), QPointF(-1, -1));
    QApplication::sendEvent(list.viewport(), &move);
}

// Where the row of `index` has its complete circle, and a point on its text.
QRect circleOf(const PanelListView &list, const QModelIndex &index)
{
    // The circle's place comes from the same functions the delegate paints with, so the test
    // follows the layout rather than fixed offsets.
    const PanelRow &row = list.panelModel()->rowAt(index.row());
    return RowView::circleRect(PanelDelegate::areaOf(row, list.visualRect(index)));
}

QPoint textOf(const PanelListView &list, const QModelIndex &index)
{
    // A point near the right end of the title line: the tooltip test shows that nothing answers
    // there, so it lies outside the circle, and a click there opens the detail instead of
    // completing.
    const QRect rect = list.visualRect(index);
    return {rect.right() - 20, rect.top() + 16};
}

} // namespace

class TestReminderRows final : public QObject
{
    Q_OBJECT

private:
    // One service serves the whole run: it is started once in initTestCase and reset in init,
    // while the auth and reminder stores are built anew for each test.
    FakeReminderService m_service;
    // The environment holds references to the auth and reminder stores, so it must be destroyed
    // before them, as cleanup does.
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<ReminderStore> m_store;
    std::unique_ptr<PanelEnvironment> m_environment;
    // Keys of the windows the panel asked to open, recorded by the opener set in init instead of
    // opening real windows.
    QStringList m_opened;

    // A list on screen holding `content`.
    std::unique_ptr<PanelListView> listOf(PanelContent content)
    {
        // The fixed 336 × 420 size keeps the row layout stable, and the pixel offsets used by the
        // tests (the 25-pixel title band, the badge strip 120 pixels in) depend on it.
        auto list = std::make_unique<PanelListView>(*m_environment);
        list->resize(336, 420);
        list->panelModel()->setContent(std::move(content));
        list->show();
        // A helper that returns a value cannot use QVERIFY, so a list that never shows aborts the
        // run.
        if (!QTest::qWaitForWindowExposed(list.get()))
            qFatal("the list did not show");
        return list;
    }

    // A list on screen holding `items` as one group.
    std::unique_ptr<PanelListView> listOf(const QList<Reminder> &items)
    {
        return listOf(PanelContents::all(
            PanelDays::current(), {{u"todo"_s, u"待办"_s, Tint::secondaryLabel, items}}));
    }

    // The store holding the reminders of `objects`, as after a refresh.
    QList<Reminder> load(const QJsonArray &objects)
    {
        // The service answers the next "reminders" request with these objects, and awaitTask runs
        // the store's load to its end, so the items returned come from the service just as after a
        // real refresh.
        m_service.data.insert(u"reminders"_s, page(objects));
        awaitTask(m_store->load(*m_auth, false));
        return m_store->items();
    }

    // Opens the detail of the row of `id` by clicking it.
    ReminderDetail *openDetail(PanelListView &list, const QString &id = QStringLiteral("r1"))
    {
        // Clicking the title area opens the detail; the result is null if no detail opened.
        const QModelIndex index = list.panelModel()->indexOfReminder(id);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, textOf(list, index));
        return list.actions()->detail();
    }

private Q_SLOTS:
    // If the service cannot start, initTestCase fails and QtTest runs none of the tests.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // The service is cleared first, so the stores made from it next start from no data and no
        // recorded requests.
        m_service.reset();
        m_opened.clear();
        m_auth = m_service.makeAuth();
        m_store = m_service.makeStore();
        m_environment = std::make_unique<PanelEnvironment>(*m_auth, *m_store);
        // Window requests are recorded as their keys; editingHandsTheReminderToTheForm reads them.
        m_environment->setWindowOpener(
            [this](tokala::WindowId id) { m_opened.append(tokala::windowKey(id)); });
    }

    void cleanup()
    {
        // Teardown runs in the reverse order of creation, because the environment refers to both
        // stores.
        m_environment.reset();
        m_store.reset();
        m_auth.reset();
    }

    // ---- reminder rows
    // ---------------------------------------------------------------------------

    void dateLine_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("today");

        // The clock is set to 2026-05-07, so that day reads as today and the next day as tomorrow.
        QTest::newRow("today") << u"2026-05-07"_s << u"今天  08:30"_s << true;
        QTest::newRow("tomorrow") << u"2026-05-08"_s << u"明天  08:30"_s << false;
        // A date in the current year drops its year and shows month and day; a date in another
        // year keeps the full date, as the next row shows.
        QTest::newRow("3 March") << u"2026-03-03"_s << u"03-03  08:30"_s << false;
        QTest::newRow("another year") << u"2027-01-02"_s << u"2027-01-02  08:30"_s << false;
    }

    void dateLine()
    {
        QFETCH(QString, due);
        QFETCH(QString, text);
        QFETCH(bool, today);
        // The returned guard keeps the fixed time installed until the end of the test.
        const auto clock = MockClock::install(now());
        const auto list = listOf({reminder(QStringLiteral("todo"), due, QStringLiteral("08:30"))});
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        // The date part and the time part of the date line are joined by two spaces.
        QCOMPARE(row.data(PanelListModel::DetailRole).toString(), text);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("交房租"));
        QCOMPARE(row.data(PanelListModel::DueTodayRole).toBool(), today);
        // dateLook picks the colour and weight from the today flag alone; the pixel checks below
        // confirm the painted row follows it.
        const RowView::DateLook look = RowView::dateLook(today);
        QCOMPARE(look.colour, today ? Style::orange : Style::secondaryText);
        QCOMPARE(look.weight, today ? QFont::DemiBold : QFont::Normal);
        // The date line, below the title.
        const QImage painted = rowImage(*list, row);
        // The top 25 pixels of the row hold the title, which must show somewhere in the primary
        // text colour.
        QVERIFY(hasInk(painted.copy(0, 0, painted.width(), 25), Style::primaryText));
        // The next 18 pixels hold the date line and nothing else, so colour checks there see only
        // the date.
        const QImage date = painted.copy(0, 25, painted.width(), 18);
        // Above 0.75 means some pixel is mostly covered by that colour, so real text was drawn in
        // it and not just a faint edge.
        QCOMPARE(inkCoverage(date, Style::orange) > 0.75, today);
        QCOMPARE(inkCoverage(date, Style::secondaryText) > 0.75, !today);
        // The 2-level margin allows for rounding in the grey values of antialiased pixels.
        if (!today) // and nothing darker than the secondary text
            QVERIFY(darkest(date) >= qGray(Style::secondaryText.rgb()) - 2);
    }

    void completeTooltip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("tooltip");

        // Only to-do and countdown items get the plain wording; every other type, including one
        // this program does not know, gets the wording for repeating items.
        QTest::newRow("weekly") << u"weekly"_s << u"完成本次，下次照常提醒"_s;
        QTest::newRow("todo") << u"todo"_s << u"标记完成"_s;
        QTest::newRow("countdown") << u"countdown"_s << u"标记完成"_s;
        QTest::newRow("health") << u"health"_s << u"完成本次，下次照常提醒"_s;
        QTest::newRow("unknown kind") << u"meeting"_s << u"完成本次，下次照常提醒"_s;
    }

    void completeTooltip()
    {
        QFETCH(QString, type);
        QFETCH(QString, tooltip);
        // No clock is installed here: the due date has no effect on the tooltip.
        const auto list = listOf({reminder(type, QStringLiteral("2026-05-07"))});
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), tooltip);
        // A tooltip from the previous data row can still be up, because hideText only closes it
        // later on a timer.
        closeToolTips(); // an earlier row's
        QVERIFY(!QToolTip::isVisible());

        // Over the text nothing explains itself…
        const QPoint text = textOf(*list, row);
        // The same help event the platform sends after a hover delay, delivered at once.
        QHelpEvent overText(QEvent::ToolTip, text, list->viewport()->mapToGlobal(text));
        QApplication::sendEvent(list->viewport(), &overText);
        QVERIFY(!QToolTip::isVisible());
        // …over the circle the tooltip says what completing does.
        const QPoint circle = circleOf(*list, row).center();
        QHelpEvent overCircle(QEvent::ToolTip, circle, list->viewport()->mapToGlobal(circle));
        QApplication::sendEvent(list->viewport(), &overCircle);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tooltip);
        // This leaves the tooltip to close on its timer; the next data row closes it with
        // closeToolTips.
        QToolTip::hideText();
    }

    void hoverShowsTheCheck()
    {
        const auto list = listOf({reminder(QStringLiteral("todo"), QStringLiteral("2026-05-07"))});
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        const QRect circle = circleOf(*list, row);
        // The circle's square matches the 18-pixel symbols the comparisons draw.
        QCOMPARE(circle.size(), QSize(18, 18));
        const auto circleImage = [&] { return list->viewport()->grab(circle).toImage(); };
        const QImage before = circleImage();
        // At rest the row paints the plain circle in the tertiary text colour over its background.
        QCOMPARE(before, symbolOver(before, symbolImage(u"circle", 18, Style::tertiaryText)));

        hover(*list, textOf(*list, row));
        const QImage hovered = circleImage();
        QCOMPARE(hovered,
            symbolOver(hovered, symbolImage(u"checkmark.circle.fill", 18, Brand::primary)));
        // Hovering anywhere on the row both highlights it and swaps the circle for the filled
        // check, so the background behind the circle changes too.
        QVERIFY(hovered.pixelColor(0, 0) != before.pixelColor(0, 0)); // the row's highlight

        // A point outside the viewport ends the hover, and the circle returns to its resting
        // pixels.
        hover(*list, QPoint(-10, -10));
        QCOMPARE(circleImage(), before);
    }

    void aRowSlidingUnderAStillPointerIsNotHovered_data()
    {
        QTest::addColumn<QString>("change"); // what takes the first reminder away

        QTest::newRow("its circle clicked") << u"click"_s;
        QTest::newRow("Space") << u"space"_s;
        QTest::newRow("completed elsewhere") << u"refresh"_s;
    }

    void aRowSlidingUnderAStillPointerIsNotHovered()
    {
        QFETCH(QString, change);
        // Both reminders are due on the same day and loaded through the store, so completing
        // reaches the service and r2 takes r1's place once r1 is gone.
        const QList<Reminder> items = load(
            {reminderJson(u"r1"_s, u"2026-05-07"_s), reminderJson(u"r2"_s, u"2026-05-07"_s)});
        const auto list = listOf(items);
        // The load made requests of its own; clearing them lets the counts below start from zero.
        m_service.clearRequests();
        PanelListModel &model = *list->panelModel();
        const QRect circle = circleOf(*list, model.indexOfReminder(QStringLiteral("r1")));
        const QPoint pointer = circle.center();
        const auto circleImage = [&] { return list->viewport()->grab(circle).toImage(); };
        const auto showsCheck = [&] {
            const QImage image = circleImage();
            return image
                == symbolOver(image, symbolImage(u"checkmark.circle.fill", 18, Brand::primary));
        };
        const auto showsCircle = [&] {
            const QImage image = circleImage();
            return image == symbolOver(image, symbolImage(u"circle", 18, Style::tertiaryText));
        };
        hover(*list, pointer);
        QVERIFY(showsCheck());

        if (change == u"click") {
            // A click on the circle completes r1, and so does Space on the current row; in the
            // refresh case nothing is sent, as if the item had been completed elsewhere.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pointer);
        } else if (change == u"space") {
            list->setCurrentIndex(model.indexOfReminder(QStringLiteral("r1")));
            QTest::keyClick(list.get(), Qt::Key_Space);
        }
        if (change != u"refresh") {
            QVERIFY(waitUntil([&] { return m_service.count(u"setStatus"_s) == 1; }));
            QCOMPARE(
                m_service.bodyOf(u"setStatus"_s).value(u"id"_s).toString(), QStringLiteral("r1"));
        }
        // The list is built again without it, as the panel does.
        QVERIFY(model.setContent(PanelContents::all(
            model.content().days, {{u"todo"_s, u"待办"_s, Tint::secondaryLabel, items.mid(1)}})));
        // The second reminder now sits exactly where the first one was, under the pointer that has
        // not moved.
        QCOMPARE(circleOf(*list, model.indexOfReminder(QStringLiteral("r2"))), circle);

        // The platform says the pointer is where it was: the row that slid under it is not
        // ticked…
        hover(*list, pointer);
        QVERIFY(showsCircle());
        QVERIFY(!list->panelDelegate()->hoverShown());
        // …until the pointer moves.
        hover(*list, pointer + QPoint(1, 0));
        QVERIFY(showsCheck());
        QVERIFY(list->panelDelegate()->hoverShown());

        // After a change the store refreshes; waiting for that keeps the refresh from running into
        // the next test's reset.
        if (change != u"refresh")
            QVERIFY(waitUntil(
                [&] { return m_service.count(u"reminders"_s) == 1 && !m_store->loading(); }));
    }

    void aRowThatStaysUnderThePointerKeepsItsHover()
    {
        // The second reminder is due later and is added after the first, so the first keeps its
        // position.
        const Reminder first = reminder(QStringLiteral("todo"), QStringLiteral("2026-05-07"));
        const Reminder second = reminder(QStringLiteral("todo"), QStringLiteral("2026-05-08"),
            QStringLiteral("09:00"), QStringLiteral("r2"));
        const auto list = listOf({first});
        PanelListModel &model = *list->panelModel();
        const QRect circle = circleOf(*list, model.indexOfReminder(QStringLiteral("r1")));
        hover(*list, circle.center());

        // A change elsewhere in the list leaves the row under the pointer as it was.
        QVERIFY(model.setContent(PanelContents::all(model.content().days,
            {{u"todo"_s, u"待办"_s, Tint::secondaryLabel, {first, second}}})));
        hover(*list, circle.center());
        QVERIFY(list->panelDelegate()->hoverShown());
        const QImage image = list->viewport()->grab(circle).toImage();
        QCOMPARE(
            image, symbolOver(image, symbolImage(u"checkmark.circle.fill", 18, Brand::primary)));
    }

    void clickingTheCircleCompletes()
    {
        const QList<Reminder> items = load(
            {reminderJson(u"r1"_s, u"2026-05-07"_s), reminderJson(u"r2"_s, u"2026-05-08"_s)});
        const auto list = listOf(items);
        m_service.clearRequests();

        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        // What the store holds as the service is asked, before it answers: afterwards the store
        // refreshes, and this stand-in service, which does not remember the change, brings the
        // reminder back.
        std::optional<qsizetype> heldWhileAsked;
        std::optional<qsizetype> refreshesWhileAsked;
        // The hook runs when the service receives a request, so the store's state is read at that
        // moment, before any answer arrives.
        m_service.onRequest = [&](const QString &op) {
            if (op != u"setStatus")
                return;
            heldWhileAsked = m_store->items().size();
            refreshesWhileAsked = m_service.count(u"reminders"_s);
        };
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, circleOf(*list, row).center());
        QVERIFY(waitUntil([&] { return m_service.count(u"setStatus"_s) == 1; }));
        // Of the two loaded reminders, one remains: the store dropped r1 before the service
        // answered.
        QCOMPARE(heldWhileAsked, std::optional<qsizetype>(1)); // gone before the answer
        // No refresh has been asked for yet when the change is sent.
        QCOMPARE(refreshesWhileAsked, std::optional<qsizetype>(0));
        QCOMPARE(m_service.bodyOf(u"setStatus"_s).value(u"id"_s).toString(), QStringLiteral("r1"));
        QVERIFY(!list->actions()->detail()); // the circle does not open the detail
        // The store refreshes after the change; let it finish before the next test.
        QVERIFY(
            waitUntil([&] { return m_service.count(u"reminders"_s) == 1 && !m_store->loading(); }));
        // The hook captures locals of this test, so it must be cleared before they go away.
        m_service.onRequest = nullptr;
    }

    void keyboard()
    {
        const QList<Reminder> items = load(
            {reminderJson(u"r1"_s, u"2026-05-07"_s), reminderJson(u"r2"_s, u"2026-05-08"_s)});
        // Two cards: moving down from the first reminder passes the second card's header.
        const auto list = listOf(PanelContents::all(PanelDays::current(),
            {{u"a"_s, u"甲"_s, Tint::secondaryLabel, {items.at(0)}},
                {u"b"_s, u"乙"_s, Tint::secondaryLabel, {items.at(1)}}}));
        m_service.clearRequests();
        list->activateWindow();
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitForWindowActive(list.get()));
        QVERIFY(list->hasFocus());

        // The first entry takes the keyboard, not the card's header above it.
        PanelListModel &model = *list->panelModel();
        // Row 3: card a's header, r1, card b's header, then r2.
        QCOMPARE(model.indexOfReminder(QStringLiteral("r2")).row(), 3);
        // Taking focus puts the current row on the first reminder, skipping the header above it.
        QCOMPARE(list->currentIndex(), model.indexOfReminder(QStringLiteral("r1")));
        // Up from the first reminder stays put, because the header cannot become current.
        QTest::keyClick(list.get(), Qt::Key_Up);
        QCOMPARE(list->currentIndex(), model.indexOfReminder(QStringLiteral("r1")));
        QTest::keyClick(list.get(), Qt::Key_Down);
        QCOMPARE(list->currentIndex(), model.indexOfReminder(QStringLiteral("r2")));

        // Enter opens the detail and closes it again.
        QTest::keyClick(list.get(), Qt::Key_Return);
        const QPointer<ReminderDetail> detail = list->actions()->detail();
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->item().id, QStringLiteral("r2"));
        detail->close();
        // Closing the detail clears the actions' pointer at once, not only after deletion.
        QVERIFY(!list->actions()->detail());
        QVERIFY(m_service.ops().isEmpty());

        // Space completes.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list.get(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return m_service.count(u"setStatus"_s) == 1; }));
        QCOMPARE(m_service.bodyOf(u"setStatus"_s).value(u"id"_s).toString(), QStringLiteral("r2"));
        QVERIFY(
            waitUntil([&] { return m_service.count(u"reminders"_s) == 1 && !m_store->loading(); }));
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("key"); // 0: a right click
        QTest::addColumn<QString>("completeText");

        QTest::newRow("to-do, right click") << u"todo"_s << 0 << u"标记完成"_s;
        QTest::newRow("to-do, menu key") << u"todo"_s << int(Qt::Key_Menu) << u"标记完成"_s;
        QTest::newRow("weekly, Shift+F10")
            << u"weekly"_s << int(Qt::Key_F10) << u"完成本次，下次照常提醒"_s;
        QTest::newRow("weekly, right click") << u"weekly"_s << 0 << u"完成本次，下次照常提醒"_s;
    }

    void contextMenu()
    {
        QFETCH(QString, type);
        QFETCH(int, key);
        QFETCH(QString, completeText);
        // r0 comes first, so r1 is the second row; Down from the first current row lands on it.
        const QList<Reminder> items = load({reminderJson(u"r0"_s, u"2026-05-06"_s),
            reminderJson(u"r1"_s, u"2026-05-07"_s, type, QStringLiteral("交房租"))});
        const auto list = listOf(items);
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        m_service.clearRequests();
        if (key != 0) {
            list->activateWindow();
            list->setFocus(Qt::TabFocusReason);
            QVERIFY(QTest::qWaitForWindowActive(list.get()));
            QTest::keyClick(list.get(), Qt::Key_Down);
            QCOMPARE(list->currentIndex(), row);
            // F10 is sent with Shift, and the menu key is sent alone.
            QTest::keyClick(
                list.get(), Qt::Key(key), key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
        } else {
            const QPoint at = textOf(*list, row);
            // A mouse-reason context event at the title point, as a right click would send.
            QContextMenuEvent click(
                QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &click);
        }

        QPointer<QMenu> menu = list->actions()->menu();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        // Exactly two actions in this order; the complete action reads like the circle's tooltip
        // for the same type.
        QCOMPARE(texts, (QStringList {completeText, u"查看详情"_s}));

        // Actions are found by object name, so the test holds even when the wording changes.
        menu->findChild<QAction *>(QStringLiteral("row.menu.detail"))->trigger();
        menu->close();
        const QPointer<ReminderDetail> detail = list->actions()->detail();
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->item().id, QStringLiteral("r1"));
        detail->close();
        // Opening the detail from the menu sends nothing to the service.
        QVERIFY(m_service.ops().isEmpty()); // looking is not completing

        // showMenu opens the same menu directly for a row at a global position, here for the
        // second step.
        list->showMenu(row, list->viewport()->mapToGlobal(textOf(*list, row)));
        menu = list->actions()->menu();
        menu->findChild<QAction *>(QStringLiteral("row.menu.complete"))->trigger();
        menu->close();
        QVERIFY(waitUntil([&] { return m_service.count(u"setStatus"_s) == 1; }));
        QCOMPARE(m_service.bodyOf(u"setStatus"_s).value(u"id"_s).toString(), QStringLiteral("r1"));
        QVERIFY(
            waitUntil([&] { return m_service.count(u"reminders"_s) == 1 && !m_store->loading(); }));
    }

    void anniversaryBadge()
    {
        // The number of years shown in the badge is counted from the fixed today.
        const auto clock = MockClock::install(now());
        QJsonObject wedding = reminderJson(u"w"_s, u"2027-05-01"_s, u"birthday"_s, u"结婚纪念日"_s);
        // A solar wedding anniversary from 2020 on May 1; the badge shows the elapsed text the
        // reminder itself computes.
        wedding.insert(u"config"_s,
            QJsonObject {{u"anniversary_kind"_s, u"wedding"_s}, {u"is_lunar"_s, false},
                {u"birth_year"_s, 2020}, {u"month"_s, 5}, {u"day"_s, 1}});
        const Reminder item = decoded(wedding);
        QVERIFY(!item.anniversaryElapsed().isEmpty());
        const auto list = listOf({item, reminder(QStringLiteral("todo"), u"2026-05-07"_s)});
        const QModelIndex badged = list->panelModel()->indexOfReminder(QStringLiteral("w"));
        const QModelIndex plain = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        QCOMPARE(badged.data(PanelListModel::BadgeRole).toString(), item.anniversaryElapsed());
        QCOMPARE(plain.data(PanelListModel::BadgeRole).toString(), QString());

        // The badge right of the date line: its text in the accent colour at 0.8 opacity on a pale
        // accent.
        const QColor badge = over(Brand::card, Brand::primary, 0.1);
        const QColor text = over(badge, Brand::primary, 0.8);
        const auto dateSide = [&](const QModelIndex &index) {
            const QRect rect = list->visualRect(index);
            // The strip skips the first 120 pixels, where the date is, and 10 at the right, and
            // covers the 16 pixels from 26 down, where the badge sits.
            return list->viewport()
                ->grab(QRect(rect.left() + 120, rect.top() + 26, rect.width() - 130, 16))
                .toImage();
        };
        // Somewhere the ink covers whole pixels at exactly 0.8, and nowhere more.
        const QImage drawn = dateSide(badged);
        // Above 0.95 means some pixel is almost fully the 0.8 blend, so the text really is drawn
        // at that opacity.
        QVERIFY(inkCoverage(drawn, text, badge) > 0.95);
        // Against the badge fill, text at 0.8 reaches about 0.8 of full accent; full-strength text
        // would reach about 1, so the bound of 0.85 rules it out.
        QVERIFY(inkCoverage(drawn, Brand::primary, badge) < 0.85);
        // A row without a badge has no pixel of the badge's text colour in that strip.
        QCOMPARE(inkCoverage(dateSide(plain), text, badge), 0.0);
    }

    // ---- the detail
    // ------------------------------------------------------------------------------

    void clickingTheRowTogglesTheDetail()
    {
        // 2024-12-05 is a Thursday, which the weekday label below must show.
        const auto list = listOf({reminder(
            QStringLiteral("weekly"), QStringLiteral("2024-12-05"), QStringLiteral("07:15"))});
        ReminderDetail *detail = openDetail(*list);
        QVERIFY(detail);
        QVERIFY(detail->isVisible());
        // The detail is its own top-level popup window, not a child drawn inside the list.
        QVERIFY(detail->isWindow());
        QVERIFY(detail->windowFlags().testFlag(Qt::Popup));
        QCOMPARE(
            child<QLabel>(*detail, QStringLiteral("detail.type"))->text(), QStringLiteral("星期"));
        QCOMPARE(child<QLabel>(*detail, QStringLiteral("detail.title"))->text(),
            QStringLiteral("交房租"));
        QCOMPARE(child<QLabel>(*detail, QStringLiteral("detail.day"))->text(),
            QStringLiteral("2024-12-05"));
        QCOMPARE(child<QLabel>(*detail, QStringLiteral("detail.weekday"))->text(),
            QStringLiteral("周四"));
        QCOMPARE(
            child<QLabel>(*detail, QStringLiteral("detail.time"))->text(), QStringLiteral("07:15"));
        QCOMPARE(child<QAbstractButton>(*detail, QStringLiteral("detail.edit"))->text(),
            QStringLiteral("编辑"));
        QCOMPARE(child<QAbstractButton>(*detail, QStringLiteral("detail.delete"))->text(),
            QStringLiteral("删除这条提醒"));
        // It opens beside its row.
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("r1"));
        const QRect rect = list->visualRect(row);
        // The popup lies wholly below or wholly above its row in global coordinates, so it never
        // covers the row it belongs to.
        QVERIFY(detail->geometry().top() >= list->viewport()->mapToGlobal(rect.bottomLeft()).y()
            || detail->geometry().bottom() <= list->viewport()->mapToGlobal(rect.topLeft()).y());

        const QPointer<ReminderDetail> open = detail;
        // A second click on the same row closes the open detail.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textOf(*list, row));
        QVERIFY(!list->actions()->detail());
        QVERIFY(!open->isVisible());
        // The closed detail is deleted later, so the posted deferred deletions are run before its
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open.isNull());
        // After a close, the same row opens a new detail.
        QVERIFY(openDetail(*list));
    }

    void anOpenDetailFollowsItsRow()
    {
        const Reminder item = reminder(QStringLiteral("todo"), QStringLiteral("2026-05-07"));
        const Reminder other = reminder(QStringLiteral("todo"), QStringLiteral("2026-05-08"),
            QStringLiteral("09:00"), QStringLiteral("r2"));
        auto list = listOf({item});
        // The days are kept, so each new content differs from the old one only in its reminders.
        const PanelDays days = list->panelModel()->content().days;
        QPointer<ReminderDetail> detail = openDetail(*list);
        QVERIFY(detail && detail->isVisible());

        // A refresh that changes nothing, and one that changes only other rows: it stays.
        QVERIFY(!list->panelModel()->setContent(
            PanelContents::all(days, {{u"todo"_s, u"待办"_s, Tint::secondaryLabel, {item}}})));
        // Adding another reminder before it changes the list, yet the same detail object stays
        // open.
        QVERIFY(list->panelModel()->setContent(PanelContents::all(
            days, {{u"todo"_s, u"待办"_s, Tint::secondaryLabel, {other, item}}})));
        QCOMPARE(list->actions()->detail(), detail.data());
        QVERIFY(detail->isVisible());

        // Its reminder changed or went: it closes.
        Reminder moved = item;
        moved.time = QStringLiteral("10:00");
        list->panelModel()->setContent(PanelContents::all(
            days, {{u"todo"_s, u"待办"_s, Tint::secondaryLabel, {other, moved}}}));
        QVERIFY(!list->actions()->detail());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(detail.isNull());

        // An open detail goes with its list.
        detail = openDetail(*list);
        QVERIFY(detail && detail->isVisible());
        // Destroying the list destroys its detail at once, with no deferred deletion.
        list.reset();
        QVERIFY(detail.isNull());
    }

    void deletingTakesTwoSteps()
    {
        // Loaded through the store, so the delete reaches the service and the store.
        const auto list = listOf(load({reminderJson(u"r1"_s, u"2026-05-07"_s)}));
        QPointer<ReminderDetail> detail = openDetail(*list);
        m_service.clearRequests();
        auto *remove = child<QAbstractButton>(*detail, QStringLiteral("detail.delete"));
        auto *edit = child<QAbstractButton>(*detail, QStringLiteral("detail.edit"));
        auto *confirm = child<QAbstractButton>(*detail, QStringLiteral("detail.confirmDelete"));
        auto *cancel = child<QAbstractButton>(*detail, QStringLiteral("detail.cancelDelete"));
        const auto *warning = child<QLabel>(*detail, QStringLiteral("detail.confirmText"));
        // The confirm controls stay hidden until the first click on delete.
        QVERIFY(!confirm->isVisible());

        // The first click only switches the detail into its confirming state.
        remove->click();
        QVERIFY(detail->confirming());
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("删除后无法恢复"));
        QCOMPARE(confirm->text(), QStringLiteral("确认删除"));
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QVERIFY(!edit->isVisible());
        QVERIFY(m_service.ops().isEmpty()); // nothing is deleted on the first click

        // Cancel returns to the normal view, with editing available again.
        cancel->click();
        QVERIFY(!detail->confirming());
        QVERIFY(edit->isVisible());
        QVERIFY(!confirm->isVisible());

        remove->click();
        confirm->click();
        // The detail reports saving while the store's request is pending.
        QVERIFY(detail->saving());
        // The detail closes only after the store's delete has finished.
        QVERIFY(waitUntil([&] { return detail.isNull(); })); // closed once the store is done
        // The service receives the delete and nothing else, so the detail sends no status change.
        QCOMPARE(m_service.ops(), QStringList {u"delete"_s});
        QCOMPARE(m_service.bodyOf(u"delete"_s).value(u"id"_s).toString(), QStringLiteral("r1"));
        QVERIFY(m_store->items().isEmpty());
    }

    void editingHandsTheReminderToTheForm()
    {
        const Reminder item = reminder(QStringLiteral("annual"), QStringLiteral("2026-05-09"));
        const auto list = listOf({item});
        QPointer<ReminderDetail> detail = openDetail(*list);
        child<QAbstractButton>(*detail, QStringLiteral("detail.edit"))->click();
        // The store is given the very reminder shown as the one to edit.
        QCOMPARE(m_store->editTarget(), std::optional(item));
        // Editing asks the opener for the new-reminder window once.
        QCOMPARE(m_opened, QStringList {u"newReminder"_s});
        QVERIFY(!list->actions()->detail());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(detail.isNull());
    }

    void longTitles_data()
    {
        QTest::addColumn<QString>("title");

        // 1 << 20 is 1,048,576 copies of one character, with no break anywhere.
        QTest::newRow("one long line") << QString(1 << 20, u'标');
        // Each line has 19 characters counting its newline, so 40,000 lines make 760,000
        // characters.
        QTest::newRow("words and lines")
            << QStringLiteral("很长的标题 a long title\n").repeated(40'000);
    }

    void longTitles()
    {
        QFETCH(QString, title);
        QJsonObject object = reminderJson(u"big"_s, u"2026-05-07"_s, u"todo"_s, title);
        const auto list = listOf({decoded(object)});
        const QModelIndex row = list->panelModel()->indexOfReminder(QStringLiteral("big"));
        // The row writes a bounded line, cut with "…" where it does not fit.
        const QString shown = row.data(Qt::DisplayRole).toString();
        // The row keeps at most shownLength characters plus one for the ellipsis.
        QVERIFY(shown.size() <= PanelRows::shownLength + 1);
        QVERIFY(shown.endsWith(u'…'));
        QVERIFY(!shown.contains(u'\n'));
        QVERIFY(hasInk(rowImage(*list, row), Style::primaryText));

        // The detail has all of it, in a text view of bounded height.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textOf(*list, row));
        ReminderDetail *detail = list->actions()->detail();
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->item().title, title);
        auto *text = child<QPlainTextEdit>(*detail, QStringLiteral("detail.title"));
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        QString all = text->toPlainText();
        // Line breaks are removed on both sides, so the check is on every other character of the
        // title reaching the view.
        all.remove(u'\n');
        QString expected = title;
        expected.remove(u'\n');
        // Sizes are compared first, and the contents then with QVERIFY, so a mismatch does not
        // print two strings of up to a million characters.
        QCOMPARE(all.size(), expected.size());
        QVERIFY(all == expected);
        // At most six lines of the view's font tall, so the detail stays under 400 pixels whatever
        // the title's length.
        QVERIFY(text->height() <= 6 * QFontMetrics(text->font()).lineSpacing());
        QVERIFY(detail->height() < 400);
        QVERIFY(!text->accessibleName().isEmpty());
        // The view's accessible name is bounded like the row's text, not the whole title.
        QVERIFY(text->accessibleName().size() <= PanelRows::shownLength + 1);
    }

    // ---- completed and delivery-log rows
    // ---------------------------------------------------------

    void doneRow()
    {
        // The clock is fixed, so the date line reads as a date in the current year.
        const auto clock = MockClock::install(now());
        QJsonObject object = reminderJson(u"d"_s, u"2026-05-01"_s, u"todo"_s, u"买菜"_s);
        object.insert(u"status"_s, u"completed"_s);
        const auto list
            = listOf(PanelContents::done(PanelDays::current(), {decoded(object)}, true));
        // The list of completed items starts with its row at index 0, with no header before it.
        const QModelIndex row = list->panelModel()->index(0);
        QCOMPARE(row.data(PanelListModel::KindRole).toInt(), int(RowKind::done));
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("买菜"));
        // A completed row shows its date with no time.
        QCOMPARE(row.data(PanelListModel::DetailRole).toString(), QStringLiteral("05-01"));
        QCOMPARE(row.data(PanelListModel::SymbolRole).toString(),
            QStringLiteral("checkmark.circle.fill"));
        // All muted: the title in the secondary text colour, nothing darker.
        const QImage painted = rowImage(*list, row);
        // Some pixel is almost wholly the secondary colour, so the title really is drawn in it.
        QVERIFY(inkCoverage(painted, Style::secondaryText) > 0.9);
        QVERIFY(darkest(painted) >= qGray(Style::secondaryText.rgb()) - 2);

        // No actions: a click, Enter and Space do nothing.
        m_service.clearRequests();
        // Click, Return and Space are all tried on the same row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textOf(*list, row));
        list->setCurrentIndex(row);
        QTest::keyClick(list.get(), Qt::Key_Return);
        QTest::keyClick(list.get(), Qt::Key_Space);
        QVERIFY(!list->actions()->detail());
        // A completed row has no tooltip either.
        QVERIFY(!row.data(Qt::ToolTipRole).isValid());
        QVERIFY(m_service.ops().isEmpty());
        // Whatever the row had sent would reach the service before a refresh asked for after.
        runPendingEvents();
        awaitTask(m_store->load(*m_auth, false));
        // The refresh did reach the service, so a status request sent before it would have been
        // counted.
        QVERIFY(m_service.count(u"reminders"_s) > 0);
        QCOMPARE(m_service.count(u"setStatus"_s), 0);
    }

    void logRow_data()
    {
        // A map from channel name to whether sending on it succeeded.
        QTest::addColumn<QJsonObject>("results");
        QTest::addColumn<QString>("failure"); // empty: no failure line

        QTest::newRow("delivered")
            << QJsonObject {{u"wechat"_s, true}, {u"email"_s, true}} << u""_s;
        QTest::newRow("e-mail failed")
            << QJsonObject {{u"wechat"_s, true}, {u"email"_s, false}} << u"邮件 发送失败"_s;
    }

    void logRow()
    {
        QFETCH(QJsonObject, results);
        QFETCH(QString, failure);
        // sent_at is in UTC: 13:05Z is shown as 21:05, eight hours later.
        const SendLog log = SendLog::fromJson(
            QJsonObject {{u"_id"_s, u"l1"_s}, {u"reminder_title"_s, u"交房租"_s},
                {u"channels"_s, QJsonArray {u"wechat"_s, u"email"_s}}, {u"results"_s, results},
                {u"sent_at"_s, u"2026-05-06T13:05:00Z"_s}})
                                .value();
        const auto list = listOf(PanelContents::logs(PanelDays::current(), {log}));
        const QModelIndex row = list->panelModel()->index(0);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("交房租"));
        // The date and time come first, then the channels in their given order.
        QCOMPARE(row.data(PanelListModel::DetailRole).toString(),
            QStringLiteral("05-06 21:05  微信、邮件"));
        // The badge names the failed channel and is empty when every channel succeeded.
        QCOMPARE(row.data(PanelListModel::BadgeRole).toString(), failure);
        QCOMPARE(
            row.data(PanelListModel::SymbolRole).toString(), QStringLiteral("bubble.left.fill"));
        // The failure is written in red.
        QCOMPARE(hasInk(rowImage(*list, row), Style::red), !failure.isEmpty());
    }

    // ---- ClockText
    // -------------------------------------------------------------------------------

    void clockTextFollowsTheClock()
    {
        // The device time is 02:00:05 UTC, which the clock text shows as 10:00:05, eight hours
        // later.
        const auto device = MockClock::install(
            QDateTime::fromString(QStringLiteral("2026-05-07T02:00:05Z"), Qt::ISODate));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BeijingClock::Setup setup;
        // Both the NTP and HTTPS sources report an offset of 0, so the synchronised time is the
        // device time.
        setup.service = TimeSyncService(
            {}, [](QString, double, CancelToken) -> QCoro::Task<NTPResult> { co_return 0.0; },
            [](CancelToken) -> QCoro::Task<TimeSyncOutcome> {
                co_return TimeSyncResult {TimeSyncSource::https(QStringLiteral("test")), 0.0};
            });
        setup.preferredHost = QString();
        const QString settings = dir.filePath(QStringLiteral("settings.json"));
        // Settings go to a file in a temporary directory, which is removed with the test.
        setup.defaults = [settings] { return UserDefaults(settings); };
        // A connection by a name that was never opened is not connected, so no wake signals
        // arrive.
        setup.wakeBus = [] { return QDBusConnection(QStringLiteral("no-such-bus")); };
        // The 20 ms tick sets the step sizes of the elapse calls below.
        setup.timing.tick = 20ms;
        BeijingClock clock(std::move(setup));
        clock.start();
        // Pending events run here, so the first synchronisation is done before the text is built.
        runPendingEvents(); // the first synchronisation

        // 15 is the pixel size; with no colour given, the text takes the primary text colour.
        ClockText text(15, std::nullopt, clock);
        // The clock ticks only while a clock text is visible.
        QVERIFY(!clock.isTicking()); // nothing on screen shows the time
        text.show();
        QVERIFY(clock.isTicking());
        QCOMPARE(text.objectName(), QStringLiteral("header.clock"));
        QCOMPARE(text.text(), QStringLiteral("10:00:05"));
        QCOMPARE(text.font().pixelSize(), 15);
        QCOMPARE(text.font().weight(), QFont::Medium);
        // The interface's own face (no second face to load), its digits drawn in equal cells.
        QCOMPARE(text.font().family(), QApplication::font().family());
        QCOMPARE(text.palette().color(QPalette::WindowText), Style::primaryText);
        QVERIFY(hasInk(text.grab().toImage(), Style::primaryText));

        // Shown anew on the next tick.
        device->advanceSeconds(3);
        device->elapse(20ms - 1ms);
        QCOMPARE(text.text(), QStringLiteral("10:00:05"));
        device->elapse(1ms);
        QCOMPARE(text.text(), QStringLiteral("10:00:08"));

        // Off screen it lets the clock rest, and is current again when it shows.
        text.hide();
        // Hiding stops the ticks, so 60 s plus 1 s of device time go by while the text stays at
        // 10:00:08.
        QVERIFY(!clock.isTicking());
        device->advanceSeconds(60);
        device->elapse(1s);
        QCOMPARE(text.text(), QStringLiteral("10:00:08"));
        // Showing it again refreshes at once: 10:00:08 plus 61 s is 10:01:09.
        text.show();
        QCOMPARE(text.text(), QStringLiteral("10:01:09"));

        // A colour that is given replaces the primary text colour in the palette.
        const ClockText white(30, QColor(Qt::white), clock);
        QCOMPARE(white.palette().color(QPalette::WindowText), QColor(Qt::white));
    }
};

QTEST_MAIN(TestReminderRows)
#include "tst_reminderrows.moc"

/*
 * Checks the window registry that TokalaApp builds: which scenes are declared and in what order,
 * and that each window is created on its first open and reused after that. It also checks each
 * scene's title, fixed size, frame and starting content, the window list kept in creation order,
 * what counts as visible, and that undeclared or duplicate ids are refused, along with the brand
 * colours. Most tests build a fresh TokalaApp; two use a bare WindowRegistry to reach declare's
 * and open's failure paths. The helpers identify windows by object name, which eachScene checks is
 * the scene's key.
 */
#include "app/Shared.h"
#include "app/TokalaApp.h"
#include "compose/NewReminderSheet.h"
#include "panel/PanelView.h"
#include "scenes/StoreSheet.h"
#include "ui/Brand.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QWidget>

using namespace Qt::StringLiterals;
using tokala::TokalaApp;
using tokala::WindowId;

namespace {
// Both lists are in declaration order and line up index by index: allKeys[i] is
// windowKey(allIDs[i]).
const QList<WindowId> allIDs {WindowId::main, WindowId::dukaStore, WindowId::newReminder};
const QStringList allKeys {
    QStringLiteral("main"), QStringLiteral("dukaStore"), QStringLiteral("newReminder")};

// Keeps the input order, so comparing the result checks the order of windows() as well as which
// windows it holds.
QStringList idsOf(const QList<QWidget *> &windows)
{
    QStringList ids;
    for (const QWidget *window : windows)
        ids.append(window->objectName());
    return ids;
}

// Counts over every top-level widget in the application, not just the registry's list, so a second
// window carrying the same key would be counted too.
int topLevelsNamed(const QString &id)
{
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == id ? 1 : 0;
    return count;
}
} // namespace

class TestWindowRegistry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scenesAreDeclaredInOrder()
    {
        TokalaApp app;
        QCOMPARE(app.windows().sceneIDs(), allIDs);
        QVERIFY(tokala::Shared::mainWindowID == WindowId::main);
        QStringList keys;
        for (const WindowId id : allIDs)
            keys.append(tokala::windowKey(id));
        QCOMPARE(keys, allKeys);
    }

    // Declaring builds no widgets: before any open there are no windows, none visible and no
    // top-level with a scene's key. Opening dukaStore then builds that window and no other.
    void windowsAreCreatedOnlyWhenOpened()
    {
        TokalaApp app;
        QVERIFY(app.windows().windows().isEmpty());
        QVERIFY(!app.windows().hasVisibleWindows());
        for (const WindowId id : allIDs) {
            QVERIFY(!app.windows().find(id));
            QCOMPARE(topLevelsNamed(tokala::windowKey(id)), 0);
        }

        QWidget *store = app.windows().open(WindowId::dukaStore);
        QVERIFY(store);
        QCOMPARE(app.windows().find(WindowId::dukaStore), store);
        QVERIFY(!app.windows().find(WindowId::main));
        QVERIFY(!app.windows().find(WindowId::newReminder));
    }

    // newReminder is the one scene at 336×640; the other two are 336×596.
    void eachScene_data()
    {
        QTest::addColumn<WindowId>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");

        QTest::newRow("main") << WindowId::main << u"main"_s << QStringLiteral("嘟卡提醒")
                              << QSize(336, 596);
        QTest::newRow("dukaStore") << WindowId::dukaStore << u"dukaStore"_s
                                   << QStringLiteral("Duka Store") << QSize(336, 596);
        QTest::newRow("newReminder") << WindowId::newReminder << u"newReminder"_s
                                     << QStringLiteral("新建提醒") << QSize(336, 640);
    }

    void eachScene()
    {
        QFETCH(WindowId, id);
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QSize, size);

        TokalaApp app;
        QWidget *window = app.windows().open(id);
        QVERIFY(window);
        QCOMPARE(window->objectName(), key);
        QCOMPARE(window->windowTitle(), title);
        QVERIFY(window->isWindow());
        QVERIFY(window->isVisible());

        // The size follows the content, which is laid out for exactly this size.
        QCOMPARE(window->size(), size);
        // Minimum and maximum both equal to the size make the window fixed, so it cannot be
        // resized.
        QCOMPARE(window->minimumSize(), size);
        QCOMPARE(window->maximumSize(), size);

        // The window manager's own frame, without a maximise button.
        const Qt::WindowFlags flags = window->windowFlags();
        // The type bits must be exactly Qt::Window, not a dialog, tool or popup type.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        // Each scene's content is found by its own widget type. Main must not use the compact
        // panel layout.
        if (id == WindowId::main) {
            const auto *panel = window->findChild<tokala::PanelView *>();
            QVERIFY(panel);
            QVERIFY(!panel->panelLayout().compact);
            QCOMPARE(panel->palette().color(QPalette::Window), tokala::Brand::canvas);
            return;
        }
        if (id == WindowId::newReminder) {
            // The form, on a new reminder, with the keyboard in its title field.
            auto *sheet = window->findChild<tokala::NewReminderSheet *>();
            QVERIFY(sheet);
            QCOMPARE(sheet->headerText(), u"新建提醒"_s);
            QCOMPARE(sheet->form().prefilledFor(), tokala::ReminderForm::newReminderKey);
            QCOMPARE(window->focusWidget(), sheet->titleField());
            return;
        }
        // The scene store, on its list page.
        auto *store = window->findChild<tokala::StoreSheet *>();
        QVERIFY(store);
        QVERIFY(!store->model().isFormOpen());
        QVERIFY(store->backButton()->isHidden());
        QCOMPARE(store->palette().color(QPalette::Window), tokala::Brand::canvas);
    }

    void openingAgainReusesTheWindow()
    {
        TokalaApp app;
        QWidget *first = app.windows().open(WindowId::newReminder);
        QVERIFY(first);
        // Closing hides the window but keeps it. open() then returns the same pointer and shows it
        // again, and after a minimise open() restores it.
        first->close();
        QVERIFY(!first->isVisible());

        QCOMPARE(app.windows().open(WindowId::newReminder), first);
        QVERIFY(first->isVisible());
        first->showMinimized();
        QCOMPARE(app.windows().open(WindowId::newReminder), first);
        QVERIFY(!first->isMinimized());

        // After three opens there is still one list entry and one top-level named newReminder.
        QCOMPARE(app.windows().windows().size(), 1);
        QCOMPARE(topLevelsNamed(QStringLiteral("newReminder")), 1);
    }

    void windowListFollowsCreationOrder_data()
    {
        QTest::addColumn<QList<WindowId>>("opened");
        QTest::addColumn<QStringList>("windowList");

        QTest::newRow("declaration order") << allIDs << allKeys;
        QTest::newRow("reversed") << QList<WindowId> {WindowId::newReminder, WindowId::dukaStore,
            WindowId::main} << QStringList {u"newReminder"_s, u"dukaStore"_s, u"main"_s};
        // A repeated open adds nothing: opening dukaStore, main, dukaStore, main lists only
        // dukaStore and then main.
        QTest::newRow("repeats keep the first place") << QList<WindowId> {WindowId::dukaStore,
            WindowId::main, WindowId::dukaStore, WindowId::main}
                                                      << QStringList {u"dukaStore"_s, u"main"_s};
    }

    void windowListFollowsCreationOrder()
    {
        QFETCH(QList<WindowId>, opened);
        QFETCH(QStringList, windowList);

        TokalaApp app;
        for (const WindowId id : opened)
            QVERIFY(app.windows().open(id));
        QCOMPARE(idsOf(app.windows().windows()), windowList);
    }

    // A window nobody declared opens nothing, and says so.
    void undeclaredScenesOpenNothing()
    {
        tokala::WindowRegistry registry;
        QVERIFY(registry.declare({WindowId::main, u"嘟卡提醒"_s, {100, 100}, {}}));
        // ignoreMessage makes the test fail unless this warning, ending with the key, is printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^没有这个窗口：.*dukaStore$"_s));
        // open() returns null for an id that was never declared, and it records no window.
        QVERIFY(!registry.open(WindowId::dukaStore));
        QVERIFY(registry.windows().isEmpty());
    }

    void hiddenAndMinimisedWindowsAreNotVisible()
    {
        TokalaApp app;
        QWidget *main = app.windows().open(tokala::Shared::mainWindowID);
        QVERIFY(app.windows().hasVisibleWindows());
        main->showMinimized();
        // A minimised window does not count as visible, and neither does a hidden one; showNormal
        // makes it count again.
        QVERIFY(!app.windows().hasVisibleWindows());
        main->showNormal();
        QVERIFY(app.windows().hasVisibleWindows());
        main->hide();
        QVERIFY(!app.windows().hasVisibleWindows());
    }

    void duplicateSceneIsRefused()
    {
        tokala::WindowRegistry registry;
        QVERIFY(registry.declare({WindowId::dukaStore, u"First"_s, {100, 100}, {}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^窗口 id 重复：.*dukaStore$"_s));
        // The second declare of the same id fails and leaves the first declaration in force, so
        // the window opens with the first title.
        QVERIFY(!registry.declare({WindowId::dukaStore, u"Second"_s, {200, 200}, {}}));
        QCOMPARE(registry.sceneIDs(), QList<WindowId> {WindowId::dukaStore});
        QCOMPARE(registry.open(WindowId::dukaStore)->windowTitle(), u"First"_s);
    }

    void brandPalette()
    {
        using namespace tokala;
        // Primary is checked by its float components, to within 1e-4, with full blue. Hairline
        // must be primary's RGB at an alpha of about 0.13.
        QVERIFY(qAbs(Brand::primary.redF() - 0.424) < 1e-4);
        QVERIFY(qAbs(Brand::primary.greenF() - 0.388) < 1e-4);
        QCOMPARE(Brand::primary.blueF(), 1.0f);
        QVERIFY(qAbs(Brand::light.redF() - 0.608) < 1e-4);
        QVERIFY(qAbs(Brand::light.greenF() - 0.561) < 1e-4);
        QCOMPARE(Brand::canvas, QColor(Qt::white));
        QCOMPARE(Brand::card, QColor(Qt::white));
        QCOMPARE(Brand::hairline.rgb(), Brand::primary.rgb());
        QVERIFY(qAbs(Brand::hairline.alphaF() - 0.13) < 1e-4);
    }
};

QTEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"

#include "app/Shared.h"
#include "app/TokalaApp.h"
#include "panel/PanelView.h"
#include "ui/Brand.h"
#include "ui/PlaceholderView.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using tokala::TokalaApp;

namespace {
const QStringList allIDs {
    QStringLiteral("main"), QStringLiteral("dukaStore"), QStringLiteral("newReminder")};

QStringList idsOf(const QList<QWidget *> &windows)
{
    QStringList ids;
    for (const QWidget *window : windows)
        ids.append(window->objectName());
    return ids;
}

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
        QCOMPARE(QString(tokala::Shared::mainWindowID), allIDs.first());
    }

    void windowsAreCreatedOnlyWhenOpened()
    {
        TokalaApp app;
        QVERIFY(app.windows().windows().isEmpty());
        QVERIFY(!app.windows().hasVisibleWindows());
        for (const QString &id : allIDs) {
            QVERIFY(!app.windows().find(id));
            QCOMPARE(topLevelsNamed(id), 0);
        }

        QWidget *store = app.windows().open(u"dukaStore");
        QVERIFY(store);
        QCOMPARE(app.windows().find(u"dukaStore"), store);
        QVERIFY(!app.windows().find(u"main"));
        QVERIFY(!app.windows().find(u"newReminder"));
    }

    void eachScene_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");

        QTest::newRow("main") << QStringLiteral("main") << QStringLiteral("嘟卡提醒");
        QTest::newRow("dukaStore") << QStringLiteral("dukaStore") << QStringLiteral("Duka Store");
        QTest::newRow("newReminder") << QStringLiteral("newReminder") << QStringLiteral("新建提醒");
    }

    void eachScene()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);

        TokalaApp app;
        QWidget *window = app.windows().open(id);
        QVERIFY(window);
        QCOMPARE(window->objectName(), id);
        QCOMPARE(window->windowTitle(), title);
        QVERIFY(window->isWindow());
        QVERIFY(window->isVisible());

        // The size follows the content, which is laid out for exactly this size.
        QCOMPARE(window->size(), QSize(336, 596));
        QCOMPARE(window->minimumSize(), QSize(336, 596));
        QCOMPARE(window->maximumSize(), QSize(336, 596));

        // The window manager's own frame, without a maximise button.
        const Qt::WindowFlags flags = window->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

        if (id == u"main") {
            const auto *panel = window->findChild<tokala::PanelView *>();
            QVERIFY(panel);
            QVERIFY(!panel->panelLayout().compact);
            QCOMPARE(panel->palette().color(QPalette::Window), tokala::Brand::canvas);
            return;
        }
        const auto *content = window->findChild<tokala::PlaceholderView *>();
        QVERIFY(content);
        QCOMPARE(content->title(), title);
        QVERIFY(!content->note().isEmpty());
        QCOMPARE(content->palette().color(QPalette::Window), tokala::Brand::canvas);
    }

    void openingAgainReusesTheWindow()
    {
        TokalaApp app;
        QWidget *first = app.windows().open(u"newReminder");
        QVERIFY(first);
        first->close();
        QVERIFY(!first->isVisible());

        QCOMPARE(app.windows().open(u"newReminder"), first);
        QVERIFY(first->isVisible());
        first->showMinimized();
        QCOMPARE(app.windows().open(u"newReminder"), first);
        QVERIFY(!first->isMinimized());

        QCOMPARE(app.windows().windows().size(), 1);
        QCOMPARE(topLevelsNamed(QStringLiteral("newReminder")), 1);
    }

    void windowListFollowsCreationOrder_data()
    {
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("windowList");

        QTest::newRow("declaration order") << allIDs << allIDs;
        QTest::newRow("reversed") << QStringList {u"newReminder"_s, u"dukaStore"_s, u"main"_s}
                                  << QStringList {u"newReminder"_s, u"dukaStore"_s, u"main"_s};
        QTest::newRow("repeats keep the first place") << QStringList {u"dukaStore"_s, u"main"_s,
            u"dukaStore"_s, u"main"_s} << QStringList {u"dukaStore"_s, u"main"_s};
        QTest::newRow("unknown ids add nothing")
            << QStringList {u"settings"_s, u"main"_s, u"Main"_s} << QStringList {u"main"_s};
    }

    void windowListFollowsCreationOrder()
    {
        QFETCH(QStringList, opened);
        QFETCH(QStringList, windowList);

        TokalaApp app;
        for (const QString &id : opened) {
            if (!allIDs.contains(id))
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[app\\] .*"_s + id));
            const QWidget *window = app.windows().open(id);
            QCOMPARE(window != nullptr, allIDs.contains(id));
        }
        QCOMPARE(idsOf(app.windows().windows()), windowList);
    }

    void hiddenAndMinimisedWindowsAreNotVisible()
    {
        TokalaApp app;
        QWidget *main = app.windows().open(tokala::Shared::mainWindowID);
        QVERIFY(app.windows().hasVisibleWindows());
        main->showMinimized();
        QVERIFY(!app.windows().hasVisibleWindows());
        main->showNormal();
        QVERIFY(app.windows().hasVisibleWindows());
        main->hide();
        QVERIFY(!app.windows().hasVisibleWindows());
    }

    void duplicateSceneIsRefused()
    {
        tokala::WindowRegistry registry;
        QVERIFY(registry.declare({u"a"_s, u"First"_s, {100, 100}, {}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[app\\] .*a$"_s));
        QVERIFY(!registry.declare({u"a"_s, u"Second"_s, {200, 200}, {}}));
        QCOMPARE(registry.sceneIDs(), QStringList {u"a"_s});
        QCOMPARE(registry.open(u"a")->windowTitle(), u"First"_s);
    }

    void brandPalette()
    {
        using namespace tokala;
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

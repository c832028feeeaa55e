// A start at login (the autostart entry's --autostart) runs the whole start-up sequence but opens
// no window: the program waits in the tray.
#include "RunningProgram.h"
#include "Settle.h"

#include "app/StatusItem.h"
#include "app/TokalaApp.h"
#include "panel/QuickAddCard.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using tokala::TokalaApp;

namespace {

// Counts visible top-level widgets of any kind, not only the windows the app keeps track of, so a
// stray popup counts too.
int windowsOnScreen()
{
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            ++count;
    }
    return count;
}

} // namespace

class TestAutostart final : public QObject
{
    Q_OBJECT

private:
    // Private folder that holds the config, state and cache folders for the whole run.
    QTemporaryDir m_home;

private Q_SLOTS:
    // Changes this process's environment before any TokalaApp exists. The service addresses set by
    // pointServicesAtClosedPorts are copied in with qputenv, and the XDG folders are pointed into
    // m_home.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Nothing leaves the machine and nothing lands in the user's folders.
        QProcessEnvironment environment;
        tokala::test::pointServicesAtClosedPorts(environment);
        for (const QString &name : environment.keys())
            qputenv(name.toUtf8().constData(), environment.value(name).toUtf8());
        // Each XDG folder becomes a subfolder named after its variable; QFile::encodeName gives
        // the local 8-bit form that qputenv takes.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(m_home.filePath(QString::fromLatin1(name))));
    }

    // Only the exact option --autostart sets trayOnly, even when it follows an unknown option;
    // unknown options are skipped, and a bare word without the dashes does not count.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("trayOnly");

        QTest::newRow("none") << QStringList {u"tokala"_s} << false;
        QTest::newRow("at login") << QStringList {u"tokala"_s, u"--autostart"_s} << true;
        QTest::newRow("with an unknown one")
            << QStringList {u"tokala"_s, u"--later"_s, u"--autostart"_s} << true;
        QTest::newRow("only unknown ones") << QStringList {u"tokala"_s, u"--later"_s} << false;
        QTest::newRow("a word") << QStringList {u"tokala"_s, u"autostart"_s} << false;
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, trayOnly);
        QCOMPARE(TokalaApp::LaunchOptions::fromArguments(arguments).trayOnly, trayOnly);
    }

    // Words after --quick-add are joined with single spaces. A text of 4097 characters, or one
    // holding a control character, is dropped, and quickAdd is then set but empty.
    void quickAddArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("quickAdd");
        QTest::addColumn<QString>("text");

        QTest::newRow("none") << QStringList {u"tokala"_s} << false << QString();
        QTest::newRow("alone") << QStringList {u"tokala"_s, u"--quick-add"_s} << true << QString();
        QTest::newRow("one word") << QStringList {u"tokala"_s, u"--quick-add"_s,
            u"明天下午3点 交报告"_s}
                                  << true << u"明天下午3点 交报告"_s;
        QTest::newRow("words unquoted")
            << QStringList {u"tokala"_s, u"--quick-add"_s, u"明天下午3点"_s, u"交报告"_s} << true
            << u"明天下午3点 交报告"_s;
        QTest::newRow("words without the option")
            << QStringList {u"tokala"_s, u"买牛奶"_s} << false << QString();
        QTest::newRow("too long: opens without it") << QStringList {u"tokala"_s, u"--quick-add"_s,
            QString(4097, u'x')} << true << QString();
        QTest::newRow("control character: opens without it")
            << QStringList {u"tokala"_s, u"--quick-add"_s, u"买牛奶\n"_s} << true << QString();
    }

    void quickAddArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, quickAdd);
        QFETCH(QString, text);
        // The rejection warning is expected only when quick add is on, no text survived and a text
        // argument was given.
        if (quickAdd && text.isEmpty() && arguments.size() > 2)
            QTest::ignoreMessage(QtWarningMsg, "快速添加的文字过长或含控制字符，已忽略");
        const auto options = TokalaApp::LaunchOptions::fromArguments(arguments);
        QCOMPARE(options.quickAdd.has_value(), quickAdd);
        QCOMPARE(options.quickAdd.value_or(QString()), text);
    }

    // The whole start-up sequence runs once per process, so one start covers it: the tray
    // icon is there, no window is, and the tray can still open the main window. A quick add
    // handed over then opens the tray popup with the text in its field.
    void startAtLoginOpensNoWindow()
    {
        // Counts are absolute, so the test must begin with no widget on screen.
        QCOMPARE(windowsOnScreen(), 0);
        TokalaApp app;
        app.launch(TokalaApp::LaunchOptions::fromArguments({u"tokala"_s, u"--autostart"_s}));
        // Lets queued start-up work run, so any window the sequence opened late would be visible
        // by now.
        tokala::test::runPendingEvents();

        QVERIFY(app.delegate().statusItem() != nullptr);
        QVERIFY(!app.windows().hasVisibleWindows());
        QCOMPARE(windowsOnScreen(), 0);

        // From the tray state, opening the main window shows exactly one widget.
        app.delegate().openMainWindow();
        QVERIFY(app.windows().hasVisibleWindows());
        QCOMPARE(windowsOnScreen(), 1);

        app.openQuickAdd(u"明天下午3点 交报告"_s);
        QVERIFY(app.delegate().popover().isVisible());
        const auto *card = app.delegate().popover().findChild<tokala::QuickAddCard *>();
        QVERIFY(card);
        QCOMPARE(card->draft(), u"明天下午3点 交报告"_s);
        // The card reads the draft as soon as it is filled in, with no typing involved.
        QCOMPARE(card->understood(), u"明天 15:00"_s);
        app.openQuickAdd({}); // again, without text: the draft stays
        QCOMPARE(card->draft(), u"明天下午3点 交报告"_s);
    }
};

QTEST_MAIN(TestAutostart)
#include "tst_autostart.moc"

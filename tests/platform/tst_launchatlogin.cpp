// Launch at login through an XDG autostart entry: the first-run default, the switch, the user's
// own edits and what a failure leaves behind.
#include "LogCapture.h"

#include "platform/LaunchAtLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tokala;
using namespace tokala::test;

namespace {

// The default program for every setup; entryText(installed) is the entry the tests expect it to
// write.
const QString installed = u"/usr/bin/tokala"_s;
// Each failure line in the tokala.launch category must be this prefix followed by the reason.
const QString failurePrefix = u"[launch] 设置开机自启失败："_s;
// Only this category's lines are asserted on; the full log is printed only as a diagnostic.
constexpr const char *launchCategory = "tokala.launch";

// Creates parent folders first; a QVERIFY failure here returns from this helper only, so the test
// is marked failed while the caller keeps running.
void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// An entry that cannot be opened reads as empty, so a missing file and an empty one compare the
// same.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether anything, even a dangling link, sits at `path`.
bool entryExists(const QString &path)
{
    // QFileInfo::exists follows links, so a dangling link reports false; isSymLink catches that
    // case.
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// stat follows links and 0 stands for failure; comparing inodes tells whether a file was replaced
// by a new one.
ino_t inodeOf(const QString &path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class TestLaunchAtLogin final : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and reset in cleanup, which deletes the folder and everything in it.
    std::optional<QTemporaryDir> m_dir;

    [[nodiscard]] QString configHome() const { return m_dir->filePath(u"config"_s); }
    [[nodiscard]] QString autostartFolder() const { return configHome() + u"/autostart"_s; }
    [[nodiscard]] QString entryPath() const { return autostartFolder() + u"/tokala.desktop"_s; }
    // The same settings path that setup's defaults factory opens, so the test reads what
    // LaunchAtLogin stored.
    [[nodiscard]] UserDefaults defaults() const
    {
        return UserDefaults(configHome() + u"/tokala/settings.json"_s);
    }
    // A missing key counts as not yet defaulted.
    [[nodiscard]] bool defaulted() const
    {
        return defaults().boolValue(LaunchAtLogin::defaultedKey.toString()).value_or(false);
    }
    // What each start of the program makes: a new object over the same folders.
    [[nodiscard]] LaunchAtLogin::Setup setup(const QString &program = installed) const
    {
        // Starting from standardSetup keeps the autostart folder under the XDG_CONFIG_HOME set in
        // init; the factory opens the settings file afresh on each call.
        LaunchAtLogin::Setup result = LaunchAtLogin::standardSetup();
        result.program = program;
        const QString settings = configHome() + u"/tokala/settings.json"_s;
        result.defaults = [settings] { return UserDefaults(settings); };
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // Points XDG_CONFIG_HOME at the temporary folder, so standardSetup never touches the
        // user's real autostart folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    }

    void cleanup()
    {
        // Gives back write permission in case a test left the autostart folder read-only, so the
        // temporary folder can be deleted with its contents.
        if (m_dir)
            QFile::setPermissions(
                autostartFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    void entryLivesInTheConfigFolder()
    {
        QCOMPARE(LaunchAtLogin::standardSetup().autostartFolder, autostartFolder());
        QCOMPARE(LaunchAtLogin(setup()).entryPath(), entryPath());

        // Without XDG_CONFIG_HOME it is ~/.config.
        const QByteArray home = qgetenv("HOME");
        // HOME is restored right after the folder is read and before the comparison, so a failing
        // QCOMPARE cannot leave it changed; the next init sets XDG_CONFIG_HOME again.
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(m_dir->path()));
        const QString folder = LaunchAtLogin::standardSetup().autostartFolder;
        qputenv("HOME", home);
        QCOMPARE(folder, m_dir->filePath(u".config/autostart"_s));
    }

    void installedProgram_data()
    {
        QTest::addColumn<QString>("cacheFolder");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("isInstalled");

        // A CMakeCache.txt in cacheFolder marks a build tree: an executable in build/bin or
        // directly in build is not installed, while one in the neighbouring other/bin is.
        // installedProgram returns the path when installed and an empty string otherwise.
        QTest::newRow("installed") << QString() << u"prefix/bin/tokala"_s << true;
        QTest::newRow("build folder") << u"build"_s << u"build/bin/tokala"_s << false;
        QTest::newRow("beside the cache") << u"build"_s << u"build/tokala"_s << false;
        QTest::newRow("another build's neighbour") << u"build"_s << u"other/bin/tokala"_s << true;
    }

    void installedProgram()
    {
        QFETCH(QString, cacheFolder);
        QFETCH(QString, executable);
        QFETCH(bool, isInstalled);

        if (!cacheFolder.isEmpty())
            writeFile(m_dir->filePath(cacheFolder + u"/CMakeCache.txt"_s), "# CMake\n");
        const QString path = m_dir->filePath(executable);
        // The literal is split so that the hex escape stops after 7f; written as one literal, the
        // E would join the escape.
        writeFile(path,
            "\x7f"
            "ELF");
        QCOMPARE(LaunchAtLogin::installedProgram(path), isInstalled ? path : QString());
    }

    // This test runs from its build folder, like a developer's build of the program.
    void runningProgramInItsBuildFolderIsNotInstalled()
    {
        // An empty program in standardSetup means the running executable was judged not installed.
        QVERIFY(LaunchAtLogin::standardSetup().program.isEmpty());
    }

    void firstRunSwitchesOnOnce()
    {
        const LogCapture log;
        // Each LaunchAtLogin is built fresh, as a separate start of the program would build it.
        LaunchAtLogin(setup()).applyFirstRunDefault();
        QVERIFY(defaulted());
        QVERIFY(LaunchAtLogin(setup()).isEnabled());
        QCOMPARE(readFile(entryPath()), LaunchAtLogin::entryText(installed));

        // The user switches it off; later starts leave it off.
        LaunchAtLogin(setup()).set(false);
        // The marker stored by the first run keeps each later start from switching the entry back
        // on.
        for (int start = 0; start < 2; ++start) {
            LaunchAtLogin launch(setup());
            launch.applyFirstRunDefault();
            QVERIFY(!launch.isEnabled());
            QVERIFY(!entryExists(entryPath()));
        }
        QVERIFY(defaulted());
        // On failure the message prints every captured line, from all categories.
        QVERIFY2(log.lines(launchCategory).isEmpty(), qPrintable(log.lines().join(u'\n')));
    }

    // Tests and developers' builds must never leave an entry that starts a build.
    void firstRunFromABuildFolderChangesNothing()
    {
        const LogCapture log;
        // An empty program stands for a build: neither the marker nor the autostart folder
        // appears, so a later installed start still gets its default.
        LaunchAtLogin(setup(QString())).applyFirstRunDefault();
        QVERIFY(!defaulted());
        QVERIFY(!entryExists(autostartFolder()));
        QVERIFY(log.lines(launchCategory).isEmpty());

        // The installed program still gets its default afterwards.
        LaunchAtLogin(setup()).applyFirstRunDefault();
        QVERIFY(defaulted());
        QVERIFY(LaunchAtLogin(setup()).isEnabled());
    }

    void switchingOnTwiceWritesOnce()
    {
        LaunchAtLogin launch(setup());
        launch.set(true);
        QVERIFY(launch.isEnabled());

        // The user's own edits to an enabled entry survive switching on again.
        const QByteArray edited
            = LaunchAtLogin::entryText(installed) + "X-GNOME-Autostart-Delay=10\n";
        // An extra key is added by hand; switching on again through the same object and through a
        // new one must keep it.
        writeFile(entryPath(), edited);
        const ino_t inode = inodeOf(entryPath());
        launch.set(true);
        LaunchAtLogin(setup()).set(true);
        QCOMPARE(readFile(entryPath()), edited);
        // An unchanged inode shows the file was not rewritten, not even by writing a copy and
        // renaming it over.
        QCOMPARE(inodeOf(entryPath()), inode); // not even replaced by a copy
        QVERIFY(launch.isEnabled());
    }

    void entryTheSessionSkipsCountsAsOff_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");

        // Hidden=true, with or without spaces around the equals sign, or
        // X-GNOME-Autostart-enabled=false makes an entry count as off; Hidden=true in another
        // group, such as a desktop action, does not.
        const QByteArray ours = LaunchAtLogin::entryText(installed);
        QTest::newRow("ours") << ours << true;
        QTest::newRow("hidden") << ours + "Hidden=true\n" << false;
        QTest::newRow("hidden, spaced") << ours + "Hidden = true\n" << false;
        QTest::newRow("hidden=false") << ours + "Hidden=false\n" << true;
        QTest::newRow("switched off in GNOME") << QByteArray(ours).replace(
            "X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false")
                                               << false;
        QTest::newRow("hidden in another group")
            << ours + "\n[Desktop Action tray]\nName=托盘\nExec=tokala\nHidden=true\n"
            << true;
    }

    void entryTheSessionSkipsCountsAsOff()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);

        writeFile(entryPath(), text);
        LaunchAtLogin launch(setup());
        QCOMPARE(launch.isEnabled(), enabled);

        // Switching on replaces an entry that is off and keeps one that is on.
        launch.set(true);
        QVERIFY(launch.isEnabled());
        // An entry judged on is kept byte for byte; one judged off is replaced by the standard
        // entry text.
        QCOMPARE(readFile(entryPath()), enabled ? text : LaunchAtLogin::entryText(installed));
    }

    void switchingOffRemovesTheEntry_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("asLink");

        // With no entry at all, switching off succeeds and logs nothing.
        QTest::newRow("absent") << QByteArray() << false;
        QTest::newRow("ours") << LaunchAtLogin::entryText(installed) << false;
        QTest::newRow("ours, hidden") << LaunchAtLogin::entryText(installed) + "Hidden=true\n"
                                      << false;
        QTest::newRow("a link") << LaunchAtLogin::entryText(installed) << true;
    }

    void switchingOffRemovesTheEntry()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, asLink);

        // For the link row the entry is a symlink to a file outside the autostart folder;
        // switching off must remove the link and leave the file it points to unchanged.
        const QString target = m_dir->filePath(u"elsewhere.desktop"_s);
        if (asLink) {
            writeFile(target, text);
            QVERIFY(QDir().mkpath(autostartFolder()));
            QVERIFY(QFile::link(target, entryPath()));
        } else if (!text.isEmpty()) {
            writeFile(entryPath(), text);
        }

        const LogCapture log;
        LaunchAtLogin launch(setup());
        launch.set(false);
        QVERIFY(!entryExists(entryPath()));
        QVERIFY(!launch.isEnabled());
        QVERIFY(log.lines(launchCategory).isEmpty());
        if (asLink)
            QCOMPARE(readFile(target), text); // the link goes, not what it points to
    }

    // Whatever sits in the entry's place as a link is moved aside, never written through.
    void linkedEntryIsRefused()
    {
        // The link points at a valid entry for a different program, and isEnabled must still be
        // false.
        const QString target = m_dir->filePath(u"elsewhere.desktop"_s);
        const QByteArray theirs = LaunchAtLogin::entryText(u"/opt/other/bin/other"_s);
        writeFile(target, theirs);
        QVERIFY(QDir().mkpath(autostartFolder()));
        QVERIFY(QFile::link(target, entryPath()));

        const LogCapture log;
        LaunchAtLogin launch(setup());
        QVERIFY(!launch.isEnabled());
        launch.set(true);

        QCOMPARE(readFile(target), theirs);
        QVERIFY(!QFileInfo(entryPath()).isSymLink());
        QCOMPARE(readFile(entryPath()), LaunchAtLogin::entryText(installed));
        QVERIFY(launch.isEnabled());
        // QDir::System also lists the moved link should it dangle; exactly one moved-aside entry
        // must exist, and it must still be a link.
        const QStringList aside
            = QDir(autostartFolder())
                  .entryList({u"tokala.desktop.damaged-*"_s}, QDir::Files | QDir::System);
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFileInfo(autostartFolder() + u'/' + aside.first()).isSymLink());
        const QStringList lines = log.lines(launchCategory);
        // Exactly one log line, naming where the entry was moved.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"[launch] 自启动项的位置上不是普通文件，已挪到 "_s),
            qPrintable(lines.first()));
    }

    void failureIsLoggedAndNothingElse_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("reason");

        // obstacle chooses what is set up in the way; {folder} and {entry} in reason are replaced
        // by the real paths before comparing. The last two rows need no obstacle: an empty
        // program, and a path with a line break in it.
        QTest::newRow("a file where the folder goes")
            << u"file"_s << installed << true << u"{folder} 不是文件夹"_s;
        QTest::newRow("a read-only folder")
            << u"read-only"_s << installed << true << u"没有写入文件夹 {folder} 的权限"_s;
        QTest::newRow("a folder where the entry goes, off")
            << u"folder"_s << installed << false << u"{entry} 是文件夹，不是自启动项"_s;
        QTest::newRow("a build, on")
            << QString() << QString() << true << u"程序是从构建目录运行的，不是安装好的程序"_s;
        QTest::newRow("a line break in the path")
            << QString() << u"/opt/a\nb/tokala"_s << true
            << u"程序的路径含有换行等控制字符：/opt/a\nb/tokala"_s;
    }

    void failureIsLoggedAndNothingElse()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, program);
        QFETCH(bool, on);
        QFETCH(QString, reason);

        QVERIFY(QDir().mkpath(configHome()));
        if (obstacle == u"file"_s) {
            writeFile(autostartFolder(), "not a folder\n");
        } else if (obstacle == u"folder"_s) {
            writeFile(entryPath() + u"/inside"_s, "x");
        } else if (obstacle == u"read-only"_s) {
            // The superuser is not held back by permission bits, so this row could not fail and is
            // skipped.
            if (::geteuid() == 0)
                QSKIP("root writes into a read-only folder");
            QVERIFY(QDir().mkpath(autostartFolder()));
            QVERIFY(QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::ExeOwner));
        }
        // A snapshot of the config folder; after the failure it must be unchanged, with no marker,
        // folder or stray file added.
        const QStringList before
            = QDir(configHome()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const LogCapture log;
        LaunchAtLogin launch(setup(program));
        launch.set(on);
        // Exactly one line: the prefix followed by the reason with its paths filled in.
        QCOMPARE(log.lines(launchCategory),
            QStringList {failurePrefix
                + reason.replace(u"{folder}"_s, autostartFolder())
                      .replace(u"{entry}"_s, entryPath())});
        QVERIFY(!launch.isEnabled());
        QCOMPARE(QDir(configHome()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // The marker is stored first: a failed first run is not retried, and the next start
    // changes nothing.
    void failedFirstRunKeepsTheMarker()
    {
        // A plain file where the autostart folder should be makes the first run's write fail.
        QVERIFY(QDir().mkpath(configHome()));
        writeFile(autostartFolder(), "not a folder\n");

        const LogCapture log;
        LaunchAtLogin(setup()).applyFirstRunDefault();
        QVERIFY(defaulted());
        QCOMPARE(log.lines(launchCategory),
            QStringList {failurePrefix + u"%1 不是文件夹"_s.arg(autostartFolder())});

        LaunchAtLogin(setup()).applyFirstRunDefault();
        // Still one line after a second start: the failure is not retried.
        QCOMPARE(log.lines(launchCategory).size(), 1);
        QVERIFY(defaulted());
    }

    void entryIsAValidDesktopEntry_data()
    {
        QTest::addColumn<QString>("program");

        QTest::newRow("plain") << installed;
        // Spaces, non-ASCII text, $, double quotes, backticks, % and a backslash all need quoting
        // or escaping in a desktop entry's Exec line.
        QTest::newRow("awkward characters")
            << u"/opt/My Apps/嘟卡 $HOME \"q\" `x` 100% back\\slash/tokala"_s;
    }

    void entryIsAValidDesktopEntry()
    {
        QFETCH(QString, program);

        // The validator is found on PATH; without it the test is skipped rather than failed.
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is missing (scripts/bootstrap installs it)");

        LaunchAtLogin launch(setup(program));
        launch.set(true);
        QVERIFY(launch.isEnabled());

        QProcess validate;
        validate.start(validator, {entryPath()});
        QVERIFY(validate.waitForFinished());
        // Output and error are joined; the validator must exit normally with code 0 and print
        // nothing at all, so warnings fail the test too.
        const QString output
            = QString::fromUtf8(validate.readAll() + validate.readAllStandardError());
        QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
            qPrintable(output));
        QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));

        const QString text = QString::fromUtf8(readFile(entryPath()));
        for (const QString &line : {u"Type=Application"_s, u"Name=嘟卡提醒"_s, u"Icon=tokala"_s,
                 u"X-GNOME-Autostart-enabled=true"_s}) {
            QVERIFY2(text.split(u'\n').contains(line), qPrintable(text));
        }
        QVERIFY2(text.contains(u"\" --autostart\n"_s), qPrintable(text));
    }

    // The Exec line says which program starts: the installed path, quoted, then the flag.
    void execLineNamesTheProgram()
    {
        // In Exec the path is quoted and % is doubled, since a single % starts a field code in
        // desktop entries; TryExec takes the path as it is.
        const QString text
            = QString::fromUtf8(LaunchAtLogin::entryText(u"/opt/嘟卡 100%/tokala"_s));
        QVERIFY2(
            text.contains(u"\nExec=\"/opt/嘟卡 100%%/tokala\" --autostart\n"_s), qPrintable(text));
        QVERIFY2(text.contains(u"\nTryExec=/opt/嘟卡 100%/tokala\n"_s), qPrintable(text));
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is enough since these tests build no
// widgets.
QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"

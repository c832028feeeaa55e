// The typed settings store: types are kept, nothing is cached, and a damaged file is never lost.
#include "LogCapture.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tokala;
using namespace tokala::test;

namespace {

// QVERIFY here returns from this helper alone on failure; the test is still marked failed, but the
// caller goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An absent or unreadable file reads as empty bytes, so a comparison with the expected content
// fails instead of aborting the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists only regular files matching the aside-copy pattern; the pipe test lists with QDir::System
// as well, because a FIFO is not listed under QDir::Files.
QStringList asideFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("settings.json.damaged-*")}, QDir::Files);
}

} // namespace

class TestUserDefaults final : public QObject
{
    Q_OBJECT

private:
    // Replaced in init before every test function; resetting the unique_ptr deletes the previous
    // QTemporaryDir, which removes its folder by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The sub folder does not exist at first, so tests that write the file themselves create it
    // with mkpath first.
    QString path() const { return m_dir->filePath(QStringLiteral("sub/settings.json")); }

private Q_SLOTS:
    // Runs before each test function, giving every test an empty folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void absentFileReadsEmpty()
    {
        // A missing file yields nullopt from the typed getters and false from contains.
        const UserDefaults settings(path());
        QCOMPARE(settings.boolValue(QStringLiteral("notifyEnabled")), std::nullopt);
        QCOMPARE(settings.contains(QStringLiteral("notifyEnabled")), false);
        QVERIFY(!QFile::exists(path())); // reading creates nothing
    }

    void valuesKeepTheirType()
    {
        UserDefaults settings(path());
        settings.setBool(QStringLiteral("flag"), false);
        settings.setInteger(QStringLiteral("seconds"), 20);
        settings.setDouble(QStringLiteral("offset"), -0.25);
        settings.setString(QStringLiteral("apiBase"), QStringLiteral("http://127.0.0.1/mp/api"));

        // A fresh store object sees what the first one wrote: the file is the only state.
        const UserDefaults again(path());
        QCOMPARE(again.boolValue(QStringLiteral("flag")), std::optional<bool>(false));
        QCOMPARE(again.integerValue(QStringLiteral("seconds")), std::optional<qint64>(20));
        QCOMPARE(again.doubleValue(QStringLiteral("offset")), std::optional<double>(-0.25));
        QCOMPARE(again.stringValue(QStringLiteral("apiBase")),
            std::optional<QString>(QStringLiteral("http://127.0.0.1/mp/api")));

        // The removal goes through the first object and is seen by the second at once; other keys
        // stay.
        settings.remove(QStringLiteral("flag"));
        QCOMPARE(again.boolValue(QStringLiteral("flag")), std::nullopt);
        QCOMPARE(again.integerValue(QStringLiteral("seconds")), std::optional<qint64>(20));
    }

    // Each row records which typed getter accepts one stored JSON value. Whole numbers read as
    // both integer and double, a fraction only as double, and 1e300 only as double. Zero is not a
    // bool, a quoted number is only a string, and null and arrays match no getter.
    void otherTypeCountsAsMissing_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("isBool");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<bool>("isDouble");
        QTest::addColumn<bool>("isString");

        QTest::newRow("true") << QByteArray("true") << true << false << false << false;
        QTest::newRow("whole number") << QByteArray("20") << false << true << true << false;
        QTest::newRow("fraction") << QByteArray("2.5") << false << false << true << false;
        QTest::newRow("number as text") << QByteArray("\"20\"") << false << false << false << true;
        QTest::newRow("0 is not false") << QByteArray("0") << false << true << true << false;
        QTest::newRow("null") << QByteArray("null") << false << false << false << false;
        QTest::newRow("array") << QByteArray("[true]") << false << false << false << false;
        QTest::newRow("huge number") << QByteArray("1e300") << false << false << true << false;
    }

    void otherTypeCountsAsMissing()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, isBool);
        QFETCH(bool, isInteger);
        QFETCH(bool, isDouble);
        QFETCH(bool, isString);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        // The stored value becomes the single member named key of an object.
        writeFile(path(), "{\"key\": " + stored + "}");
        const UserDefaults settings(path());
        const QString key = QStringLiteral("key");

        QCOMPARE(settings.boolValue(key).has_value(), isBool);
        QCOMPARE(settings.integerValue(key).has_value(), isInteger);
        QCOMPARE(settings.doubleValue(key).has_value(), isDouble);
        QCOMPARE(settings.stringValue(key).has_value(), isString);
    }

    // A rewrite of the file between calls is seen by the next read, since values are never held
    // between reads.
    void editsByOthersCountAtOnce()
    {
        UserDefaults settings(path());
        settings.setInteger(QStringLiteral("notifyPanelSeconds"), 20);
        writeFile(path(), R"({"notifyPanelSeconds": 45})");
        QCOMPARE(
            settings.integerValue(QStringLiteral("notifyPanelSeconds")), std::optional<qint64>(45));
    }

    // Damage covers truncated JSON, a top-level array, binary bytes, an empty file, and a valid
    // object over one mebibyte that counts as damaged by its size alone.
    void damagedFileGivesDefaultsAndIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("truncated") << QByteArray(R"({"notifySound": fal)");
        QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("larger than settings can be")
            << QByteArray(R"({"notifySound": true, "padding": ")") + QByteArray(1024 * 1024, 'x')
                + QByteArray(R"("})");
    }

    void damagedFileGivesDefaultsAndIsKeptAside()
    {
        QFETCH(QByteArray, damaged);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeFile(path(), damaged);
        UserDefaults settings(path());
        // The capture starts after the constructor, so only lines from the reads and the later
        // write are counted.
        const LogCapture log;

        QCOMPARE(settings.boolValue(QStringLiteral("notifySound")), std::nullopt);
        QCOMPARE(settings.integerValue(QStringLiteral("notifyPanelSeconds")), std::nullopt);
        const QStringList readLines = log.lines("tokala.settings");
        QCOMPARE(readLines.size(), 1); // reported once, not on every read
        QVERIFY2(readLines.first().startsWith(QStringLiteral("[settings] ")),
            qPrintable(readLines.first()));
        QCOMPARE(readFile(path()), damaged); // reading never touches the file

        // This first write moves the damaged file aside under a settings.json.damaged-* name, then
        // writes a fresh file holding only the new key.
        settings.setBool(QStringLiteral("notchWarned"), true);

        const QStringList aside = asideFiles(QFileInfo(path()).absolutePath());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QFileInfo(path()).absolutePath() + u'/' + aside.first()), damaged);
        QCOMPARE(settings.boolValue(QStringLiteral("notchWarned")), std::optional<bool>(true));
        QCOMPARE(log.lines("tokala.settings").size(), 2); // plus the line naming where it went
    }

    void pipeInPlaceOfTheFileGivesDefaults()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        // Opening a pipe for reading would wait for a writer that never comes.
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        // The store is made after the pipe exists, so every read sees a FIFO at the path.
        UserDefaults settings(path());
        const LogCapture log;

        QCOMPARE(settings.boolValue(QStringLiteral("notifySound")), std::nullopt);
        QCOMPARE(log.lines("tokala.settings").size(), 1);

        settings.setBool(QStringLiteral("notifySound"), false);
        QCOMPARE(settings.boolValue(QStringLiteral("notifySound")), std::optional<bool>(false));
        // After the write, the path holds a regular file again.
        QVERIFY(QFileInfo(path()).isFile());
        const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                      .entryList({QStringLiteral("settings.json.damaged-*")},
                                          QDir::Files | QDir::System);
        QCOMPARE(aside.size(), 1); // the pipe, moved out of the way
    }

    void secondDamageIsKeptToo()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        UserDefaults settings(path());
        // Each round damages the file and then writes, so the second move must pick a new name;
        // two aside files show the first copy was not overwritten.
        for (const QByteArray &damaged : {QByteArray("{one"), QByteArray("{two")}) {
            writeFile(path(), damaged);
            settings.setString(QStringLiteral("k"), QStringLiteral("v"));
        }
        QCOMPARE(asideFiles(QFileInfo(path()).absolutePath()).size(), 2);
    }

    void standardStoreFollowsXdgConfigHome()
    {
        // The variable is set to the temporary folder before standard() is called, and the file is
        // expected at tokala/settings.json below it.
        qputenv("XDG_CONFIG_HOME", m_dir->path().toUtf8());
        QCOMPARE(UserDefaults::standard().filePath(),
            m_dir->filePath(QStringLiteral("tokala/settings.json")));
    }
};

// Creates a QCoreApplication, with no GUI, for the test run.
QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"

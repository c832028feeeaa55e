// Reading and writing the program's own files: whatever sits in a file's place (a link, a pipe,
// a folder, a huge file) is never written through, never blocks a read, and is kept aside.
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace tokala;

namespace {

enum class Occupant { nothing, regularFile, linkToFile, danglingLink, pipe, folder };

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of the entry itself.
mode_t permissions(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

class TestSafeFile final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    [[nodiscard]] QString ownFile() const { return m_dir->filePath(QStringLiteral("own/a.json")); }
    // What a link in the file's place points to: someone else's file, outside our folder.
    [[nodiscard]] QString elsewhere() const { return m_dir->filePath(QStringLiteral("victim")); }

    // Puts `occupant` at `path`; false when that failed.
    [[nodiscard]] bool occupy(const QString &path, Occupant occupant) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        switch (occupant) {
        case Occupant::nothing:
            return true;
        case Occupant::regularFile:
            return writeFile(path, "old");
        case Occupant::linkToFile:
            return writeFile(elsewhere(), "victim") && QFile::link(elsewhere(), path);
        case Occupant::danglingLink:
            return QFile::link(m_dir->filePath(QStringLiteral("nowhere")), path);
        case Occupant::pipe:
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        case Occupant::folder:
            return QDir().mkpath(path);
        }
        return false;
    }

    [[nodiscard]] QStringList asideEntries() const
    {
        return QDir(QFileInfo(ownFile()).absolutePath())
            .entryList({QStringLiteral("a.json.damaged-*")}, QDir::AllEntries | QDir::System);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void writeReplacesOnlyOurOwnEntry_data()
    {
        QTest::addColumn<Occupant>("occupant");
        QTest::addColumn<bool>("movedAside");

        QTest::newRow("nothing yet") << Occupant::nothing << false;
        QTest::newRow("our earlier file") << Occupant::regularFile << false;
        QTest::newRow("link to a file elsewhere") << Occupant::linkToFile << true;
        QTest::newRow("dangling link") << Occupant::danglingLink << true;
        QTest::newRow("named pipe") << Occupant::pipe << true;
        QTest::newRow("folder") << Occupant::folder << true;
    }

    void writeReplacesOnlyOurOwnEntry()
    {
        QFETCH(Occupant, occupant);
        QFETCH(bool, movedAside);
        QVERIFY(occupy(ownFile(), occupant));

        const SafeFile::WriteOutcome outcome = SafeFile::write(ownFile(), "new");

        QVERIFY(outcome.written);
        const QFileInfo written(ownFile());
        QVERIFY(written.isFile());
        QVERIFY(!written.isSymLink());
        QCOMPARE(readFile(ownFile()), QByteArray("new"));
        QCOMPARE(permissions(ownFile()), mode_t(0600));
        QCOMPARE(!outcome.movedAside.isEmpty(), movedAside);
        QCOMPARE(asideEntries().size(), movedAside ? 1 : 0);
        // What a link pointed to is untouched; the link itself went aside, still a link.
        if (occupant == Occupant::linkToFile) {
            QCOMPARE(readFile(elsewhere()), QByteArray("victim"));
            QVERIFY(QFileInfo(outcome.movedAside).isSymLink());
        }
        if (occupant == Occupant::pipe) {
            struct stat status { };
            QCOMPARE(::lstat(QFile::encodeName(outcome.movedAside).constData(), &status), 0);
            QVERIFY(S_ISFIFO(status.st_mode));
        }
        // Nothing is left over beside it.
        const QStringList entries
            = QDir(written.absolutePath())
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(entries.size(), movedAside ? 2 : 1);
    }

    void newFoldersAreOurOwn()
    {
        QVERIFY(SafeFile::write(ownFile(), "x").written);
        QCOMPARE(permissions(QFileInfo(ownFile()).absolutePath()), mode_t(0700));
    }

    // A second odd entry while the first is still kept aside gets its own name.
    void asideNamesNeverClash()
    {
        for (int round = 0; round < 3; ++round) {
            QVERIFY(QFile::remove(ownFile()) || round == 0);
            QVERIFY(occupy(ownFile(), Occupant::danglingLink));
            QVERIFY(SafeFile::write(ownFile(), "new").written);
        }
        QCOMPARE(asideEntries().size(), 3);
    }

    // Where the folder cannot be written, nothing is written and the odd entry stays.
    void nothingWrittenWhenTheEntryCannotMove()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QVERIFY(occupy(ownFile(), Occupant::linkToFile));
        const QString folder = QFileInfo(ownFile()).absolutePath();
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const SafeFile::WriteOutcome outcome = SafeFile::write(ownFile(), "new");
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!outcome.written);
        QVERIFY(QFileInfo(ownFile()).isSymLink());
        QCOMPARE(readFile(elsewhere()), QByteArray("victim"));
    }

    void read_data()
    {
        QTest::addColumn<Occupant>("occupant");
        QTest::addColumn<int>("problem"); // -1: read

        QTest::newRow("nothing") << Occupant::nothing << int(SafeFile::ReadProblem::missing);
        QTest::newRow("regular file") << Occupant::regularFile << -1;
        QTest::newRow("link to a file") << Occupant::linkToFile << -1;
        QTest::newRow("dangling link")
            << Occupant::danglingLink << int(SafeFile::ReadProblem::notRegular);
        QTest::newRow("named pipe") << Occupant::pipe << int(SafeFile::ReadProblem::notRegular);
        QTest::newRow("folder") << Occupant::folder << int(SafeFile::ReadProblem::notRegular);
    }

    // A pipe with no writer would block a read for ever: it is never opened.
    void read()
    {
        QFETCH(Occupant, occupant);
        QFETCH(int, problem);
        QVERIFY(occupy(ownFile(), occupant));
        const Expected<QByteArray, SafeFile::ReadProblem> content = SafeFile::read(ownFile(), 100);
        if (problem < 0) {
            QVERIFY(content.hasValue());
            QVERIFY(!content->isEmpty());
        } else {
            QVERIFY(!content.hasValue());
            QCOMPARE(int(content.error()), problem);
        }
    }

    void readRefusesWhatIsTooLarge()
    {
        QVERIFY(occupy(ownFile(), Occupant::nothing));
        QVERIFY(writeFile(ownFile(), QByteArray(101, 'x')));
        const Expected<QByteArray, SafeFile::ReadProblem> tooLarge = SafeFile::read(ownFile(), 100);
        QVERIFY(!tooLarge.hasValue());
        QCOMPARE(tooLarge.error(), SafeFile::ReadProblem::tooLarge);
        QCOMPARE(SafeFile::read(ownFile(), 101).value().size(), 101);
    }

    // A small file costs its own size, whatever the limit: a read that reserved the limit would
    // fail (or take a terabyte) here.
    void readTakesTheFileSizeNotTheLimit()
    {
        QVERIFY(occupy(ownFile(), Occupant::nothing));
        QVERIFY(writeFile(ownFile(), "small"));
        QCOMPARE(SafeFile::read(ownFile(), qint64(1) << 40).value(), QByteArray("small"));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"

// Logins stored through QtKeychain (the library earlier builds used) are found by the Keychain,
// and the Keychain's are found by QtKeychain: the same items, in a real GNOME keyring.
#include "AwaitTask.h"

#include "account/Keychain.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <qt6keychain/keychain.h>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Same account name as the Keychain's own tests, so items are looked up under the key QtKeychain
// jobs use.
const QString account = QStringLiteral("auth_token");

// Runs one QtKeychain job to its end, never falling back to a plain file.
QKeychain::Error runJob(QKeychain::Job &job)
{
    // The jobs live on the caller's stack and are read after they finish, so QtKeychain must not
    // delete them itself.
    job.setAutoDelete(false);
    // With the fallback off, a NoError result can only come from the keyring.
    job.setInsecureFallback(false);
    job.setKey(account);
    // The spy is attached before start so that a finished signal sent at once is not missed.
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    // A job still running after ten seconds is reported as OtherError, so callers compare a single
    // error value either way.
    if (!finished.wait(10'000))
        return QKeychain::OtherError;
    return job.error();
}

// What secret-tool shows of the items of `service`, the service name itself replaced, without the
// times (they differ from item to item).
QStringList listing(const QString &service)
{
    QProcess search;
    search.start(QStringLiteral("secret-tool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--unlock"),
            QStringLiteral("server"), service});
    // On timeout a one-line list is returned, so any comparison against it fails and prints why.
    if (!search.waitForFinished(10'000))
        return {QStringLiteral("secret-tool did not finish")};
    const QString output
        = QString::fromUtf8(search.readAllStandardOutput() + search.readAllStandardError());
    QStringList lines;
    // Each line is taken by value so that replace below changes the copy, not the output.
    for (QString line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // Lines beginning with '[' are dropped together with the two timestamp lines; what is left
        // can be compared between two different items.
        if (line.startsWith(u'[') || line.startsWith(QStringLiteral("created"))
            || line.startsWith(QStringLiteral("modified")))
            continue;
        // Replacing the name makes listings of two services comparable, e.g. a line ending in
        // "com.tokala.compat3" ends in "SERVICE" instead.
        lines.append(line.replace(service, QStringLiteral("SERVICE")));
    }
    // Sorting removes any dependence on the order in which secret-tool prints items and
    // attributes.
    lines.sort();
    return lines;
}

} // namespace

class TestKeychainCompat final : public QObject
{
    Q_OBJECT

private:
    int m_serviceCounter = 0;
    // The "compat" prefix keeps these services apart from the "test" services of the Keychain's
    // own tests.
    QString freshService() { return QStringLiteral("com.tokala.compat%1").arg(++m_serviceCounter); }

    // Shared rows for the data-driven tests: a token-like string, non-ASCII text and a
    // 4096-character value.
    static void addValues()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("token") << QStringLiteral("eyJhbGciOi.token-value");
        QTest::newRow("chinese") << QStringLiteral("令牌：嘟卡");
        QTest::newRow("long") << QString(4096, u'x');
    }

private Q_SLOTS:
    // Earlier builds stored the token as binary data.
    void qtKeychainBinaryDataReadsHere_data() { addValues(); }
    void qtKeychainBinaryDataReadsHere()
    {
        QFETCH(QString, value);
        const QString service = freshService();
        QKeychain::WritePasswordJob write(service);
        // The value goes in as its UTF-8 bytes, so the Keychain must decode UTF-8 to give back
        // rows such as the Chinese one unchanged.
        write.setBinaryData(value.toUtf8());
        QCOMPARE(runJob(write), QKeychain::NoError);

        QCOMPARE(awaitTask(Keychain(service, 10s).get(account)), std::optional<QString>(value));
    }

    void qtKeychainTextReadsHere()
    {
        const QString service = freshService();
        QKeychain::WritePasswordJob write(service);
        // A text item is a different kind of QtKeychain item from binary data; the Keychain must
        // read this kind as well.
        write.setTextData(QStringLiteral("文本令牌"));
        QCOMPARE(runJob(write), QKeychain::NoError);

        QCOMPARE(awaitTask(Keychain(service, 10s).get(account)),
            std::optional<QString>(QStringLiteral("文本令牌")));
    }

    void ourValueReadsInQtKeychain_data() { addValues(); }
    void ourValueReadsInQtKeychain()
    {
        QFETCH(QString, value);
        const QString service = freshService();
        awaitTask(Keychain(service, 10s).set(value, account));

        QKeychain::ReadPasswordJob read(service);
        QCOMPARE(runJob(read), QKeychain::NoError);
        // What the Keychain stores must come back through QtKeychain as the value's UTF-8 bytes,
        // the binary form earlier builds used.
        QCOMPARE(read.binaryData(), value.toUtf8());
    }

    // Label, schema, attributes and the stored text are QtKeychain's own.
    void itemLayoutIsQtKeychains()
    {
        const QString value = QStringLiteral("令牌-layout");
        // Two services with the same value and account, one written by QtKeychain and one by the
        // Keychain, so that their listings can be compared.
        const QString theirs = freshService();
        QKeychain::WritePasswordJob write(theirs);
        write.setBinaryData(value.toUtf8());
        QCOMPARE(runJob(write), QKeychain::NoError);
        const QString ours = freshService();
        awaitTask(Keychain(ours, 10s).set(value, account));

        const QStringList expected = listing(theirs);
        // This makes sure the reference listing really comes from a base64 (binary) item; on
        // failure the whole listing is printed.
        QVERIFY2(expected.contains(QStringLiteral("attribute.type = base64")),
            qPrintable(expected.join(u'\n')));
        // Once the service names are replaced and the times are dropped, the Keychain's item must
        // list line for line like QtKeychain's.
        QCOMPARE(listing(ours), expected);
    }

    // A set replaces a login QtKeychain stored, of either type: one item is left.
    void setReplacesQtKeychainsItem_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("binary") << true;
        QTest::newRow("text") << false;
    }
    void setReplacesQtKeychainsItem()
    {
        QFETCH(bool, binary);
        const QString service = freshService();
        QKeychain::WritePasswordJob write(service);
        // The two rows cover both kinds of item QtKeychain can leave behind.
        if (binary)
            write.setBinaryData("old");
        else
            write.setTextData(QStringLiteral("old"));
        QCOMPARE(runJob(write), QKeychain::NoError);

        const Keychain keychain(service, 10s);
        awaitTask(keychain.set(QStringLiteral("new"), account));

        QCOMPARE(awaitTask(keychain.get(account)), std::optional<QString>(QStringLiteral("new")));
        // Each item has one label line, so a single match means the old item was replaced rather
        // than joined by a second one.
        QCOMPARE(listing(service).filter(QStringLiteral("label = ")).size(), 1);
        QKeychain::ReadPasswordJob read(service);
        QCOMPARE(runJob(read), QKeychain::NoError);
        // The new value reads through QtKeychain as binary data even when the item it replaced was
        // text.
        QCOMPARE(read.binaryData(), QByteArray("new"));
    }

    void removeDeletesQtKeychainsItem()
    {
        const QString service = freshService();
        QKeychain::WritePasswordJob write(service);
        write.setBinaryData("old");
        QCOMPARE(runJob(write), QKeychain::NoError);

        awaitTask(Keychain(service, 10s).remove(account));

        QKeychain::ReadPasswordJob read(service);
        // EntryNotFound shows that the item is gone, not merely unreadable.
        QCOMPARE(runJob(read), QKeychain::EntryNotFound);
    }
};

QTEST_GUILESS_MAIN(TestKeychainCompat)
#include "tst_keychain_compat.moc"

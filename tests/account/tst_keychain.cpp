// The credential store against a real GNOME keyring in a private D-Bus session.
#include "AwaitTask.h"
#include "LogCapture.h"

#include "account/Keychain.h"

#include <QProcess>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Account name shared by most tests; accountsAreSeparate uses two names of its own instead.
const QString account = QStringLiteral("auth_token");

} // namespace

class TestKeychain final : public QObject
{
    Q_OBJECT

private:
    // Bumped before each use, so the first fresh keychain gets suffix 1, the next 2, and so on; no
    // two tests in one run share a service.
    int m_serviceCounter = 0;
    // Each test uses its own service name, so that tests never see each other's items.
    Keychain freshKeychain()
    {
        // The name is kept in m_service so that secondSetReplacesTheFirst can ask secret-tool
        // about the very service this Keychain writes to.
        m_service = QStringLiteral("com.tokala.test%1").arg(++m_serviceCounter);
        // Ten seconds is the Keychain's timeout, the one the unavailable-store test says calls
        // must not wait for.
        return Keychain(m_service, 10s);
    }
    QString m_service;

private Q_SLOTS:
    void neverWrittenReadsAsNothing()
    {
        const Keychain keychain = freshKeychain();
        // An account that was never written must come back as nullopt, not as an empty string.
        QCOMPARE(awaitTask(keychain.get(account)), std::nullopt);
    }

    void valueRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("token") << QStringLiteral("eyJhbGciOi.token-value");
        QTest::newRow("chinese") << QStringLiteral("令牌：嘟卡");
        // 4096 characters checks that a value far longer than a token survives the round trip
        // unchanged.
        QTest::newRow("long") << QString(4096, u'x');
    }

    void valueRoundTrips()
    {
        QFETCH(QString, value);
        const Keychain keychain = freshKeychain();
        awaitTask(keychain.set(value, account));
        QCOMPARE(awaitTask(keychain.get(account)), std::optional<QString>(value));
    }

    void emptyValueReadsAsNothing()
    {
        const Keychain keychain = freshKeychain();
        // An empty value reads back as nullopt, the same as a value never written, so a caller
        // cannot tell the two apart.
        awaitTask(keychain.set(QString(), account));
        QCOMPARE(awaitTask(keychain.get(account)), std::nullopt);
    }

    void secondSetReplacesTheFirst()
    {
        const Keychain keychain = freshKeychain();
        awaitTask(keychain.set(QStringLiteral("first"), account));
        awaitTask(keychain.set(QStringLiteral("second"), account));

        QCOMPARE(
            awaitTask(keychain.get(account)), std::optional<QString>(QStringLiteral("second")));
        // secret-tool runs as its own process against the same keyring, so the count comes from
        // the keyring itself rather than from the Keychain's own reading.
        QProcess search;
        search.start(QStringLiteral("secret-tool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), m_service,
                QStringLiteral("user"), account});
        // waitForFinished takes milliseconds, so this waits as long as the Keychain's 10s timeout.
        QVERIFY(search.waitForFinished(10'000));
        // Both output streams are joined so that item lines are counted whichever stream they are
        // printed on.
        const QByteArray listing = search.readAllStandardOutput() + search.readAllStandardError();
        // Exactly one item is left for the account (values are stored encoded, so only count).
        QCOMPARE(listing.count("secret = "), 1);
    }

    void removeDeletes()
    {
        const Keychain keychain = freshKeychain();
        awaitTask(keychain.set(QStringLiteral("value"), account));
        awaitTask(keychain.remove(account));
        QCOMPARE(awaitTask(keychain.get(account)), std::nullopt);
    }

    void removeOfNothingIsQuiet()
    {
        const Keychain keychain = freshKeychain();
        // The capture is made before the remove so that any line it logs is caught; an empty list
        // means deleting a missing item logs nothing.
        const LogCapture log;
        awaitTask(keychain.remove(account));
        QCOMPARE(log.lines("tokala.keychain"), QStringList());
    }

    void accountsAreSeparate()
    {
        const Keychain keychain = freshKeychain();
        // Two accounts under one service: each get must return only its own value, not the
        // other's.
        awaitTask(keychain.set(QStringLiteral("a"), QStringLiteral("one")));
        awaitTask(keychain.set(QStringLiteral("b"), QStringLiteral("two")));
        QCOMPARE(awaitTask(keychain.get(QStringLiteral("one"))),
            std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(awaitTask(keychain.get(QStringLiteral("two"))),
            std::optional<QString>(QStringLiteral("b")));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"

// The Keychain against a Secret Service of the test's own on a private bus: wrong answers,
// oversized secrets and dismissed prompts read as nothing; accepted prompts and a missing default
// collection are followed through.
#include "AwaitTask.h"
#include "FakeSecretService.h"
#include "PrivateBus.h"

#include "account/Keychain.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

const QString account = QStringLiteral("auth_token");
// Fixed service for every test: init puts the fake back in a known state, so items need no
// per-test names.
const QString service = QStringLiteral("com.tokala.fake");

} // namespace

class TestSecretService final : public QObject
{
    Q_OBJECT

private:
    // Handed to the private bus at start; it lives as long as the test object.
    QTemporaryDir m_folder;
    // Declared before m_fake, so the bus is constructed before the fake and destroyed after it.
    PrivateBus m_bus; // starts no services of its own, so that only the fake answers
    FakeSecretService m_fake;

private Q_SLOTS:
    // The program's session bus is the private one: set before anything connects to a bus.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(m_bus.start(m_folder.path()));
        const QByteArray address = m_bus.address().toUtf8();
        // QDBusConnection::sessionBus finds the bus through this variable, so the Keychain's calls
        // go to the private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // The fake gets a named connection of its own, so it is a separate peer on the bus from
        // the program's session connection.
        QVERIFY(m_fake.registerOn(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake"))));
        // Checks that the connection the Keychain will use reaches the private bus.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        // The fake's connection is closed before the bus it is on is stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
        m_bus.stop();
    }

    void init()
    {
        // Every setting goes back to its default, so each test starts with a default collection,
        // normal answers and an empty call log.
        m_fake.setBehaviour(FakeSecretService::Behaviour::normal);
        m_fake.setSecret("token");
        m_fake.setHasDefaultCollection(true);
        m_fake.clearCalls();
    }

    void answers_data()
    {
        using Behaviour = FakeSecretService::Behaviour;
        QTest::addColumn<Behaviour>("behaviour");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::addColumn<QStringList>("calls");
        // Calls of a plain read, in order: search, open a session, fetch the secret.
        const QStringList read {QStringLiteral("SearchItems"), QStringLiteral("OpenSession"),
            QStringLiteral("GetSecret")};
        // A locked item adds Unlock and its Prompt between the search and the session.
        const QStringList unlockRead {QStringLiteral("SearchItems"), QStringLiteral("Unlock"),
            QStringLiteral("Prompt"), QStringLiteral("OpenSession"), QStringLiteral("GetSecret")};
        // 64 * 1024 = 65536 bytes, the largest secret that must still read back.
        const QByteArray largest(64 * 1024, 'x');

        QTest::newRow("plain") << Behaviour::normal << QByteArray("token")
                               << std::optional<QString>(QStringLiteral("token")) << read;
        QTest::newRow("64 KiB") << Behaviour::normal << largest
                                << std::optional<QString>(QString::fromLatin1(largest)) << read;
        // The read makes all three calls, yet a secret above 64 KiB reads as nothing.
        QTest::newRow("above 64 KiB")
            << Behaviour::hugeSecret << QByteArray("token") << std::optional<QString>() << read;
        // A wrongly typed search answer ends the read right after SearchItems.
        QTest::newRow("search answers a string")
            << Behaviour::wrongSearchAnswer << QByteArray("token") << std::optional<QString>()
            << QStringList {QStringLiteral("SearchItems")};
        QTest::newRow("secret answers a string")
            << Behaviour::wrongSecretAnswer << QByteArray("token") << std::optional<QString>()
            << read;
        // mid(0, 3) keeps SearchItems, Unlock and Prompt: a dismissed prompt ends the read before
        // any session is opened.
        QTest::newRow("unlock prompt dismissed")
            << Behaviour::lockedPromptDismissed << QByteArray("token") << std::optional<QString>()
            << unlockRead.mid(0, 3);
        QTest::newRow("unlock prompt accepted")
            << Behaviour::lockedPromptAccepted << QByteArray("token")
            << std::optional<QString>(QStringLiteral("token")) << unlockRead;
    }

    void answers()
    {
        QFETCH(FakeSecretService::Behaviour, behaviour);
        QFETCH(QByteArray, secret);
        QFETCH(std::optional<QString>, expected);
        QFETCH(QStringList, calls);
        m_fake.setBehaviour(behaviour);
        m_fake.setSecret(secret);

        QCOMPARE(awaitTask(Keychain(service, 10s).get(account)), expected);
        // Calls are compared as an ordered list, so an extra, missing or reordered call fails the
        // row.
        QCOMPARE(m_fake.calls(), calls);
    }

    // As libsecret does: the keyring is asked for a default collection, then the item goes there.
    void setCreatesAMissingDefaultCollection()
    {
        m_fake.setHasDefaultCollection(false);

        awaitTask(Keychain(service, 10s).set(QStringLiteral("令牌"), account));

        // The set first searches for and deletes the account's old item, finds no default alias,
        // creates a collection through a prompt, reads the alias again, then opens a session and
        // creates the item.
        const QStringList expected {QStringLiteral("SearchItems"), QStringLiteral("Delete"),
            QStringLiteral("ReadAlias"), QStringLiteral("CreateCollection"),
            QStringLiteral("Prompt"), QStringLiteral("ReadAlias"), QStringLiteral("OpenSession"),
            QStringLiteral("CreateItem")};
        QCOMPARE(m_fake.calls(), expected);
        QCOMPARE(m_fake.createdLabel(), service);
        // The same schema, account, server and base64 type attributes that QtKeychain items carry
        // in the compat tests.
        const QMap<QString, QString> attributes {
            {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")},
            {QStringLiteral("user"), account}, {QStringLiteral("server"), service},
            {QStringLiteral("type"), QStringLiteral("base64")}};
        QCOMPARE(m_fake.createdAttributes(), attributes);
        // The stored secret is the base64 of the value's UTF-8 bytes, matching the base64 type
        // attribute above.
        QCOMPARE(m_fake.createdSecret(), QStringLiteral("令牌").toUtf8().toBase64());
        QCOMPARE(m_fake.createdContentType(), QStringLiteral("text/plain"));
    }
};

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secretservice.moc"

// The reminder store on a desktop without a keyring: a QR-code login still signs the user in for
// this run, and every refresh and change runs on the token the login store holds.
#include "AwaitTask.h"
#include "FakeReminderService.h"
#include "LogCapture.h"

#include "account/AuthStore.h"
#include "store/ReminderStore.h"

#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

class TestReminderStoreWithoutKeyring final : public QObject
{
    Q_OBJECT

private:
    FakeReminderService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.reset();
        m_service.data.insert(u"reminders"_s, page({reminderJson(u"a"_s, u"2026-05-08"_s)}));
    }

    void aLoginHoldsTheTokenForThisRun()
    {
        const auto auth = m_service.makeAuth(false);
        QCOMPARE(auth->state(), AuthStore::LoginState::loggedOut);
        const auto store = m_service.makeStore();
        m_service.acceptLogins(QStringLiteral("fresh-token"));
        const LogCapture log;

        auth->beginLogin();
        QVERIFY(waitUntil([&] { return auth->state() == AuthStore::LoginState::loggedIn; }));
        QCOMPARE(auth->token(), std::optional<QString>(u"fresh-token"_s));
        // The keychain could not keep it, and said so without the token.
        QVERIFY(log.lines("tokala.keychain").join(u'\n').contains(QStringLiteral("写入失败")));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("fresh-token")), "the token is never logged");
        m_service.clearRequests();

        awaitTask(store->load(*auth, true));
        QCOMPARE(awaitTask(store->quickAdd(QStringLiteral("倒垃圾"), *auth)), std::nullopt);

        QCOMPARE(store->items().size(), 1);
        QVERIFY(m_service.ops().contains(u"create"_s));
        for (const RecordedRequest &request : m_service.requests())
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer fresh-token"));

        auth->logout();
        m_service.clearRequests();
        awaitTask(store->load(*auth, true));
        QVERIFY(m_service.ops().isEmpty());
        QVERIFY(store->items().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReminderStoreWithoutKeyring)
#include "tst_reminderstore_nokeyring.moc"

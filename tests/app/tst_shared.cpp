/*
 * Checks the process-wide objects handed out by tokala::Shared. auth() and store() each return the
 * same object on every call. The login store starts in the checking state and lives on the test's
 * thread. AuthStore's state can be read by name through the meta-object, with an enum of four
 * keys. The first slot has to run before anything else in the process creates the login store.
 */
#include "account/AuthStore.h"
#include "app/Shared.h"
#include "store/ReminderStore.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

using tokala::AuthStore;
using LoginState = tokala::AuthStore::LoginState;

class TestShared final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing in this process has touched the login store yet.
    void authStartsCheckingAndIsCreatedOnce()
    {
        AuthStore &first = tokala::Shared::auth();
        QCOMPARE(first.state(), LoginState::checking);
        // Equal addresses prove that the second call returns the existing object rather than
        // building a new one.
        QCOMPARE(&tokala::Shared::auth(), &first);
        QCOMPARE(first.thread(), QThread::currentThread());
    }

    void storeIsCreatedOnce()
    {
        tokala::ReminderStore &first = tokala::Shared::store();
        QCOMPARE(&tokala::Shared::store(), &first);
        // Both sides are cast to QObject so the two unrelated types can be compared as pointers.
        QVERIFY(static_cast<QObject *>(&first) != static_cast<QObject *>(&tokala::Shared::auth()));
    }

    void mainWindowID()
    {
        QCOMPARE(QString(tokala::windowKey(tokala::Shared::mainWindowID)), QStringLiteral("main"));
    }

    // The state is readable through the meta-object, under its lower camel case case names.
    void stateIsAPropertyWithNamedCases()
    {
        // A local AuthStore, separate from the shared one, so reading the property leaves the
        // shared state alone.
        AuthStore store;
        QCOMPARE(store.property("state").value<LoginState>(), LoginState::checking);

        const QMetaEnum cases = QMetaEnum::fromType<LoginState>();
        QCOMPARE(cases.keyCount(), 4);
        QCOMPARE(cases.valueToKey(int(LoginState::checking)), "checking");
        QCOMPARE(cases.valueToKey(int(LoginState::loggedOut)), "loggedOut");
        QCOMPARE(cases.valueToKey(int(LoginState::loggingIn)), "loggingIn");
        QCOMPARE(cases.valueToKey(int(LoginState::loggedIn)), "loggedIn");
    }
};

QTEST_GUILESS_MAIN(TestShared)
#include "tst_shared.moc"

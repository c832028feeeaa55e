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
        QCOMPARE(&tokala::Shared::auth(), &first);
        QCOMPARE(first.thread(), QThread::currentThread());
    }

    void storeIsCreatedOnce()
    {
        tokala::ReminderStore &first = tokala::Shared::store();
        QCOMPARE(&tokala::Shared::store(), &first);
        QVERIFY(static_cast<QObject *>(&first) != static_cast<QObject *>(&tokala::Shared::auth()));
    }

    void mainWindowID() { QCOMPARE(QString(tokala::Shared::mainWindowID), QStringLiteral("main")); }

    void stateNotifiesOnlyOnChange_data()
    {
        QTest::addColumn<QList<LoginState>>("writes");
        QTest::addColumn<QList<LoginState>>("notified");

        QTest::newRow("same as initial") << QList {LoginState::checking} << QList<LoginState> {};
        QTest::newRow("one change")
            << QList {LoginState::loggedOut} << QList {LoginState::loggedOut};
        QTest::newRow("repeated write") << QList {LoginState::loggingIn, LoginState::loggingIn,
            LoginState::loggedIn} << QList {LoginState::loggingIn, LoginState::loggedIn};
        QTest::newRow("back to initial") << QList {LoginState::loggedIn, LoginState::checking}
                                         << QList {LoginState::loggedIn, LoginState::checking};
    }

    void stateNotifiesOnlyOnChange()
    {
        QFETCH(QList<LoginState>, writes);
        QFETCH(QList<LoginState>, notified);

        AuthStore store;
        QSignalSpy spy(&store, &AuthStore::stateChanged);
        for (LoginState state : writes)
            store.setState(state);

        QList<LoginState> seen;
        for (const QList<QVariant> &arguments : std::as_const(spy))
            seen.append(arguments.at(0).value<LoginState>());
        QCOMPARE(seen, notified);
        QCOMPARE(store.state(), writes.last());
    }

    // The state is readable and writable through the meta-object, under its lower camel case
    // case names.
    void stateIsAPropertyWithNamedCases()
    {
        AuthStore store;
        QSignalSpy spy(&store, &AuthStore::stateChanged);
        QVERIFY(store.setProperty("state", QVariant::fromValue(LoginState::loggedIn)));
        QCOMPARE(store.state(), LoginState::loggedIn);
        QCOMPARE(spy.count(), 1);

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

// SIGTERM, SIGINT and SIGHUP reach the event loop as a request to quit instead of ending the
// process on the spot.
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>

using namespace tokala;

class TestTerminationSignals final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalBecomesAnEvent_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalBecomesAnEvent()
    {
        QFETCH(int, signal);
        TerminationSignals termination;
        QVERIFY(termination.isActive());
        QSignalSpy received(&termination, &TerminationSignals::received);

        // Delivered while the event loop runs, as from `kill`.
        QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
        QVERIFY(received.wait(5'000));

        QCOMPARE(received.count(), 1);
        QCOMPARE(received.constFirst().constFirst().toInt(), signal);
        QCOMPARE(TerminationSignals::name(signal), QString::fromLatin1(QTest::currentDataTag()));
    }

    // Several at once arrive as several events; none is lost.
    void signalsInARow()
    {
        TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        ::kill(::getpid(), SIGHUP);
        ::kill(::getpid(), SIGTERM);
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.at(0).constFirst().toInt(), int(SIGHUP));
        QCOMPARE(received.at(1).constFirst().toInt(), int(SIGTERM));
    }

    // After the first of a kind the default handling is back: a quit that hangs can still be
    // ended. Checked on the disposition, since the default would end this test.
    void secondSignalEndsTheProcess()
    {
        TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        ::kill(::getpid(), SIGTERM);
        QTRY_COMPARE(received.count(), 1);
        struct sigaction current { };
        QCOMPARE(sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);
        QCOMPARE(sigaction(SIGINT, nullptr, &current), 0);
        QVERIFY(current.sa_handler != SIG_DFL);
    }

    void endingRestoresTheDefault()
    {
        {
            TerminationSignals termination;
            struct sigaction current { };
            QCOMPARE(sigaction(SIGHUP, nullptr, &current), 0);
            QVERIFY(current.sa_handler != SIG_DFL);
        }
        struct sigaction current { };
        QCOMPARE(sigaction(SIGHUP, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"

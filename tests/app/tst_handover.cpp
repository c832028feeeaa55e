// Restarting into a new version: the new process must find the single-instance socket free, and
// a program that cannot start leaves this one running and listening.
#include "app/HandOver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tokala;
using namespace Qt::StringLiterals;

class TestHandOver final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newProcessFindsTheSocketFree();
    void failedStartKeepsListening();
};

// Builds a fake program that writes "held" or "free" into a marker file, depending on whether the
// socket path is still a socket. It then hands over to that program and reads its answer.
void TestHandOver::newProcessFindsTheSocketFree()
{
    QTemporaryDir folder;
    const QString socket = folder.filePath(u"tokala.sock"_s);
    const QString marker = folder.filePath(u"started"_s);
    const QString program = folder.filePath(u"tokala"_s);
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes into a .tmp file and then renames it, so the test never reads a marker that is
        // only half written.
        script.write(
            "#!/bin/sh\nif [ -S \"$1\" ]; then echo held; else echo free; fi > \"$2.tmp\"\n"
            "mv \"$2.tmp\" \"$2\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The hand-over starts the program without arguments: a wrapper passes the two paths.
    const QString wrapper = folder.filePath(u"wrapper"_s);
    {
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The wrapper waits 0.2 s and then execs the fake program with the socket and marker paths
        // as its two arguments.
        script.write(
            u"#!/bin/sh\nsleep 0.2\nexec '%1' '%2' '%3'\n"_s.arg(program, socket, marker).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    auto instance = std::make_unique<SingleInstance>(socket);
    QCOMPARE(instance->start(), SingleInstance::Outcome::listening);
    QVERIFY(QFile::exists(socket));

    // On success, handOver takes the instance and resets the pointer, and the socket must already
    // be free when the started program checks it.
    QVERIFY(handOver(instance, wrapper));
    QVERIFY(!instance);
    // Allows up to 10 s for the wrapper's delay and the process start.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10'000);
    QFile result(marker);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("free\n"));
}

// A program path that does not exist makes handOver fail with a warning. It leaves the instance in
// place, still listening on the same path.
void TestHandOver::failedStartKeepsListening()
{
    QTemporaryDir folder;
    const QString socket = folder.filePath(u"tokala.sock"_s);
    auto instance = std::make_unique<SingleInstance>(socket);
    QCOMPARE(instance->start(), SingleInstance::Outcome::listening);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"重启失败"_s));
    QVERIFY(!handOver(instance, folder.filePath(u"missing/tokala"_s)));
    QVERIFY(instance);
    QVERIFY(instance->isListening());
    QCOMPARE(instance->socketPath(), socket);
}

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"

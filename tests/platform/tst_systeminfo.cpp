// The platform and device names sent when a login session is opened.
#include "platform/SystemInfo.h"

#include <QTest>

using namespace tokala;

class TestSystemInfo final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an os-release text with the name it should give. The version becomes
    // major.minor with the minor read as a number: 24.04 gives 24.4, a lone 12 gains .0 and a
    // patch part is cut. A trailing Linux word is dropped, as the Debian, Fedora and Arch rows
    // show, while Linux Mint keeps its leading Linux.
    void platformName_data()
    {
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Debian 12")
            << QByteArray("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
                          "GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n")
            << "Debian 12.0";
        QTest::newRow("Ubuntu, minor as a number")
            << QByteArray("NAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\n") << "Ubuntu 24.4";
        QTest::newRow("patch dropped")
            << QByteArray("NAME=Fedora Linux\nVERSION_ID=40.1.7\n") << "Fedora 40.1";
        QTest::newRow("single quotes")
            << QByteArray("NAME='Arch Linux'\nVERSION_ID='1'\n") << "Arch 1.0";
        QTest::newRow("rolling, no version")
            << QByteArray("NAME=\"Arch Linux\"\nBUILD_ID=rolling\n") << "Arch";
        QTest::newRow("name is only Linux")
            << QByteArray("NAME=Linux\nVERSION_ID=1.2\n") << "Linux 1.2";
        QTest::newRow("two-word name kept")
            << QByteArray("NAME=\"Linux Mint\"\nVERSION_ID=\"21.3\"\n") << "Linux Mint 21.3";
        // A line starting with # is skipped, so NAME comes from the next line, where
        // backslash-escaped quotes inside double quotes become literal quotes.
        QTest::newRow("comment and escape")
            << QByteArray("# NAME=Wrong\nNAME=\"Say \\\"Hi\\\"\"\nVERSION_ID=2\n")
            << "Say \"Hi\" 2.0";
        // With no NAME at all the result falls back to the bare word Linux.
        QTest::newRow("empty file") << QByteArray() << "Linux";
        // A version that is not numeric is dropped entirely, leaving the name alone rather than a
        // partial number.
        QTest::newRow("garbage version")
            << QByteArray("NAME=Debian\nVERSION_ID=bookworm\n") << "Debian";
        // The explicit length keeps the embedded zero byte in the array; lines with an empty key
        // give nothing usable, so the fallback applies.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe=\n=\n\n", 7) << "Linux";
    }

    // Parsing is checked through platformNameFromOsRelease, so no real file on the test machine is
    // read.
    void platformName()
    {
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, expected);
        QCOMPARE(SystemInfo::platformNameFromOsRelease(osRelease), expected);
    }

    // Runs against the real machine, whose contents vary, so only a non-empty result is required.
    void runningSystemHasAName()
    {
        QVERIFY(!SystemInfo::platformName().isEmpty());
        QVERIFY(!SystemInfo::deviceName().isEmpty());
    }

    // A non-blank PRETTY_HOSTNAME wins over the host name, a blank one falls back to it, and with
    // neither the result is Linux.
    void deviceName_data()
    {
        QTest::addColumn<QByteArray>("machineInfo");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("expected");

        QTest::newRow("pretty name") << QByteArray("PRETTY_HOSTNAME=\"小王的电脑\"\n") << "box"
                                     << "小王的电脑";
        QTest::newRow("host name") << QByteArray("CHASSIS=laptop\n") << "box"
                                   << "box";
        QTest::newRow("blank pretty name") << QByteArray("PRETTY_HOSTNAME=\"  \"\n") << "box"
                                           << "box";
        QTest::newRow("nothing") << QByteArray() << ""
                                 << "Linux";
    }

    void deviceName()
    {
        QFETCH(QByteArray, machineInfo);
        QFETCH(QString, hostName);
        QFETCH(QString, expected);
        QCOMPARE(SystemInfo::deviceNameFrom(machineInfo, hostName), expected);
    }
};

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"

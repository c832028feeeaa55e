// Without a Secret Service every call ends quickly, reads as nothing, and the log says why once.
#include "AwaitTask.h"
#include "LogCapture.h"

#include "account/Keychain.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

class TestKeychainUnavailable final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failsFastAndReadsAsNothing()
    {
        const Keychain keychain(QStringLiteral("com.tokala.unavailable"), 15s);
        const LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();

        awaitTask(keychain.set(QStringLiteral("token"), QStringLiteral("auth_token")));
        const std::optional<QString> token = awaitTask(keychain.get(QStringLiteral("auth_token")));
        awaitTask(keychain.remove(QStringLiteral("auth_token")));

        QCOMPARE(token, std::nullopt);
        QVERIFY2(elapsed.elapsed() < 10'000, "calls must not wait for the timeout");
        const QStringList lines = log.lines("tokala.keychain");
        // One line saying the store is missing, one for the failed write; nothing else, and
        // never the token.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("[Keychain] 找不到可用的系统密钥环")),
            qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith(
                     QStringLiteral("[Keychain] 写入失败 account=auth_token status=")),
            qPrintable(lines.at(1)));
        for (const QString &line : lines)
            QVERIFY(!line.contains(QStringLiteral("token,"))
                && !line.contains(QStringLiteral("=token")));
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"

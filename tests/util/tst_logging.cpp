// The printed log line: the category's tag, then the message.
#include "LogCapture.h"

#include "util/Logging.h"

#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::StringLiterals;

namespace {

// Points standard error at `file` while it lives.
class StandardErrorRedirect final
{
public:
    // dup keeps a copy of the current standard error descriptor. dup2 then makes descriptor 2
    // write into the file.
    explicit StandardErrorRedirect(const QFile &file)
        : m_saved(::dup(STDERR_FILENO))
    {
        ::dup2(file.handle(), STDERR_FILENO);
    }
    // Puts the saved descriptor back onto standard error and closes the copy.
    ~StandardErrorRedirect()
    {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    Q_DISABLE_COPY_MOVE(StandardErrorRedirect)

private:
    int m_saved;
};

} // namespace

class TestLogging final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The tag is chosen by the exact category name. lcTime, Qt's categories, "default",
    // "tokala.notifyx" and a missing category all get the bare message.
    void logLineStartsWithTheTag_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("line");
        // The message contains brackets and a percent sign, and the rows expect it unchanged after
        // the tag.
        const QString message = u"消息 [x] 100%"_s;
        QTest::newRow("api") << QByteArray(lcApi().categoryName()) << u"[API] "_s + message;
        QTest::newRow("settings") << QByteArray(lcSettings().categoryName())
                                  << u"[settings] "_s + message;
        QTest::newRow("app") << QByteArray(lcApp().categoryName()) << u"[app] "_s + message;
        QTest::newRow("keychain") << QByteArray(lcKeychain().categoryName())
                                  << u"[Keychain] "_s + message;
        QTest::newRow("login") << QByteArray(lcLogin().categoryName()) << u"[login] "_s + message;
        QTest::newRow("notify") << QByteArray(lcNotify().categoryName())
                                << u"[notify] "_s + message;
        QTest::newRow("sound") << QByteArray(lcSound().categoryName()) << u"[sound] "_s + message;
        QTest::newRow("mini-program")
            << QByteArray(lcMiniProgram().categoryName()) << u"[mp] "_s + message;
        QTest::newRow("time") << QByteArray(lcTime().categoryName()) << message;
        QTest::newRow("Qt's own") << QByteArray("qt.qpa.xcb") << message;
        QTest::newRow("default") << QByteArray("default") << message;
        QTest::newRow("a name that only starts like ours")
            << QByteArray("tokala.notifyx") << message;
        QTest::newRow("none") << QByteArray() << message;
    }

    void logLineStartsWithTheTag()
    {
        QFETCH(QByteArray, category);
        QFETCH(QString, line);
        // A null category becomes a null pointer in the context, not an empty name.
        const QMessageLogContext context(
            "file.cpp", 1, "function", category.isNull() ? nullptr : category.constData());
        QCOMPARE(logLine(context, u"消息 [x] 100%"_s), line);
    }

    // LogCapture collects the formatted lines, tags included. lines("tokala.notify") returns only
    // that category's lines.
    void capturedLinesCarryTheTag()
    {
        const LogCapture log;
        qCInfo(lcNotify).noquote() << u"已排 %1 条本地通知"_s.arg(3);
        qCInfo(lcTime).noquote() << u"校时失败。NTP: 超时"_s;
        qCWarning(lcKeychain) << "写入失败";
        QCOMPARE(log.lines(),
            QStringList({u"[notify] 已排 3 条本地通知"_s, u"校时失败。NTP: 超时"_s,
                u"[Keychain] 写入失败"_s}));
        QCOMPARE(log.lines("tokala.notify"), QStringList {u"[notify] 已排 3 条本地通知"_s});
    }

    // Lines logged from several threads at once reach standard error each whole, on its own line.
    void installedFormatWritesWholeLines()
    {
        // That is 4 × 50 = 200 lines. Each carries 2000 '嘟' characters of 3 UTF-8 bytes each, so
        // every line is over 6000 bytes.
        constexpr int threadCount = 4;
        constexpr int linesPerThread = 50;
        // Longer than a pipe takes in one piece.
        const auto text = [](int thread, int line) {
            return u"第 %1 线程第 %2 行 "_s.arg(thread).arg(line) + QString(2000, u'嘟');
        };

        QTemporaryFile file;
        QVERIFY(file.open());
        {
            const StandardErrorRedirect redirect(file);
            // Installing nullptr restores Qt's default handler and returns the one that was
            // active, so installLogFormat starts from the default. The previous handler is put
            // back before the redirect ends.
            const QtMessageHandler previous = qInstallMessageHandler(nullptr);
            installLogFormat();
            std::vector<std::thread> threads;
            for (int t = 0; t < threadCount; ++t) {
                threads.emplace_back([t, &text] {
                    for (int i = 0; i < linesPerThread; ++i)
                        qCInfo(lcNotify).noquote() << text(t, i);
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            qInstallMessageHandler(previous);
        }

        QStringList expected;
        for (int t = 0; t < threadCount; ++t) {
            for (int i = 0; i < linesPerThread; ++i)
                expected.append(u"[notify] "_s + text(t, i));
        }
        QVERIFY(file.seek(0));
        const QString written = QString::fromUtf8(file.readAll());
        // Every line ends with a newline. chopped(1) removes the last one so that split yields no
        // empty final element.
        QVERIFY(written.endsWith(u'\n'));
        QStringList lines = written.chopped(1).split(u'\n');
        // Both lists are sorted, so the comparison ignores how the threads interleaved and only
        // checks that each line arrived whole.
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(lines, expected);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"

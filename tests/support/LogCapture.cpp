/*
 * Replaces Qt's message handler while an instance lives and appends each message, with its
 * category and formatted line, to one list that every instance shares. The mutex guards that list
 * because messages may come from any thread. Construction empties the list, so a capture holds
 * only what was logged after it began.
 */
#include "LogCapture.h"

#include "util/Logging.h"

#include <QMutex>

namespace tokala::test {
namespace {

struct Line final {
    QString category;
    QString text;
};

QMutex captureMutex;
QList<Line> captured;

} // namespace

LogCapture::LogCapture()
{
    clear();
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handle(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker lock(&captureMutex);
    // A message with no category is filed under the empty category.
    captured.append(
        {QString::fromUtf8(context.category ? context.category : ""), logLine(context, message)});
}

QStringList LogCapture::lines() const
{
    const QMutexLocker lock(&captureMutex);
    QStringList texts;
    for (const Line &line : captured)
        texts.append(line.text);
    return texts;
}

QStringList LogCapture::lines(const char *category) const
{
    const QMutexLocker lock(&captureMutex);
    QStringList texts;
    for (const Line &line : captured) {
        if (line.category == QLatin1StringView(category))
            texts.append(line.text);
    }
    return texts;
}

void LogCapture::clear()
{
    const QMutexLocker lock(&captureMutex);
    captured.clear();
}

} // namespace tokala::test

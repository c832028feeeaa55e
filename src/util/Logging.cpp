#include "util/Logging.h"

#include <QMutex>

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApi, "tokala.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "tokala.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "tokala.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcKeychain, "tokala.keychain", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogin, "tokala.login", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTime, "tokala.time", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotify, "tokala.notify", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "tokala.sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMiniProgram, "tokala.mp", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLaunch, "tokala.launch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "tokala.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "tokala.store", QtInfoMsg)

namespace tokala {
namespace {

struct CategoryTag final {
    const QLoggingCategory &(*category)();
    QStringView tag;
};

// lcTime has no tag: its lines start with what happened ("校时失败。…").
constexpr std::array categoryTags {
    CategoryTag {&lcApi, u"[API] "},
    CategoryTag {&lcSettings, u"[settings] "},
    CategoryTag {&lcApp, u"[app] "},
    CategoryTag {&lcKeychain, u"[Keychain] "},
    CategoryTag {&lcLogin, u"[login] "},
    CategoryTag {&lcNotify, u"[notify] "},
    CategoryTag {&lcSound, u"[sound] "},
    CategoryTag {&lcMiniProgram, u"[mp] "},
    CategoryTag {&lcLaunch, u"[launch] "},
    CategoryTag {&lcUpdate, u"[update] "},
    CategoryTag {&lcStore, u"[store] "},
};

QStringView tagOf(const char *category)
{
    if (!category)
        return {};
    for (const CategoryTag &entry : categoryTags) {
        if (std::strcmp(entry.category().categoryName(), category) == 0)
            return entry.tag;
    }
    return {};
}

// Lines come from the GUI thread and from D-Bus and keyring threads alike; the lock keeps a
// line whole even when the pipe takes it in more than one piece. A QBasicMutex needs no
// constructor or destructor, so it also serves lines logged while statics are torn down.
QBasicMutex writeMutex;

void writeToStandardError(const QByteArray &line)
{
    const QMutexLocker lock(&writeMutex);
    const char *data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

void printLogLine(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    writeToStandardError((logLine(context, message) + u'\n').toUtf8());
}

} // namespace

QString logLine(const QMessageLogContext &context, const QString &message)
{
    return tagOf(context.category).toString() + message;
}

void installLogFormat()
{
    qInstallMessageHandler(&printLogLine);
}

} // namespace tokala

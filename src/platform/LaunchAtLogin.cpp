#include "platform/LaunchAtLogin.h"

#include "platform/SafeFile.h"

#include "util/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace tokala {
namespace {

// A hand-edited entry is a few hundred bytes; anything near this is not one of ours.
constexpr qint64 entrySizeLimit = 64 * 1024;

void reportFailure(const QString &reason)
{
    qCWarning(lcLaunch).noquote() << QStringLiteral("设置开机自启失败：") + reason;
}

// A value of type string: a backslash stands for itself only when doubled.
QString escapedString(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"));
}

// One argument of the Exec line: quoted, with the characters special inside quotes escaped, a
// literal percent sign doubled (it would start a field code), then escaped as a string value.
QString execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    return escapedString(u'"' + quoted + u'"');
}

// A line break or other control character cannot be written into a desktop entry's value.
bool representable(const QString &program)
{
    return std::none_of(program.cbegin(), program.cend(),
        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Whether a desktop entry's text lets the session start it.
bool startsAtLogin(const QByteArray &text)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

QString writeProblem(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1 不是文件夹").arg(folder.filePath());
    if (!folder.exists())
        return QStringLiteral("无法创建文件夹 %1").arg(folder.filePath());
    if (!folder.isWritable())
        return QStringLiteral("没有写入文件夹 %1 的权限").arg(folder.filePath());
    return QStringLiteral("无法写入 %1").arg(path);
}

QString removeProblem(const QString &path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有删除 %1 的权限").arg(path);
    case EISDIR:
        return QStringLiteral("%1 是文件夹，不是自启动项").arg(path);
    case EROFS:
        return QStringLiteral("%1 所在的文件系统只读").arg(path);
    default:
        return QStringLiteral("无法删除 %1（错误码 %2）").arg(path).arg(error);
    }
}

} // namespace

LaunchAtLogin::LaunchAtLogin(Setup setup)
    : m_setup(std::move(setup))
{ }

LaunchAtLogin::Setup LaunchAtLogin::standardSetup()
{
    return {
        .autostartFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart"),
        .program = installedProgram(QCoreApplication::applicationFilePath()),
    };
}

QString LaunchAtLogin::installedProgram(const QString &executable)
{
    const QFileInfo program(executable);
    for (QDir folder = program.absoluteDir();;) {
        if (QFileInfo::exists(folder.filePath(QStringLiteral("CMakeCache.txt"))))
            return {};
        if (!folder.cdUp())
            break;
    }
    return program.absoluteFilePath();
}

QByteArray LaunchAtLogin::entryText(const QString &program)
{
    const QString text
        = QStringLiteral("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=嘟卡提醒\n"
                         "Comment=登录后在系统托盘里启动嘟卡提醒\n"
                         "TryExec=%1\n"
                         "Exec=%2 %3\n"
                         "Icon=tokala\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n")
              .arg(escapedString(program), execArgument(program), autostartFlag.toString());
    return text.toUtf8();
}

QString LaunchAtLogin::entryPath() const
{
    return m_setup.autostartFolder + QStringLiteral("/tokala.desktop");
}

bool LaunchAtLogin::isEnabled() const
{
    // Ours is a regular file; a link may point anywhere and is replaced on the next switch-on.
    const QFileInfo entry(entryPath());
    if (entry.isSymLink() || !entry.isFile())
        return false;
    const Expected<QByteArray, SafeFile::ReadProblem> text
        = SafeFile::read(entryPath(), entrySizeLimit);
    return text && startsAtLogin(*text);
}

void LaunchAtLogin::set(bool on)
{
    if (on)
        enable();
    else
        disable();
}

void LaunchAtLogin::applyFirstRunDefault()
{
    UserDefaults defaults = m_setup.defaults();
    if (defaults.boolValue(defaultedKey.toString()).value_or(false))
        return;
    // A program run from its build folder (the tests, a developer's build) leaves the default
    // to the installed one: an entry must never start a build.
    if (m_setup.program.isEmpty())
        return;
    defaults.setBool(defaultedKey.toString(), true);
    set(true);
}

void LaunchAtLogin::enable()
{
    if (isEnabled())
        return;
    if (m_setup.program.isEmpty()) {
        reportFailure(QStringLiteral("程序是从构建目录运行的，不是安装好的程序"));
        return;
    }
    if (!representable(m_setup.program)) {
        reportFailure(QStringLiteral("程序的路径含有换行等控制字符：%1").arg(m_setup.program));
        return;
    }
    const QString path = entryPath();
    const SafeFile::WriteOutcome outcome = SafeFile::write(path, entryText(m_setup.program));
    if (!outcome.movedAside.isEmpty()) {
        qCWarning(lcLaunch).noquote()
            << QStringLiteral("自启动项的位置上不是普通文件，已挪到 %1").arg(outcome.movedAside);
    }
    if (!outcome.written)
        reportFailure(writeProblem(path));
}

void LaunchAtLogin::disable()
{
    // unlink(2) removes a symbolic link itself, never what it points to.
    const QString path = entryPath();
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return;
    reportFailure(removeProblem(path, error));
}

} // namespace tokala

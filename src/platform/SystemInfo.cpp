/*
 * Reads the system's os-release and machine-info files and turns them into names for the
 * distribution and the computer. Every lookup goes through keyValueFileEntry, which takes the
 * first uncommented KEY=VALUE line with that exact key and strips one level of shell quoting.
 * platformNameFromOsRelease and deviceNameFrom work on text passed in, so they run without the
 * files; platformName and deviceName read the real files and hand their text to them.
 */
#include "platform/SystemInfo.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

namespace tokala::SystemInfo {
namespace {

QByteArray readSmallFile(const QString &path)
{
    // A longer file is cut at 64 KiB rather than rejected, and a file that cannot be opened yields
    // empty text, which every caller treats as a file with no entries.
    constexpr qint64 maxSize = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(maxSize);
}

// Removes one level of shell quoting: "…" with backslash escapes, or '…' taken literally.
QString unquote(QByteArrayView raw)
{
    const QByteArray value = raw.trimmed().toByteArray();
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return QString::fromUtf8(value.mid(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        QByteArray plain;
        for (qsizetype i = 1; i < value.size() - 1; ++i) {
            // A backslash escapes the next character unless that is the closing quote: "a\"b"
            // becomes a"b, while a trailing backslash before the closing quote is kept.
            if (value[i] == '\\' && i + 1 < value.size() - 1)
                ++i;
            plain.append(value[i]);
        }
        return QString::fromUtf8(plain);
    }
    return QString::fromUtf8(value);
}

std::optional<int> leadingNumber(const QString &piece)
{
    bool ok = false;
    const int number = piece.toInt(&ok);
    // Anything toInt rejects, such as "12a" or an empty piece, and any negative number, counts as
    // no number.
    if (!ok || number < 0)
        return std::nullopt;
    return number;
}

} // namespace

QString keyValueFileEntry(QByteArrayView text, QByteArrayView key)
{
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('#'))
            continue;
        const qsizetype equals = trimmed.indexOf('=');
        // A line starting with '=' or lacking one is skipped, and the key must match in full, so
        // "NAME" never matches "PRETTY_NAME".
        if (equals <= 0 || QByteArrayView(trimmed).first(equals) != key)
            continue;
        return unquote(QByteArrayView(trimmed).sliced(equals + 1));
    }
    return {};
}

QString platformNameFromOsRelease(QByteArrayView osRelease)
{
    QString name = keyValueFileEntry(osRelease, "NAME").trimmed();
    // "Debian GNU/Linux" and "Fedora Linux" read better as "Debian" and "Fedora".
    for (const QString &suffix : {QStringLiteral(" GNU/Linux"), QStringLiteral(" Linux")}) {
        // " GNU/Linux" is tried before " Linux" and only one suffix is removed, so "Debian
        // GNU/Linux" becomes "Debian", not "Debian GNU/". The size check keeps a name that is
        // nothing but the suffix.
        if (name.endsWith(suffix) && name.size() > suffix.size()) {
            name.chop(suffix.size());
            break;
        }
    }
    if (name.isEmpty())
        name = QStringLiteral("Linux");

    const QStringList pieces = keyValueFileEntry(osRelease, "VERSION_ID").split(u'.');
    const std::optional<int> major = leadingNumber(pieces.value(0));
    if (!major)
        return name;
    // VERSION_ID="12" gives "Debian 12.0"; a missing VERSION_ID splits into one empty piece, so
    // the name stands alone.
    const int minor = pieces.size() > 1 ? leadingNumber(pieces.at(1)).value_or(0) : 0;
    return QStringLiteral("%1 %2.%3").arg(name).arg(*major).arg(minor);
}

QString platformName()
{
    // The copy under /usr/lib is read only when the one under /etc is missing, unreadable or
    // empty.
    QByteArray osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    return platformNameFromOsRelease(osRelease);
}

QString deviceNameFrom(QByteArrayView machineInfo, const QString &hostName)
{
    const QString pretty = keyValueFileEntry(machineInfo, "PRETTY_HOSTNAME").trimmed();
    if (!pretty.isEmpty())
        return pretty;
    if (!hostName.trimmed().isEmpty())
        return hostName.trimmed();
    return QStringLiteral("Linux");
}

QString deviceName()
{
    return deviceNameFrom(
        readSmallFile(QStringLiteral("/etc/machine-info")), QSysInfo::machineHostName());
}

} // namespace tokala::SystemInfo

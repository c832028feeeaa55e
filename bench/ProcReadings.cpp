/*
 * Reads process figures from the files and folders under /proc, taking pid 0 as /proc/self. Memory
 * figures come from scanning a status-style file for one named line, and counts come from the
 * number of entries in a folder. Context switches are read from each thread's own status file
 * under task and keyed by thread id, so that two readings can be subtracted thread by thread.
 */
#include "ProcReadings.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace tokala::bench::proc {
namespace {

QString folderOf(qint64 pid)
{
    return pid == 0 ? QStringLiteral("/proc/self") : QStringLiteral("/proc/%1").arg(pid);
}

// The number after "<field>:" in a file of "Name:  value [kB]" lines.
std::optional<qint64> field(const QString &file, QByteArrayView name)
{
    QFile text(file);
    if (!text.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = name.toByteArray() + ':';
    // Only the first line that starts with the name and its colon counts, e.g. "VmRSS:    5120 kB"
    // gives 5120; a file that cannot be opened, a missing line or a first word that is not a
    // number gives nullopt.
    for (const QByteArray &line : text.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const QList<QByteArray> words = line.mid(prefix.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

int entryCount(const QString &folder)
{
    return int(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

std::optional<qint64> residentKiB(qint64 pid)
{
    return field(folderOf(pid) + QStringLiteral("/status"), "VmRSS");
}

std::optional<qint64> anonymousKiB(qint64 pid)
{
    return field(folderOf(pid) + QStringLiteral("/smaps_rollup"), "Anonymous");
}

int openFileCount(qint64 pid)
{
    return entryCount(folderOf(pid) + QStringLiteral("/fd"));
}

int threadCount(qint64 pid)
{
    return entryCount(folderOf(pid) + QStringLiteral("/task"));
}

SwitchCounts contextSwitches(qint64 pid)
{
    SwitchCounts counts;
    const QString tasks = folderOf(pid) + QStringLiteral("/task");
    for (const QString &thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString status = tasks + u'/' + thread + QStringLiteral("/status");
        const std::optional<qint64> voluntary = field(status, "voluntary_ctxt_switches");
        const std::optional<qint64> forced = field(status, "nonvoluntary_ctxt_switches");
        // A thread whose status could not be read in full, such as one that ended during the scan,
        // is left out.
        if (voluntary && forced)
            counts.insert(thread.toLongLong(), *voluntary + *forced);
    }
    return counts;
}

qint64 switchesBetween(const SwitchCounts &before, const SwitchCounts &after)
{
    qint64 sum = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        sum += it.value() - before.value(it.key(), 0);
    return sum;
}

} // namespace tokala::bench::proc

#pragma once

#include <QHash>
#include <QtGlobal>

#include <optional>

// What the kernel says about a process (/proc), for the benchmarks of memory and wake-ups.
// `pid` 0 is this process.
namespace tokala::bench::proc {

// VmRSS of /proc/<pid>/status: the resident memory, in KiB.
[[nodiscard]] std::optional<qint64> residentKiB(qint64 pid = 0);
// "Anonymous:" of /proc/<pid>/smaps_rollup: memory that belongs to no file (heap, stacks), KiB.
[[nodiscard]] std::optional<qint64> anonymousKiB(qint64 pid = 0);
// Entries of /proc/<pid>/fd and /proc/<pid>/task.
[[nodiscard]] int openFileCount(qint64 pid = 0);
[[nodiscard]] int threadCount(qint64 pid = 0);

// Every thread's context switches so far, voluntary and not: thread id → count.
using SwitchCounts = QHash<qint64, qint64>;
[[nodiscard]] SwitchCounts contextSwitches(qint64 pid);
// The switches between two readings: of each thread alive at `after`, what it added since
// `before` (all of them for a thread started in between). A thread that ended in between is
// missing.
[[nodiscard]] qint64 switchesBetween(const SwitchCounts &before, const SwitchCounts &after);

} // namespace tokala::bench::proc

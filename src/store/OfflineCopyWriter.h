#pragma once

#include "store/OfflineSnapshot.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tokala {

// Saves the offline copy (OfflineCache) off the main thread: the snapshot, whose lists are shared
// with the store's, is encoded and written on a worker of the global thread pool, so a save costs
// its caller a comparison and a queued task.
//
// Order: every save and removal takes the next ticket, and a worker writes only while its ticket
// is the latest, checked under the lock it writes under. So an older save never overtakes a newer
// one, and after remove() no save asked for before it writes the file again.
//
// Unchanged data: a snapshot that differs from the last one saved only in its time of saving is
// not written while that time is less than `rewriteAge` after the saved one. The file's savedAt
// therefore lags the last sync by less than `rewriteAge`, and only while the data was the same.
//
// Main-thread only (the workers never touch this object).
class OfflineCopyWriter final
{
public:
    static constexpr std::chrono::minutes rewriteAge {10};

    explicit OfflineCopyWriter(QString path);
    // Waits for the write in flight, so that none outlives its owner.
    ~OfflineCopyWriter();
    Q_DISABLE_COPY_MOVE(OfflineCopyWriter)

    // Saves `snapshot` for the login holding `token` in the background, unless it is the data
    // saved last and recently (see above).
    void save(OfflineSnapshot snapshot, const QString &token);
    // Deletes the copy now. Saves asked for before do not write it again.
    void remove();
    // Blocks until every save asked for has ended (tests, benchmarks).
    void waitForWrites();

private:
    struct Shared;

    // A worker's part of one save.
    static void writeCopy(const std::shared_ptr<Shared> &shared, quint64 ticket,
        const OfflineSnapshot &snapshot, const QString &token);
    [[nodiscard]] bool writtenRecently(const OfflineSnapshot &snapshot, const QString &token) const;
    [[nodiscard]] quint64 nextTicket();

    std::shared_ptr<Shared> m_shared;
    quint64 m_ticket = 0; // the last one handed out
    // What the last save that was not skipped wrote, and for whom.
    std::optional<OfflineSnapshot> m_saved;
    QString m_savedToken;
    QList<QFuture<void>> m_writes;
};

} // namespace tokala

#include "store/OfflineCopyWriter.h"

#include "platform/HeapUse.h"
#include "store/OfflineCache.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace tokala {

// What the workers share with the writer; it outlives both.
struct OfflineCopyWriter::Shared final {
    explicit Shared(QString path)
        : cache(std::move(path))
    { }

    [[nodiscard]] bool isLatest(quint64 ticket)
    {
        const QMutexLocker lock(&mutex);
        return ticket == latest;
    }

    const OfflineCache cache;
    QMutex mutex; // held while the file is written or deleted
    quint64 latest = 0; // the ticket whose save may write
    quint64 failed = 0; // the ticket of the last save that could not write
};

void OfflineCopyWriter::writeCopy(const std::shared_ptr<Shared> &shared, quint64 ticket,
    const OfflineSnapshot &snapshot, const QString &token)
{
    if (!shared->isLatest(ticket))
        return; // a newer save is queued, or the copy was deleted
    {
        const QByteArray bytes = OfflineCache::encode(snapshot, token);
        const QMutexLocker lock(&shared->mutex);
        if (ticket != shared->latest)
            return;
        if (!shared->cache.write(bytes))
            shared->failed = ticket;
    }
    // Encoding needed several times the data for a moment; without this the heap would keep
    // that high-water mark while the program waits.
    HeapUse::releaseFreed();
}

OfflineCopyWriter::OfflineCopyWriter(QString path)
    : m_shared(std::make_shared<Shared>(std::move(path)))
{ }

OfflineCopyWriter::~OfflineCopyWriter()
{
    waitForWrites();
}

void OfflineCopyWriter::save(OfflineSnapshot snapshot, const QString &token)
{
    if (writtenRecently(snapshot, token))
        return;
    const quint64 ticket = nextTicket();
    m_writes.removeIf([](const QFuture<void> &write) { return write.isFinished(); });
    m_writes.append(QtConcurrent::run(&writeCopy, m_shared, ticket, snapshot, token));
    m_saved = std::move(snapshot);
    m_savedToken = token;
}

void OfflineCopyWriter::remove()
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->latest = ++m_ticket;
    m_shared->cache.remove();
    m_saved.reset();
    m_savedToken.clear();
}

void OfflineCopyWriter::waitForWrites()
{
    for (QFuture<void> &write : m_writes)
        write.waitForFinished();
    m_writes.clear();
}

bool OfflineCopyWriter::writtenRecently(const OfflineSnapshot &snapshot, const QString &token) const
{
    if (!m_saved || token != m_savedToken)
        return false;
    // The lists compare by their shared data first: the store keeps a list that did not change.
    OfflineSnapshot sameTime = snapshot;
    sameTime.savedAt = m_saved->savedAt;
    if (sameTime != *m_saved)
        return false;
    const auto age = std::chrono::milliseconds(m_saved->savedAt.msecsTo(snapshot.savedAt));
    if (age < std::chrono::milliseconds::zero() || age >= rewriteAge)
        return false;
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->failed != m_ticket;
}

quint64 OfflineCopyWriter::nextTicket()
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->latest = ++m_ticket;
    return m_ticket;
}

} // namespace tokala

#pragma once

#include "alerts/AlertStateFile.h"
#include "alerts/NotificationRequest.h"

#include <QList>
#include <QString>

namespace tokala {

// Where the pending notification requests are kept across restarts: {"format": 1, "requests":
// [ … ]}, each entry with its identifier, content and instant (`fireDate`, UTC). Files of earlier
// versions carry a `timeInterval` beside each instant; it is ignored, the instant alone counts.
class NotificationQueueFile final
{
public:
    // At most this many saved requests are restored, so that a damaged or foreign file cannot
    // flood the desktop; the program itself queues at most 60 reminders and a test or two.
    static constexpr qsizetype restoredLimit = 64;
    // A saved queue larger than this is not read at all.
    static constexpr qint64 sizeLimit = AlertStateFile::sizeLimit;

    explicit NotificationQueueFile(QString path);

    // $XDG_STATE_HOME/tokala/notifications.json ($XDG_STATE_HOME defaults to ~/.local/state).
    [[nodiscard]] static QString defaultPath();

    // The saved requests in their order; entries without an identifier or a readable instant are
    // skipped, the other fields fall back on their defaults.
    [[nodiscard]] QList<NotificationRequest> load() const;
    // Writes `requests` whole and atomically.
    void save(const QList<NotificationRequest> &requests) const;

private:
    AlertStateFile m_file;
};

} // namespace tokala

#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace tokala {

// An alert that came too late to be shown: its reminder, and when it was due.
struct MissedAlert final {
    QString reminderId;
    QString title;
    QDateTime instant; // UTC

    bool operator==(const MissedAlert &) const = default;
};

// The alerts that fell due while the computer slept or the program was not running, until the
// user has seen them ("错过的提醒"). One entry per reminder: the notification and the panel of the
// same alert are one, and a later missed alert of a reminder takes the place of an earlier one.
// Kept in memory only; the newest `limit` entries stay. Main thread only.
class MissedAlerts final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype limit = 50;

    explicit MissedAlerts(QObject *parent = nullptr);
    ~MissedAlerts() override;
    Q_DISABLE_COPY_MOVE(MissedAlerts)

    // Earliest first.
    [[nodiscard]] const QList<MissedAlert> &entries() const { return m_entries; }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

    // Records `alert`; an alert without a reminder (the test notification) is never recorded.
    void add(MissedAlert alert);
    // Forgets the entry of `reminderId`.
    void remove(const QString &reminderId);
    void clear();

Q_SIGNALS:
    // An alert was recorded.
    void added();
    // Any change: an entry recorded or forgotten.
    void changed();

private:
    QList<MissedAlert> m_entries;
};

} // namespace tokala

#pragma once

#include <QJsonArray>
#include <QString>

namespace tokala {

// The file a queue of alerts is kept in across restarts: {"format": 1, "<key>": [ … ]}, read only
// when it is a regular file of a sane size, written whole and atomically (SafeFile).
class AlertStateFile final
{
public:
    static constexpr qint64 sizeLimit = 4 * 1024 * 1024;

    // `what` names the queue in log lines, e.g. "待发通知记录".
    AlertStateFile(QString path, QString key, QString what);

    [[nodiscard]] const QString &path() const { return m_path; }
    // The saved entries; none when there is no file, and none (logged) when it cannot be read.
    [[nodiscard]] QJsonArray load() const;
    void save(const QJsonArray &entries) const;

private:
    QString m_path;
    QString m_key;
    QString m_what;
};

} // namespace tokala

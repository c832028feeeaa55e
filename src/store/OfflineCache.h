#pragma once

#include "store/OfflineSnapshot.h"

#include <QString>

#include <optional>

namespace tokala {

// The file that keeps the signed-in user's data between runs, so that a start without the service
// still shows it: {"version": 1, "account": …, "data": {…}} in $XDG_CACHE_HOME/tokala/. It belongs
// to one login and names it by a one-way digest of the token, never the token itself; a copy of
// another login, of another version, too large, not a regular file or damaged in any way is
// ignored (and logged), and replaced by the next save. Written whole (SafeFile), owner only.
// Loading and saving may run on any thread, one at a time per file.
class OfflineCache final
{
public:
    static constexpr int version = 1;
    static constexpr qint64 sizeLimit = 16 * 1024 * 1024;

    explicit OfflineCache(QString path);

    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] const QString &path() const { return m_path; }

    // The copy saved for the login holding `token`; nothing when there is none or it cannot be
    // used.
    [[nodiscard]] std::optional<OfflineSnapshot> load(const QString &token) const;
    // Replaces the copy; a snapshot larger than sizeLimit removes it instead. Same as
    // write(encode(…)), which OfflineCopyWriter runs apart.
    void save(const OfflineSnapshot &snapshot, const QString &token) const;
    // The file's content for `snapshot` of the login holding `token`. Safe on any thread.
    [[nodiscard]] static QByteArray encode(const OfflineSnapshot &snapshot, const QString &token);
    // Replaces the copy with `bytes` (see save()); false when it could not be written.
    bool write(const QByteArray &bytes) const;
    void remove() const;

    // How the file names the login holding `token`.
    [[nodiscard]] static QString accountOf(const QString &token);

private:
    QString m_path;
};

} // namespace tokala

#pragma once

#include "util/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tokala::bundle {

// One item of an application folder, as the signature covers it.
struct BundleEntry final {
    enum class Kind { file, folder, symlink };

    Kind kind = Kind::file;
    QString path; // relative to the folder, "/" separated, never starting with "/" or holding ".."
    int mode = 0; // a file's permission bits (st_mode & 0777); 0 for folders and symlinks
    QByteArray sha256; // lower-case hex of a file's bytes; empty for folders and symlinks
    QString linkTarget; // a symlink's target as stored; empty otherwise

    friend bool operator==(const BundleEntry &, const BundleEntry &) = default;
};

// The list of every item of an application folder except its "signature" folder, in a fixed
// text form that is what gets signed (docs/update.md describes it):
//
//   tokala-bundle-manifest 1
//   <kind> <mode, 4 octal digits> <sha256 or -> <path>[ -> <link target>]
//
// one line per entry, each ending in "\n", sorted by the path's UTF-8 bytes; <kind> is "file",
// "folder" or "symlink"; paths and targets are percent-encoded (everything but A–Z a–z 0–9 and
// "-._~/+@", as %XX with upper-case hex), so a name can never break a line or a field.
//
// A folder is listed (so an added empty folder shows) but its mode is always 0000: folder modes
// do not survive the trip through a zip archive and an unpacker reliably (umask, the unpacker's
// own choices), and what a folder's mode could change, its files' modes and contents, is covered.
// The folder itself is not an entry. Names must be valid UTF-8; other names are refused.
class BundleManifest final
{
public:
    // The folder that holds the signature and is left out of the manifest.
    static constexpr char signatureFolderName[] = "signature";
    // Bounds on what a folder may hold before we refuse to list it.
    static constexpr qsizetype maxEntries = 20000;
    static constexpr qint64 maxFileBytes = 1LL << 30;
    static constexpr int maxDepth = 32; // folders inside folders below the top
    static constexpr qsizetype maxLinkTargetBytes = 4095;

    struct Limits final {
        qsizetype maxEntries = BundleManifest::maxEntries;
        qint64 maxFileBytes = BundleManifest::maxFileBytes;
        int maxDepth = BundleManifest::maxDepth;
    };

    // Lists `folder`. Fails with a description (Chinese, naming the path) when it cannot be read,
    // is itself a symlink, holds something that is neither file, folder nor symlink (a pipe, a
    // device, a socket), holds a name that is not UTF-8, or goes over the bounds. Symlinks are
    // recorded, never followed.
    [[nodiscard]] static Expected<BundleManifest, QString> fromFolder(const QString &folder);
    // The same with other bounds (tests use small ones).
    [[nodiscard]] static Expected<BundleManifest, QString> fromFolder(
        const QString &folder, const Limits &limits);

    [[nodiscard]] const QList<BundleEntry> &entries() const { return m_entries; }
    // The exact bytes that are signed.
    [[nodiscard]] QByteArray text() const;

private:
    QList<BundleEntry> m_entries;
};

} // namespace tokala::bundle

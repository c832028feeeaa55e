/*
 * Finds the "….app" folder a program runs from and tells whether this user may replace it.
 * ofProgram only inspects paths; replaceable asks the operating system through access().
 */
#include "update/BundleLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace tokala::update {

std::optional<QString> BundleLocation::ofProgram(const QString &programPath)
{
    // canonicalFilePath resolves links and is empty for a file that does not exist, so a missing
    // program gives none.
    const QString program = QFileInfo(programPath).canonicalFilePath();
    if (program.isEmpty())
        return std::nullopt;
    QDir bin = QFileInfo(program).dir();
    if (bin.dirName() != u"bin" || !bin.cdUp())
        return std::nullopt;
    if (!bin.dirName().endsWith(u".app") || bin.isRoot())
        return std::nullopt;
    return bin.absolutePath();
}

bool BundleLocation::replaceable(const QString &bundle)
{
    const QFileInfo folder(bundle);
    if (!folder.isDir() || folder.isSymLink())
        return false;
    const QByteArray path = QFile::encodeName(folder.absoluteFilePath());
    const QByteArray parent = QFile::encodeName(folder.absolutePath());
    // The folder and its parent must both pass W_OK, since the swap renames an entry inside the
    // parent.
    return ::access(path.constData(), W_OK) == 0 && ::access(parent.constData(), W_OK) == 0;
}

} // namespace tokala::update

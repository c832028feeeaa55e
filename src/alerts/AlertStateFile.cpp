/*
 * Keeps a queue of alerts as one JSON object on disk. load reads the file through SafeFile within
 * sizeLimit and returns the array stored under the key. A missing file gives an empty array
 * silently; any other read problem, bad JSON or a missing array gives an empty array and a
 * warning. save always writes the whole object with the format number and the entries.
 */
#include "alerts/AlertStateFile.h"

#include "platform/SafeFile.h"
#include "util/Logging.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tokala {
namespace {
constexpr int stateFormat = 1;
const QString formatKey = QStringLiteral("format");
} // namespace

AlertStateFile::AlertStateFile(QString path, QString key, QString what)
    : m_path(std::move(path))
    , m_key(std::move(key))
    , m_what(std::move(what))
{ }

QJsonArray AlertStateFile::load() const
{
    // A pipe or a device in the file's place would block or never end: it is not read.
    const Expected<QByteArray, SafeFile::ReadProblem> content = SafeFile::read(m_path, sizeLimit);
    // A missing file is the normal state before the first save, so it returns empty with no log
    // line; any other read problem falls through to the warning below.
    if (!content && content.error() == SafeFile::ReadProblem::missing)
        return {};
    // Invalid JSON or a non-object document gives an empty object, so value(m_key) is undefined
    // and fails isArray, e.g. a file holding just [1,2] is treated as unreadable.
    const QJsonValue entries
        = content ? QJsonDocument::fromJson(*content).object().value(m_key) : QJsonValue();
    if (!entries.isArray()) {
        qCWarning(lcNotify).noquote() << QStringLiteral("读不懂%1，已忽略：%2").arg(m_what, m_path);
        return {};
    }
    return entries.toArray();
}

void AlertStateFile::save(const QJsonArray &entries) const
{
    const QJsonObject state {{formatKey, stateFormat}, {m_key, entries}};
    const SafeFile::WriteOutcome outcome = SafeFile::write(m_path, QJsonDocument(state).toJson());
    if (!outcome.movedAside.isEmpty()) {
        qCWarning(lcNotify).noquote()
            << QStringLiteral("%1的位置上不是普通文件，已挪到 %2").arg(m_what, outcome.movedAside);
    }
    // The two outcomes are checked separately, so one save can log both a moved-aside file and a
    // failed write.
    if (!outcome.written) {
        qCWarning(lcNotify).noquote() << QStringLiteral("%1写不进去：%2").arg(m_what, m_path);
    }
}

} // namespace tokala

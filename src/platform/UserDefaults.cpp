/*
 * Keeps the user's settings as one JSON object in a file, with no copy in memory: each
 * UserDefaults holds only the path, every getter reads and parses the file again, and every setter
 * reads it, changes one key and writes the whole object back through SafeFile. A file that cannot
 * be read, is not a regular file, is too large or does not hold a JSON object reads as empty and
 * is reported once per path. Before the next write such a damaged file is moved aside so that its
 * content survives; when that move fails the change is dropped.
 */
#include "platform/UserDefaults.h"

#include "platform/SafeFile.h"

#include "util/JsonDecode.h"
#include "util/Logging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

namespace tokala {
namespace {

// Tells a damaged file from a missing one: both give no values, but only a damaged one must be
// moved aside before it is written over.
struct StoredSettings final {
    QJsonObject values;
    bool damaged = false;
};

// Each damaged file is reported once per process, not on every read; once it has been moved
// aside, a new damage at the same path is reported again.
class DamageReports final
{
public:
    static void reportOnce(const QString &filePath)
    {
        // The set and its mutex are function-local statics, created on first use and shared by
        // every call in the process.
        const QMutexLocker lock(&mutex());
        if (reported().contains(filePath))
            return;
        reported().insert(filePath);
        qCWarning(lcSettings).noquote()
            << QStringLiteral("设置文件已损坏，暂用默认值：") + filePath;
    }

    static void forget(const QString &filePath)
    {
        const QMutexLocker lock(&mutex());
        reported().remove(filePath);
    }

private:
    static QMutex &mutex()
    {
        static QMutex instance;
        return instance;
    }
    static QSet<QString> &reported()
    {
        static QSet<QString> paths;
        return paths;
    }
};

// Far more than a few settings ever take; the file is read again on every access.
constexpr qint64 settingsSizeLimit = 1024 * 1024;

StoredSettings readSettings(const QString &filePath)
{
    const Expected<QByteArray, SafeFile::ReadProblem> content
        = SafeFile::read(filePath, settingsSizeLimit);
    if (!content) {
        // A missing file is not damage: the first setter simply creates it.
        if (content.error() == SafeFile::ReadProblem::missing)
            return {};
        // Every other read problem (not a regular file, too large, unreadable) counts as damage.
        DamageReports::reportOnce(filePath);
        return {QJsonObject(), true};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*content, &error);
    // A file holding valid JSON that is an array or a single value is damaged too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        DamageReports::reportOnce(filePath);
        return {QJsonObject(), true};
    }
    return {document.object(), false};
}

// Moves a damaged settings file out of the way so that writing never destroys what it held.
// Returns false when it could not be moved; the file must then not be overwritten.
bool keepDamagedFileAside(const QString &filePath)
{
    const std::optional<QString> aside = SafeFile::moveAside(filePath);
    if (!aside) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("损坏的设置文件无法另存，本次设置未写入：") + filePath;
        return false;
    }
    qCWarning(lcSettings).noquote() << QStringLiteral("损坏的设置文件已另存为 ") + *aside;
    // Once the file is aside, a later damage at the same path is a new one and is reported again.
    DamageReports::forget(filePath);
    return true;
}

void writeSettings(const QString &filePath, const QJsonObject &values)
{
    const SafeFile::WriteOutcome outcome
        = SafeFile::write(filePath, QJsonDocument(values).toJson(QJsonDocument::Indented));
    if (!outcome.movedAside.isEmpty()) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("设置文件的位置上不是普通文件，已另存为 ") + outcome.movedAside;
    }
    if (!outcome.written)
        qCWarning(lcSettings).noquote() << QStringLiteral("无法写入设置文件 ") + filePath;
}

template <typename Change>
void updateSettings(const QString &filePath, Change change)
{
    StoredSettings stored = readSettings(filePath);
    // After a successful move aside the values are empty, so the new file holds only this change:
    // setBool("x", true) on a damaged file writes {"x": true}.
    if (stored.damaged && !keepDamagedFileAside(filePath))
        return;
    change(stored.values);
    writeSettings(filePath, stored.values);
}

QJsonValue storedValue(const QString &filePath, const QString &key)
{
    // An absent key gives an undefined value; each typed getter turns that, or a value of another
    // JSON type, into nullopt.
    return readSettings(filePath).values.value(key);
}

} // namespace

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{ }

UserDefaults UserDefaults::standard()
{
    const QString configHome
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return UserDefaults(configHome + QStringLiteral("/tokala/settings.json"));
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QJsonValue value = storedValue(m_filePath, key);
    // A string "true" is not a bool and gives nullopt.
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    return json::asInteger(storedValue(m_filePath, key));
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QJsonValue value = storedValue(m_filePath, key);
    // Every JSON number passes this check, so a value stored with setInteger also reads back as a
    // double.
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QJsonValue value = storedValue(m_filePath, key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool UserDefaults::contains(const QString &key) const
{
    const QJsonValue value = storedValue(m_filePath, key);
    // A key stored with an explicit null counts as absent.
    return !value.isUndefined() && !value.isNull();
}

void UserDefaults::setBool(const QString &key, bool value)
{
    // The setters change one key of what is on disk at that moment, so keys written in between
    // through another UserDefaults on the same path are kept.
    updateSettings(m_filePath, [&](QJsonObject &values) { values.insert(key, value); });
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    updateSettings(m_filePath, [&](QJsonObject &values) { values.insert(key, value); });
}

void UserDefaults::setDouble(const QString &key, double value)
{
    updateSettings(m_filePath, [&](QJsonObject &values) { values.insert(key, value); });
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    updateSettings(m_filePath, [&](QJsonObject &values) { values.insert(key, value); });
}

void UserDefaults::remove(const QString &key)
{
    // The file is rewritten even when the key was not there; with no file, this creates one
    // holding an empty object.
    updateSettings(m_filePath, [&](QJsonObject &values) { values.remove(key); });
}

} // namespace tokala

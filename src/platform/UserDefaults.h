#pragma once

#include <QString>

#include <optional>

namespace tokala {

// The per-user settings store ("user defaults"): a small JSON file under $XDG_CONFIG_HOME that
// keeps each value's type, so that a value stored with another type reads as missing.
//
// Nothing is cached: every read opens the file again, so a change made by another process, or
// by hand, counts on the next read. A file that cannot be read as a JSON object reads as empty
// (the defaults apply) and is logged once; before anything new is written it is renamed aside,
// never overwritten.
class UserDefaults final
{
public:
    explicit UserDefaults(QString filePath);

    // The store of the current user: $XDG_CONFIG_HOME/tokala/settings.json.
    [[nodiscard]] static UserDefaults standard();

    [[nodiscard]] const QString &filePath() const { return m_filePath; }

    [[nodiscard]] std::optional<bool> boolValue(const QString &key) const;
    // A whole JSON number in the signed 64-bit range.
    [[nodiscard]] std::optional<qint64> integerValue(const QString &key) const;
    // Any JSON number.
    [[nodiscard]] std::optional<double> doubleValue(const QString &key) const;
    [[nodiscard]] std::optional<QString> stringValue(const QString &key) const;
    // True when the key holds a value of any type.
    [[nodiscard]] bool contains(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    QString m_filePath;
};

} // namespace tokala

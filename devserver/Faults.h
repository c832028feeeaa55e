#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tokala::devserver {

// A fault to play on a path, for demos and tests. Text form, one or more parts joined by ",":
//   http:N     answer HTTP status N (400–599) instead of handling the request
//   code:N     answer HTTP 200 with an envelope whose code is N (not 0)
//   notjson    answer HTTP 200 with an HTML page instead of JSON
//   delay:MS   wait MS milliseconds (at most 120000) first, then go on
// "delay:3000,http:503" waits, then fails.
struct Fault final {
    qint64 delayMs = 0;
    std::optional<int> httpStatus;
    std::optional<int> envelopeCode;
    bool notJson = false;

    [[nodiscard]] static std::optional<Fault> parse(const QString &text);
    [[nodiscard]] QString text() const;
};

// The faults in force, by path below the service base ("reminder-crud", "desktop/session/poll",
// "desktop/latest"); the path "*" matches every path that has no fault of its own.
class Faults final
{
public:
    Faults() = default;
    Q_DISABLE_COPY_MOVE(Faults)

    // "PATH=SPEC" as given on the command line; false when it does not parse.
    [[nodiscard]] bool addFromArgument(const QString &argument);
    void set(const QString &path, const Fault &fault);
    void clear(const QString &path);
    void clearAll();
    [[nodiscard]] std::optional<Fault> forPath(const QString &path) const;
    [[nodiscard]] QJsonObject toJson() const;

    [[nodiscard]] static bool validPath(const QString &path);

private:
    QHash<QString, Fault> m_faults;
};

} // namespace tokala::devserver

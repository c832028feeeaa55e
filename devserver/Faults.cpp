/*
 * Parses fault specs such as "delay:3000,http:503" into Fault values, prints them back, and keeps
 * them in a hash keyed by API path. In forPath a path's own entry wins over the "*" entry, and
 * toJson lists every entry in its text form. Command-line arguments go through addFromArgument,
 * which checks both the path and the spec before storing anything; set replaces any earlier fault
 * for the same path.
 */
#include "Faults.h"

#include <QRegularExpression>
#include <QStringList>

namespace tokala::devserver {

namespace {

constexpr qint64 maxDelayMs = 120'000;

// Returns nothing when the text is not a whole number or lies outside [min, max], so an empty
// argument such as "http:" fails.
std::optional<int> number(const QString &text, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// Each part is split at its first colon, and both halves are trimmed. A repeated name overwrites
// the earlier value: "http:500,http:503" keeps 503.
bool applyPart(Fault &fault, const QString &part)
{
    const QString name = part.section(QLatin1Char(':'), 0, 0).trimmed();
    const QString argument = part.section(QLatin1Char(':'), 1).trimmed();
    if (name == QLatin1String("notjson") && argument.isEmpty()) {
        fault.notJson = true;
        return true;
    }
    if (name == QLatin1String("http")) {
        fault.httpStatus = number(argument, 400, 599);
        return fault.httpStatus.has_value();
    }
    if (name == QLatin1String("code")) {
        fault.envelopeCode = number(argument, -999'999, 999'999);
        // A zero code parses as a number but still fails the part, and with it the whole spec.
        return fault.envelopeCode.has_value() && *fault.envelopeCode != 0;
    }
    if (name == QLatin1String("delay")) {
        const std::optional<int> ms = number(argument, 0, int(maxDelayMs));
        fault.delayMs = ms.value_or(0);
        return ms.has_value();
    }
    return false;
}

} // namespace

std::optional<Fault> Fault::parse(const QString &text)
{
    // Empty pieces from ",," or a trailing comma are skipped, so a spec made only of commas yields
    // nothing.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    Fault fault;
    for (const QString &part : parts) {
        if (!applyPart(fault, part))
            return std::nullopt;
    }
    return fault;
}

QString Fault::text() const
{
    QStringList parts;
    if (delayMs > 0)
        parts.append(QStringLiteral("delay:%1").arg(delayMs));
    if (httpStatus)
        parts.append(QStringLiteral("http:%1").arg(*httpStatus));
    if (envelopeCode)
        parts.append(QStringLiteral("code:%1").arg(*envelopeCode));
    if (notJson)
        parts.append(QStringLiteral("notjson"));
    return parts.join(QLatin1Char(','));
}

bool Faults::validPath(const QString &path)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\*|[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*)$"));
    return path.size() <= 200 && shape.match(path).hasMatch();
}

bool Faults::addFromArgument(const QString &argument)
{
    // The check equals <= 0 covers both a missing '=' and an empty path before it, as in
    // "=http:500".
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    const QString path = argument.left(equals).trimmed();
    const std::optional<Fault> fault = Fault::parse(argument.mid(equals + 1));
    if (!validPath(path) || !fault)
        return false;
    set(path, *fault);
    return true;
}

void Faults::set(const QString &path, const Fault &fault)
{
    m_faults.insert(path, fault);
}

void Faults::clear(const QString &path)
{
    m_faults.remove(path);
}

void Faults::clearAll()
{
    m_faults.clear();
}

std::optional<Fault> Faults::forPath(const QString &path) const
{
    if (const auto it = m_faults.constFind(path); it != m_faults.cend())
        return *it;
    if (const auto it = m_faults.constFind(QStringLiteral("*")); it != m_faults.cend())
        return *it;
    return std::nullopt;
}

QJsonObject Faults::toJson() const
{
    QJsonObject all;
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it)
        all.insert(it.key(), it->text());
    return all;
}

} // namespace tokala::devserver

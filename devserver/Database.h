#pragma once

#include "Outcome.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <span>

namespace tokala::devserver {

// The server's SQLite file: one connection, used on the main thread only. Every statement takes
// its values as bound parameters; no text from a request is ever spliced into SQL.
class Database final
{
public:
    Database() = default;
    ~Database();
    Q_DISABLE_COPY_MOVE(Database)

    // Opens (creating when needed) the file and brings its tables up to date. The error text is
    // for the operator's console.
    [[nodiscard]] std::optional<QString> open(const QString &path);

    // Runs one statement with its values bound in order. A failed statement is logged and leaves
    // the returned query inactive (`isActive()` false).
    QSqlQuery run(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid variant.
    [[nodiscard]] QVariant scalar(const QString &sql, const QVariantList &values = {});

    bool begin();
    bool commit();
    void rollback();

    // Small key/value settings of the server itself.
    [[nodiscard]] std::optional<QString> meta(const QString &key);
    void setMeta(const QString &key, const QString &value);

private:
    [[nodiscard]] bool migrate();
    [[nodiscard]] bool runAll(std::span<const char *const> statements);
    [[nodiscard]] QSqlDatabase connection() const;

    QString m_connectionName;
};

// Commits on `commit()`, rolls back when left without it.
class Transaction final
{
public:
    explicit Transaction(Database &database)
        : m_database(database)
        , m_open(database.begin())
    { }
    ~Transaction()
    {
        if (m_open)
            m_database.rollback();
    }
    Q_DISABLE_COPY_MOVE(Transaction)

    [[nodiscard]] bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        return m_database.commit();
    }

private:
    Database &m_database;
    bool m_open = false;
};

} // namespace tokala::devserver

#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tokala::devserver {

class Accounts;
class Clock;
class Database;
class Deliveries;
class Reminders;
class SceneStore;
struct ReminderDraft;
struct UserRecord;

// The demo account "demo" with something on every screen of the client: reminders of every kind
// (overdue, today, within three days, far out, completed), an installed scene, a delivery log
// with failures, a check-in streak, a level, and a profile where WeChat and e-mail work but SMS
// and phone calls do not (not a member, no phone number). Dates are relative to today. Nothing
// happens when the account exists already.
class DemoSeed final
{
public:
    static constexpr auto account = "demo";

    DemoSeed(Database &database, Accounts &accounts, Reminders &reminders, Deliveries &deliveries,
        SceneStore &scenes, const Clock &clock);
    Q_DISABLE_COPY_MOVE(DemoSeed)

    // The error text is for the operator.
    [[nodiscard]] std::optional<QString> run();

private:
    [[nodiscard]] std::optional<QString> addReminders(const UserRecord &user);
    void addDeliveries(const UserRecord &user);
    [[nodiscard]] ReminderDraft draft(const QString &title, const QString &type,
        const QJsonObject &config, const QString &time = QStringLiteral("09:00"),
        qint64 advanceDays = 0, const QStringList &channels = {QStringLiteral("wechat")}) const;

    Database &m_database;
    Accounts &m_accounts;
    Reminders &m_reminders;
    Deliveries &m_deliveries;
    SceneStore &m_scenes;
    const Clock &m_clock;
    QDate m_today;
};

} // namespace tokala::devserver

#pragma once

#include "HttpFrontend.h"
#include "Outcome.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace tokala::devserver {

class Accounts;
class Admin;
class Api;
class Checkins;
class Clock;
class Database;
class Deliveries;
class Faults;
class LoginSessions;
class PhonePage;
class Reminders;
class SceneStore;
class Tokens;
class UpdateFeed;

struct ServerOptions final {
    QString dataFile; // the SQLite file
    bool seedDemo = false; // create the demo account and its data when absent
    std::optional<qint64> autoApproveSeconds;
    qint64 sessionSeconds = 300; // lifetime of a login QR code
    QString manifestFile;
    QString packagesDir;
    std::optional<TlsFiles> tls;
    QStringList faults; // "PATH=SPEC"
    int deliveryIntervalMs = 30'000; // 0: only when asked (`runDeliveries`)
    FrontendSettings limits;
};

// The whole stand-in service: storage, the service endpoints, the phone page, the operator
// endpoints, deliveries and the HTTP side, all on the thread that created it.
class Server final : public QObject
{
public:
    // `clock` must outlive the server.
    Server(ServerOptions options, const Clock &clock, QObject *parent = nullptr);
    ~Server() override;
    Q_DISABLE_COPY_MOVE(Server)

    // Opens the data, seeds the demo when asked and listens on 127.0.0.1:`port` (0: any free
    // port). The error text is for the operator.
    [[nodiscard]] std::optional<QString> start(quint16 port);

    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:PORT" (https with TLS).
    [[nodiscard]] QString origin() const;
    // origin + "/mp/api"
    [[nodiscard]] QString baseUrl() const;

    // Records the deliveries that fell due since the last look; how many.
    int runDeliveries();

    [[nodiscard]] Accounts &accounts() { return *m_accounts; }
    [[nodiscard]] LoginSessions &sessions() { return *m_sessions; }
    [[nodiscard]] Tokens &tokens() { return *m_tokens; }
    [[nodiscard]] Faults &faults() { return *m_faults; }
    [[nodiscard]] Reminders &reminders() { return *m_reminders; }

private:
    ServerOptions m_options;
    const Clock &m_clock;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<Tokens> m_tokens;
    std::unique_ptr<LoginSessions> m_sessions;
    std::unique_ptr<Checkins> m_checkins;
    std::unique_ptr<Reminders> m_reminders;
    std::unique_ptr<Deliveries> m_deliveries;
    std::unique_ptr<SceneStore> m_scenes;
    std::unique_ptr<UpdateFeed> m_updates;
    std::unique_ptr<Faults> m_faults;
    std::unique_ptr<Api> m_api;
    std::unique_ptr<PhonePage> m_phone;
    std::unique_ptr<Admin> m_admin;
    std::unique_ptr<HttpFrontend> m_frontend;
    QTimer m_deliveryTimer;
    quint16 m_port = 0;
};

} // namespace tokala::devserver

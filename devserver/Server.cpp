/*
 * Builds every part of the service in start, passing each the references it needs, then listens
 * and schedules deliveries on a QTimer. Parts are created in dependency order. Because of the
 * header's declaration order they are destroyed in reverse, so each part goes before the parts it
 * refers to. Nothing exists until start runs, and a failed start returns its message and leaves
 * the parts built so far in place.
 */
#include "Server.h"

#include "Accounts.h"
#include "Admin.h"
#include "Api.h"
#include "Checkins.h"
#include "Clock.h"
#include "Database.h"
#include "Deliveries.h"
#include "DemoSeed.h"
#include "Faults.h"
#include "LoginSessions.h"
#include "PhonePage.h"
#include "Reminders.h"
#include "SceneStore.h"
#include "Tokens.h"
#include "UpdateFeed.h"

namespace tokala::devserver {

Server::Server(ServerOptions options, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(clock)
{ }

// Defined here, where the part types are complete, because the unique_ptr members need complete
// types to be destroyed.
Server::~Server() = default;

std::optional<QString> Server::start(quint16 port)
{
    // Faults are parsed first, so a malformed --fault argument fails before the data file is
    // opened or anything listens.
    m_faults = std::make_unique<Faults>();
    for (const QString &argument : m_options.faults) {
        if (!m_faults->addFromArgument(argument))
            return QStringLiteral(
                "the fault '%1' is not PATH=SPEC (http:N, code:N, notjson, delay:MS)")
                .arg(argument);
    }
    m_database = std::make_unique<Database>();
    if (std::optional<QString> error = m_database->open(m_options.dataFile))
        return error;
    m_accounts = std::make_unique<Accounts>(*m_database, m_clock);
    m_tokens = std::make_unique<Tokens>(*m_database, m_clock);
    m_sessions = std::make_unique<LoginSessions>(m_clock, *m_tokens, *m_accounts,
        LoginSessionSettings {m_options.sessionSeconds, m_options.autoApproveSeconds});
    m_checkins = std::make_unique<Checkins>(*m_database, *m_accounts, m_clock);
    m_reminders = std::make_unique<Reminders>(*m_database, *m_accounts, m_clock);
    m_deliveries = std::make_unique<Deliveries>(*m_database, *m_accounts, *m_reminders, m_clock);
    m_scenes = std::make_unique<SceneStore>(*m_reminders, m_clock);
    m_updates = std::make_unique<UpdateFeed>(m_options.manifestFile, m_options.packagesDir);
    m_api = std::make_unique<Api>(ApiParts {*m_accounts, *m_tokens, *m_sessions, *m_checkins,
        *m_reminders, *m_deliveries, *m_scenes, *m_updates});
    m_phone = std::make_unique<PhonePage>(*m_sessions, *m_tokens, *m_accounts);
    m_admin
        = std::make_unique<Admin>(*m_faults, *m_tokens, *m_sessions, *m_accounts, *m_deliveries);
    if (m_options.seedDemo) {
        DemoSeed seed {*m_database, *m_accounts, *m_reminders, *m_deliveries, *m_scenes, m_clock};
        if (std::optional<QString> error = seed.run())
            return error;
    }
    m_frontend
        = std::make_unique<HttpFrontend>(*m_api, *m_phone, *m_admin, *m_faults, m_options.limits);
    // The port is known only after listening, because 0 asks for any free port; that is why the
    // API's origin is set just after.
    const Outcome<quint16> listening = m_frontend->listen(port, m_options.tls);
    if (!listening)
        return listening.failure().msg;
    m_port = *listening;
    m_api->setOrigin(origin());
    m_deliveries->run(); // marks the start, or catches up after a pause
    if (m_options.deliveryIntervalMs > 0) {
        // The lambda's context is this server, so the connection ends with it, and the timer
        // member is destroyed before the parts it drives.
        connect(&m_deliveryTimer, &QTimer::timeout, this, [this] { runDeliveries(); });
        m_deliveryTimer.start(m_options.deliveryIntervalMs);
    }
    return std::nullopt;
}

QString Server::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_options.tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

QString Server::baseUrl() const
{
    return origin() + QLatin1String(Api::basePath);
}

int Server::runDeliveries()
{
    // Returns 0 when start has not yet built the deliveries.
    return m_deliveries ? m_deliveries->run() : 0;
}

} // namespace tokala::devserver

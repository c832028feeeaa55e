#pragma once

#include "Reply.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace tokala::devserver {

class Accounts;
class Checkins;
class Deliveries;
class LoginSessions;
class Reminders;
class SceneStore;
class Tokens;
class UpdateFeed;

// The parts of the server the service endpoints use.
struct ApiParts final {
    Accounts &accounts;
    Tokens &tokens;
    LoginSessions &sessions;
    Checkins &checkins;
    Reminders &reminders;
    Deliveries &deliveries;
    SceneStore &scenes;
    UpdateFeed &updates;
};

// The service endpoints below the base path /mp/api: which exist, which need a bearer token,
// and what each answers. Requests arrive here already within the size limit and past any fault.
class Api final
{
public:
    static constexpr auto basePath = "/mp/api";

    explicit Api(ApiParts parts);
    Q_DISABLE_COPY_MOVE(Api)

    // Where clients reach this server ("http://127.0.0.1:PORT"), for the URLs it hands out.
    void setOrigin(const QString &origin) { m_origin = origin; }
    [[nodiscard]] QString origin() const { return m_origin; }
    [[nodiscard]] QString phoneUrl(const QString &ticket) const;

    // Whether `path` (below the base) is an endpoint, and whether it takes GET.
    [[nodiscard]] bool exists(const QString &path) const;
    [[nodiscard]] bool allowsGet(const QString &path) const;

    // Answers one request. `authorization` is the raw Authorization header (empty when absent).
    [[nodiscard]] Reply handle(
        const QString &path, const QByteArray &body, const QByteArray &authorization);

private:
    struct Call final {
        QString userId; // empty for endpoints without a token
        QJsonObject body;
    };
    using Handler = std::function<Reply(const Call &)>;
    enum class Access { open, token };
    struct Endpoint final {
        Access access = Access::token;
        bool allowsGet = false;
        Handler handler;
    };

    void addEndpoints();
    [[nodiscard]] Reply package(const QString &name) const;

    [[nodiscard]] Reply openSession(const Call &call);
    [[nodiscard]] Reply pollSession(const Call &call);
    [[nodiscard]] Reply miniProgramCode(const Call &call);
    [[nodiscard]] Reply desktop(const Call &call);
    [[nodiscard]] Reply userLogin(const Call &call);
    [[nodiscard]] Reply membership(const Call &call);
    [[nodiscard]] Reply checkin(const Call &call);
    [[nodiscard]] Reply reminderCrud(const Call &call);
    [[nodiscard]] Reply apps(const Call &call);
    [[nodiscard]] Reply latest(const Call &call);

    ApiParts m_parts;
    QString m_origin;
    QHash<QString, Endpoint> m_endpoints;
};

} // namespace tokala::devserver

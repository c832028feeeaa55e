#pragma once

#include "Reply.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tokala::devserver {

class Accounts;
class Deliveries;
class Faults;
class LoginSessions;
class Tokens;

// Operator endpoints under /admin/, for scripts and tests (JSON in, envelope out):
//   GET  /admin/faults            the faults in force
//   POST /admin/fault             {"path": "reminder-crud", "spec": "http:503"}; without "spec"
//                                 (or with "clear") the path's fault ends; {"clear_all": true}
//   POST /admin/revoke            {"token": "…"} or {"device_id": "…"}
//   POST /admin/approve           {"ticket": "…", "account": "demo"}
//   POST /admin/reject            {"ticket": "…"}
//   POST /admin/deliver           {} — look for due reminders now
//   POST /admin/user              {"account": "demo", "is_member": true, "phone": "…", …}
//   GET  /admin/devices           the signed-in desktops (no secrets)
class Admin final
{
public:
    Admin(Faults &faults, Tokens &tokens, LoginSessions &sessions, Accounts &accounts,
        Deliveries &deliveries);
    Q_DISABLE_COPY_MOVE(Admin)

    [[nodiscard]] Reply handle(const QString &action, bool isGet, const QByteArray &body);

private:
    [[nodiscard]] Reply fault(const QJsonObject &body);
    [[nodiscard]] Reply revoke(const QJsonObject &body);
    [[nodiscard]] Reply answerLogin(const QString &action, const QJsonObject &body);
    [[nodiscard]] Reply user(const QJsonObject &body);
    [[nodiscard]] Reply devices();

    Faults &m_faults;
    Tokens &m_tokens;
    LoginSessions &m_sessions;
    Accounts &m_accounts;
    Deliveries &m_deliveries;
};

} // namespace tokala::devserver

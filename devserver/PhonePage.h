#pragma once

#include "Reply.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

namespace tokala::devserver {

class Accounts;
class LoginSessions;
class Tokens;

// The "phone": a small confirmation page that stands in for WeChat on the user's phone. It lists
// the desktop logins waiting for an answer, with 同意 and 拒绝, and the signed-in desktops, with
// 移除 (which revokes that desktop's token). The login QR code encodes this page's address.
class PhonePage final
{
public:
    PhonePage(LoginSessions &sessions, Tokens &tokens, Accounts &accounts);
    Q_DISABLE_COPY_MOVE(PhonePage)

    // GET /phone[?ticket=…&done=…]
    [[nodiscard]] Reply show(const QUrlQuery &query);
    // POST /phone/<action> with a form body; answers with a redirect back to the page.
    [[nodiscard]] Reply act(const QString &action, const QByteArray &form);

private:
    [[nodiscard]] QString waitingSection(const QString &highlight);
    [[nodiscard]] QString devicesSection();

    LoginSessions &m_sessions;
    Tokens &m_tokens;
    Accounts &m_accounts;
};

} // namespace tokala::devserver

#include "PhonePage.h"

#include "Accounts.h"
#include "LoginSessions.h"
#include "Tokens.h"

#include <QHash>

namespace tokala::devserver {

namespace {

// toHtmlEscaped covers &, <, > and the double quote; the single quote is added so a value also
// stays plain text inside a single-quoted attribute.
QString escape(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return escaped;
}

// The messages a redirect may ask the page to show; the URL carries only the key.
QString doneMessage(const QString &key)
{
    // Built once, on first use. An unknown or missing key gives an empty string, which show()
    // treats as no message.
    static const QHash<QString, QString> messages {
        {QStringLiteral("approved"), QStringLiteral("已同意，电脑上马上就会登录")},
        {QStringLiteral("rejected"), QStringLiteral("已拒绝这次登录")},
        {QStringLiteral("removed"), QStringLiteral("已移除这台电脑，它需要重新扫码登录")},
        {QStringLiteral("gone"), QStringLiteral("这个登录请求已经失效了")},
        {QStringLiteral("badaccount"), QStringLiteral("账号名只能用字母、数字和 _.-")},
        {QStringLiteral("unknown"), QStringLiteral("没找到这台电脑，可能已经移除过了")},
    };
    return messages.value(key);
}

QUrlQuery parseForm(const QByteArray &form)
{
    // Form bodies encode spaces as '+', which QUrlQuery does not decode, so they become spaces
    // first. A literal plus arrives as %2B and is not touched by this step.
    QByteArray plus = form;
    plus.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(plus));
}

QString formValue(const QUrlQuery &form, const QString &key)
{
    // Values are fully percent-decoded and cut to 200 characters; a missing key gives an empty
    // string.
    return form.queryItemValue(key, QUrl::FullyDecoded).left(200);
}

const char *const pageStyle
    = "body{font-family:sans-serif;margin:0 auto;max-width:480px;padding:16px;color:#222}"
      "h1{font-size:20px;color:#6c63ff}h2{font-size:16px;margin-top:28px}"
      ".card{border:1px solid #ddd;border-radius:12px;padding:12px;margin:10px 0}"
      ".mine{border-color:#6c63ff;box-shadow:0 0 0 2px #d9d6ff}"
      ".meta{color:#777;font-size:13px}.done{background:#eef;padding:8px;border-radius:8px}"
      "button{font-size:15px;padding:6px 14px;margin:6px 6px 0 0;border-radius:8px;border:0}"
      ".yes{background:#6c63ff;color:#fff}.no{background:#eee}"
      "input{font-size:14px;padding:4px;width:8em}";

} // namespace

PhonePage::PhonePage(LoginSessions &sessions, Tokens &tokens, Accounts &accounts)
    : m_sessions(sessions)
    , m_tokens(tokens)
    , m_accounts(accounts)
{ }

QString PhonePage::waitingSection(const QString &highlight)
{
    // The datalist offers the known account names as suggestions for every account field on the
    // page; each field still accepts any text.
    QString html = QStringLiteral("<h2>等待确认的登录</h2><datalist id=accounts>");
    for (const QString &account : m_accounts.accountNames())
        html += QStringLiteral("<option value=\"%1\">").arg(escape(account));
    html += QStringLiteral("</datalist>");
    const QList<WaitingSession> waiting = m_sessions.waiting();
    if (waiting.isEmpty())
        html += QStringLiteral("<p class=meta>现在没有电脑在等你确认。</p>");
    for (const WaitingSession &session : waiting) {
        const QString ticket = escape(session.ticket);
        // The highlight is compared with the raw ticket, before escaping, so it matches the
        // decoded ticket taken from the page's query.
        html += QStringLiteral("<div class=\"card%1\">")
                    .arg(session.ticket == highlight ? QStringLiteral(" mine") : QString());
        html += QStringLiteral("<b>%1</b> 想登录嘟卡提醒<div class=meta>%2 · 还剩 %3 秒</div>")
                    .arg(escape(session.device), escape(session.platform),
                        QString::number(session.secondsLeft));
        // Both forms carry the ticket in a hidden field. The account field starts at "demo", the
        // same default act() applies when the field is left empty.
        html += QStringLiteral("<form method=post action=\"/phone/approve\"><input type=hidden "
                               "name=ticket value=\"%1\">"
                               "账号 <input name=account value=\"demo\" list=accounts> <button "
                               "class=yes>同意</button></form>"
                               "<form method=post action=\"/phone/reject\"><input type=hidden "
                               "name=ticket value=\"%1\">"
                               "<button class=no>拒绝</button></form></div>")
                    .arg(ticket);
    }
    return html;
}

QString PhonePage::devicesSection()
{
    QString html = QStringLiteral("<h2>已登录的电脑</h2>");
    const QList<DeviceLogin> devices = m_tokens.active();
    if (devices.isEmpty())
        html += QStringLiteral("<p class=meta>还没有电脑登录。</p>");
    for (const DeviceLogin &device : devices) {
        // Both times are inserted as the strings Tokens supplies, escaped like the other fields.
        html
            += QStringLiteral("<div class=card><b>%1</b> · %2<div class=meta>账号 %3 · 登录于 %4 · "
                              "最近使用 %5</div>")
                   .arg(escape(device.device), escape(device.platform), escape(device.account),
                       escape(device.createdAt), escape(device.lastUsedAt));
        html += QStringLiteral(
            "<form method=post action=\"/phone/revoke\"><input type=hidden "
            "name=device value=\"%1\"><button class=no>移除</button></form></div>")
                    .arg(escape(device.deviceId));
    }
    return html;
}

Reply PhonePage::show(const QUrlQuery &query)
{
    const QString done = doneMessage(query.queryItemValue(QStringLiteral("done")));
    QString html = QStringLiteral("<!doctype html><html lang=zh-CN><head><meta charset=utf-8>"
                                  "<meta name=viewport content=\"width=device-width\">"
                                  "<title>嘟卡提醒 · 手机确认</title><style>%1</style></head><body>"
                                  "<h1>嘟卡提醒 · 手机确认</h1>")
                       .arg(QString::fromLatin1(pageStyle));
    if (!done.isEmpty())
        html += QStringLiteral("<p class=done>%1</p>").arg(escape(done));
    // The ticket is fully decoded so that it compares equal to the stored ticket.
    html += waitingSection(query.queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded));
    html += devicesSection();
    html += QStringLiteral(
        "<p class=meta>这是开发用的替身服务，代替微信里的确认页。</p></body></html>");
    return Reply::html(html.toUtf8());
}

Reply PhonePage::act(const QString &action, const QByteArray &form)
{
    // The body is parsed before the action is checked; an unknown action then gets 404 and the
    // parsed fields go unused.
    const QUrlQuery fields = parseForm(form);
    QString done;
    // approve() and reject() report trouble with a present Failure, so every failure shows as
    // "gone", whatever its code, including an account that could not be ensured.
    if (action == QLatin1String("approve")) {
        QString account = formValue(fields, QStringLiteral("account")).trimmed();
        // An empty account field falls back to "demo", which is also the field's initial value.
        if (account.isEmpty())
            account = QStringLiteral("demo");
        // The name is checked here so that an invalid one gets its own message rather than the
        // generic "gone".
        if (!Accounts::validAccountName(account))
            done = QStringLiteral("badaccount");
        else
            done = m_sessions.approve(formValue(fields, QStringLiteral("ticket")), account)
                ? QStringLiteral("gone")
                : QStringLiteral("approved");
    } else if (action == QLatin1String("reject")) {
        done = m_sessions.reject(formValue(fields, QStringLiteral("ticket")))
            ? QStringLiteral("gone")
            : QStringLiteral("rejected");
    } else if (action == QLatin1String("revoke")) {
        // A true result from revokeDevice shows "removed", a false one "unknown".
        done = m_tokens.revokeDevice(formValue(fields, QStringLiteral("device")))
            ? QStringLiteral("removed")
            : QStringLiteral("unknown");
    } else {
        return Reply::httpError(404, QStringLiteral("页面不存在"));
    }
    // The 303 redirect makes the browser load the page with GET, so reloading it does not post the
    // form again. done holds only the fixed ASCII keys above, so toLatin1 loses nothing.
    return Reply::seeOther(QByteArrayLiteral("/phone?done=") + done.toLatin1());
}

} // namespace tokala::devserver

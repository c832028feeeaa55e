// Every service operation sends its exact path and body, with or without the token, and reads
// its answer.
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"

#include "platform/SystemInfo.h"
#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/AppConfig.h"
#include "service/OperationRecords.h"
#include "service/ReminderRecords.h"
#include "service/StoreRecords.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace tokala;
using namespace tokala::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every case that sends the token expects the header "Bearer secret-token", built from this value.
const Token token = QStringLiteral("secret-token");

// Runs one operation and says whether it succeeded.
using Call = std::function<bool(const APIClient &)>;

// Templated over the result type so that operations returning different APIResult types all fit
// the one bool-returning Call signature.
template <typename T>
bool succeeded(QCoro::Task<APIResult<T>> task)
{
    // awaitTask runs the coroutine to completion; only whether a value came back matters here, and
    // the answer's content is checked elsewhere.
    return awaitTask(std::move(task)).hasValue();
}

// One row of the table: how to call the operation, what the loopback server must see, and what it
// answers.
struct OperationCase final {
    // Used as the QTest row name.
    const char *name;
    Call call;
    // Relative to the base URL; operations() prefixes it with "/mp/api/".
    QString path;
    QByteArray body; // the JSON the service must receive
    // When false, the request must carry no authorization header at all.
    bool sendsToken;
    QByteArray data; // the answer's data
};

// Built fresh on each call, so operations_data() and operations() see the same order and the same
// indices.
QList<OperationCase> operationCases()
{
    // Shared by the two list operations, reminders and completed, which both expect a paged
    // answer.
    const QByteArray emptyPage = R"({"list":[],"hasMore":false})";
    return {
        {"createDesktopSession",
            [](const APIClient &c) { return succeeded(c.createDesktopSession()); },
            u"desktop/session"_s,
            QJsonDocument(QJsonObject {{u"device"_s, SystemInfo::deviceName()},
                              {u"platform"_s, AppConfig::platformName()}})
                .toJson(),
            false,
            R"({"ticket":"t","poll_secret":"s","expires_in":120,"qrcode":"data:image/png;base64,"})"},
        {"login poll",
            [](const APIClient &c) { return succeeded(c.pollDesktopSession(u"T1"_s, u"S1"_s)); },
            u"desktop/session/poll"_s, R"({"ticket":"T1","poll_secret":"S1"})", false,
            R"({"status":"pending"})"},
        {"mpQrcode", [](const APIClient &c) { return succeeded(c.mpQrcode()); },
            u"desktop/mp_qrcode"_s, "{}", false, R"({"qrcode":"data:image/png;base64,AAAA"})"},
        {"mpScheme",
            [](const APIClient &c) {
                // An empty query is still expected on the wire as "query":"" rather than being
                // dropped.
                return succeeded(c.mpScheme(token, u"pages/index/index"_s, u""_s));
            },
            u"desktop"_s, R"({"action":"mp_scheme","page":"pages/index/index","query":""})", true,
            R"({"url":"weixin://dl/x"})"},
        {"me", [](const APIClient &c) { return succeeded(c.me(token)); }, u"user-login"_s, "{}",
            true, R"({"mp_openid":"o"})"},
        {"sendLogs", [](const APIClient &c) { return succeeded(c.sendLogs(token, 3)); },
            u"user-login"_s, R"({"action":"get_notification_logs","page":3})", true,
            R"({"list":[]})"},
        {"membership", [](const APIClient &c) { return succeeded(c.membership(token)); },
            u"membership"_s, R"({"action":"status"})", true, R"({"is_member":true})"},
        {"checkinInfo", [](const APIClient &c) { return succeeded(c.checkinInfo(token)); },
            u"checkin"_s, R"({"action":"info"})", true, R"({"points":3})"},
        {"daily check-in", [](const APIClient &c) { return succeeded(c.checkin(token)); },
            u"checkin"_s, R"({"action":"checkin"})", true, "null"},
        {"reminders", [](const APIClient &c) { return succeeded(c.reminders(token, 2, 50)); },
            u"reminder-crud"_s, R"({"action":"list","filter":{"page":2,"pageSize":50}})", true,
            emptyPage},
        {"completed", [](const APIClient &c) { return succeeded(c.completed(token, 30)); },
            u"reminder-crud"_s,
            R"({"action":"list","filter":{"status":"completed","page":1,"pageSize":30}})", true,
            emptyPage},
        {"stats", [](const APIClient &c) { return succeeded(c.stats(token)); }, u"reminder-crud"_s,
            R"({"action":"stats"})", true, R"({"total":1})"},
        {"holidays", [](const APIClient &c) { return succeeded(c.holidays(token)); },
            u"reminder-crud"_s, R"({"action":"holidays"})", true, R"({"list":[]})"},
        {"reminder create",
            [](const APIClient &c) {
                // The fields are expected nested under "data", with the non-ASCII title arriving
                // unchanged.
                return succeeded(
                    c.createReminder(token, {{u"title"_s, u"喝水"_s}, {u"type"_s, u"todo"_s}}));
            },
            u"reminder-crud"_s, R"({"action":"create","data":{"title":"喝水","type":"todo"}})",
            true, R"({"title_sanitized":true})"},
        {"reminder update",
            [](const APIClient &c) {
                // An update carries the id beside the action and only the changed fields under
                // "data".
                return succeeded(c.updateReminder(token, u"r1"_s, {{u"title"_s, u"喝茶"_s}}));
            },
            u"reminder-crud"_s, R"({"action":"update","id":"r1","data":{"title":"喝茶"}})", true,
            R"({})"},
        {"setStatus",
            [](const APIClient &c) {
                // setStatus is expected to use the same wire shape as updateReminder, an update
                // whose data holds only the status.
                return succeeded(c.setStatus(token, u"r1"_s, u"completed"_s));
            },
            u"reminder-crud"_s, R"({"action":"update","id":"r1","data":{"status":"completed"}})",
            true, "null"},
        {"remove", [](const APIClient &c) { return succeeded(c.remove(token, u"r2"_s)); },
            u"reminder-crud"_s, R"({"action":"delete","id":"r2"})", true, "null"},
        {"storeList", [](const APIClient &c) { return succeeded(c.storeList(token)); }, u"apps"_s,
            R"({"action":"list","caps":["text","number","date","time","times","select","weekdays"]})",
            true, R"({"cats":[],"apps":[]})"},
        {"storeMine", [](const APIClient &c) { return succeeded(c.storeMine(token)); }, u"apps"_s,
            R"({"action":"mine"})", true,
            R"([{"id":"r","app_id":"a","app_name":"n","icon":"i","title":"t"}])"},
        {"storePreview",
            [](const APIClient &c) {
                // The form arrives as JSON text but must be sent as an embedded object under
                // "input", not as a string.
                return succeeded(c.storePreview(token, u"water"_s, R"({"times":["08:00"]})"));
            },
            u"apps"_s, R"({"action":"preview","app_id":"water","input":{"times":["08:00"]}})", true,
            R"({"title":"喝水"})"},
        {"storePreview, form not JSON",
            [](const APIClient &c) {
                // Form text that does not parse is expected to go out as an empty object, and the
                // call still succeeds.
                return succeeded(c.storePreview(token, u"water"_s, "{broken"));
            },
            u"apps"_s, R"({"action":"preview","app_id":"water","input":{}})", true,
            R"({"title":"喝水"})"},
        {"storeInstall",
            [](const APIClient &c) {
                // The channel list is expected as the "notification" array, in the given order.
                return succeeded(
                    c.storeInstall(token, u"water"_s, R"({"n":2})", {u"wechat"_s, u"email"_s}));
            },
            u"apps"_s,
            R"({"action":"install","app_id":"water","input":{"n":2},"notification":["wechat","email"]})",
            true, "null"},
        {"storeUninstall",
            [](const APIClient &c) { return succeeded(c.storeUninstall(token, u"inst-1"_s)); },
            u"apps"_s, R"({"action":"uninstall","id":"inst-1"})", true, "null"},
    };
}

} // namespace

// One loopback server is started once and shared by every test; each test picks the answer by
// setting m_data before its call.
class TestAPIOperations final : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    // Raw JSON text spliced into every answer's "data" field; it must itself be valid JSON, such
    // as "null".
    QByteArray m_data;

private Q_SLOTS:
    void initTestCase()
    {
        // Without a running server no test can proceed, so the whole run stops here.
        QVERIFY(m_server.start());
        // The handler reads m_data at request time, not when it is installed, so changing m_data
        // between calls changes the next answer.
        m_server.setHandler([this](const RecordedRequest &) {
            // For example, m_data "null" yields {"code":0,"data":null}.
            return CannedResponse {200, R"({"code":0,"data":)" + m_data + '}'};
        });
    }

    // Rows carry only an index; operations() looks the case up again, so the std::function never
    // has to live in a QTest column.
    void operations_data()
    {
        QTest::addColumn<int>("index");
        const QList<OperationCase> cases = operationCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void operations()
    {
        QFETCH(int, index);
        // Copied by index from a rebuilt table; the index matches because the table is built the
        // same way every time.
        const OperationCase operation = operationCases().at(index);
        m_data = operation.data;
        // Clearing first makes the count below cover only this operation's traffic.
        m_server.clearRequests();
        // The base URL is fixed to the local server with no second base.
        const APIClient client([base = m_server.url(u"/mp/api"_s)] {
            return ServiceBases {base, std::nullopt};
        });

        QVERIFY(operation.call(client));

        // Exactly one request per operation: no retries or extra calls.
        QCOMPARE(m_server.requests().size(), 1);
        const RecordedRequest &request = m_server.requests().first();
        // For example, "desktop/session" must arrive as "/mp/api/desktop/session".
        QCOMPARE(request.path, QStringLiteral("/mp/api/") + operation.path);
        // Parsed JSON is compared, so key order and whitespace do not matter.
        QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(operation.body));
        QVERIFY2(!request.body.isEmpty(), "an empty object is still sent as {}");
        // A missing header reads as an empty QByteArray, which is what token-free cases expect.
        QCOMPARE(request.headers.value("authorization"),
            operation.sendsToken ? QByteArray("Bearer secret-token") : QByteArray());
    }

    // Checks that the client pulls the wanted field out of the unwrapped data rather than
    // returning it whole.
    void answersAreUnwrapped()
    {
        const APIClient client([base = m_server.url(u"/mp/api"_s)] {
            return ServiceBases {base, std::nullopt};
        });

        m_data = R"({"url":"weixin://dl/business/?t=abc"})";
        const APIResult<QString> link = awaitTask(client.mpScheme(token, u"p"_s, u"q=1"_s));
        QVERIFY(link);
        QCOMPARE(*link, QStringLiteral("weixin://dl/business/?t=abc"));

        m_data = R"({"qrcode":"data:image/png;base64,QUJD"})";
        const APIResult<QString> code = awaitTask(client.mpQrcode());
        QVERIFY(code);
        QCOMPARE(*code, QStringLiteral("data:image/png;base64,QUJD"));

        m_data = R"({"title_sanitized":"yes"})";
        // "yes" is not a JSON boolean, and the test expects it to read as false instead of failing
        // the call.
        const APIResult<TitleAck> ack = awaitTask(client.createReminder(token, {}));
        QVERIFY(ack);
        QCOMPARE(ack->titleSanitized, false);

        m_data = R"({"title_sanitized":true})";
        const APIResult<TitleAck> cleaned = awaitTask(client.updateReminder(token, u"r"_s, {}));
        QVERIFY(cleaned);
        QCOMPARE(cleaned->titleSanitized, true);
    }

    void missingAnswerFieldIsADecodingError()
    {
        const APIClient client([base = m_server.url(u"/mp/api"_s)] {
            return ServiceBases {base, std::nullopt};
        });
        // The answer lacks the "url" key that mpScheme reads, though the envelope itself is fine.
        m_data = R"({"link":"weixin://x"})";

        const APIResult<QString> link = awaitTask(client.mpScheme(token, u"p"_s, u""_s));

        QVERIFY(!link);
        // Both the error kind and its user-facing text are fixed by this check.
        QCOMPARE(link.error().kind(), APIError::Kind::decoding);
        QCOMPARE(link.error().text(), QStringLiteral("服务返回了预期外的内容"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a core application with an event loop, which the awaited
// network calls rely on.
QTEST_GUILESS_MAIN(TestAPIOperations)
#include "tst_apioperations.moc"

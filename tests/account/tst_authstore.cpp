// The QR-code login against a loopback service and a real keyring, on the test's clock: every
// way an attempt ends, cancellation, and signing out.
#include "AwaitTask.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "MockClock.h"

#include "account/AuthStore.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

using State = AuthStore::LoginState;

// Each test installs the mock clock at this same instant, so countdowns start from a known time.
const QDateTime start(QDate(2026, 5, 7), QTime(8, 0), Qt::UTC);
// The default poll spacing for makeStore. Tests step the mock clock by it to release the next
// poll.
constexpr std::chrono::milliseconds pollInterval = 2s;

// Encodes a 21×21 white image with black pixels on every other diagonal step, in `format`, as a
// base64 data URL labelled with `mediaType`.
QString dataUrl(const char *format, const QByteArray &mediaType)
{
    QImage image(21, 21, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < 21; i += 2)
        image.setPixel(i, i, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QStringLiteral("data:") + QString::fromLatin1(mediaType) + QStringLiteral(";base64,")
        + QString::fromLatin1(bytes.toBase64());
}

// A PNG of the given size, all white or of random pixels (which do not compress).
QString pngDataUrl(QSize size, bool noisy)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (noisy) {
        // A fixed seed, so the noisy picture and its encoded size are the same every run. The
        // 0xffffff mask keeps only the colour bits.
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, random.generate() & 0xffffff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The body of a successful session answer. %1, %2 and %3 take ticket, lifetime in seconds and QR
// data URL in that order. The poll secret is always S1.
QByteArray sessionAnswer(
    qint64 expiresIn, const QString &qrcode, const QString &ticket = QStringLiteral("T1"))
{
    return QStringLiteral(
        R"({"code":0,"data":{"ticket":"%1","poll_secret":"S1","expires_in":%2,"qrcode":"%3"}})")
        .arg(ticket)
        .arg(expiresIn)
        .arg(qrcode)
        .toUtf8();
}

// `tokenJson` is raw JSON: a string token must carry its own quotes, and the default is the JSON
// null literal.
QByteArray pollAnswer(const char *status, const char *tokenJson = "null")
{
    return QByteArray(R"({"code":0,"data":{"status":")") + status + R"(","token":)" + tokenJson
        + "}}";
}

} // namespace

class TestAuthStore final : public QObject
{
    Q_OBJECT

private:
    // Started once for the whole run and shared by every test. Each test's prefix tells its
    // requests apart.
    LoopbackHttpServer m_server;
    // Replaced in init() and destroyed in cleanup(), so each test runs on its own mock clock from
    // `start`.
    std::unique_ptr<MockClock::Guard> m_clock;
    // The body answered to every session request.
    QByteArray m_session;
    // Produces the answer for any request under the prefix other than the session path.
    std::function<CannedResponse()> m_poll;
    int m_sessionsOpened = 0;
    int m_polls = 0;
    // Makes each store's keychain service name unique, so no test sees a token stored by another.
    int m_serviceCounter = 0;

    // Requests of an earlier test may still arrive late; only the current test's prefix counts.
    int m_generation = 0;
    // For example, the third test uses "/test3/mp/api".
    QString prefix() const { return QStringLiteral("/test%1/mp/api").arg(m_generation); }

    [[nodiscard]] MockClock *clock() const { return m_clock->operator->(); }

    // The base URL is fixed with the prefix as it stands when the store is made. The stores' polls
    // then carry the generation that made them.
    std::unique_ptr<AuthStore> makeStore(std::chrono::milliseconds interval = pollInterval)
    {
        AuthStore::Options options;
        options.keychain
            = Keychain(QStringLiteral("com.tokala.authtest%1").arg(++m_serviceCounter), 10s);
        options.bases = [base = m_server.url(prefix())] {
            return ServiceBases {base, std::nullopt};
        };
        options.pollInterval = interval;
        return std::make_unique<AuthStore>(std::move(options));
    }

    // Blocks until the keychain read finishes. nullopt means no auth_token is stored.
    static std::optional<QString> storedToken(const AuthStore &store)
    {
        return awaitTask(store.keychain().get(QStringLiteral("auth_token")));
    }

    // Requests of an older generation get a 503. The session path answers m_session and is
    // counted. Every other path is counted as a poll and answered by m_poll.
    void installServiceHandler()
    {
        m_server.setHandler([this](const RecordedRequest &request) {
            if (!request.path.startsWith(prefix()))
                return CannedResponse {503, {}};
            if (request.path.endsWith(QLatin1StringView("/desktop/session"))) {
                ++m_sessionsOpened;
                return CannedResponse {200, m_session};
            }
            ++m_polls;
            return m_poll();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        installServiceHandler();
    }

    // The generation moves on before this test sends anything, so a late request from the previous
    // test falls outside the new prefix.
    void init()
    {
        m_clock.reset(new MockClock::Guard(MockClock::install(start)));
        ++m_generation;
        m_server.clearRequests();
        m_sessionsOpened = 0;
        m_polls = 0;
        // By default a 120-second code that stays pending on every poll.
        m_session = sessionAnswer(120, dataUrl("PNG", "image/png"));
        m_poll = [] { return CannedResponse {200, pollAnswer("pending")}; };
    }

    // Destroying the guard takes this test's mock clock away.
    void cleanup() { m_clock.reset(); }

    void bootstrapReadsTheStoredToken()
    {
        auto store = makeStore();
        // A new store starts in the checking state before bootstrap() has been called.
        QCOMPARE(store->state(), State::checking);
        store->bootstrap();
        QVERIFY(waitUntil([&] { return store->state() != State::checking; }));
        // Nothing is stored under a fresh service name, so bootstrap ends signed out.
        QCOMPARE(store->state(), State::loggedOut);

        // A later start with a stored token trusts it without asking the service.
        awaitTask(store->keychain().set(QStringLiteral("tk"), QStringLiteral("auth_token")));
        // Only the keychain is given, so the restarted store reads the token just written. The
        // empty request list shows it asked the service nothing.
        AuthStore::Options options;
        options.keychain = store->keychain();
        AuthStore restarted(std::move(options));
        restarted.bootstrap();
        QVERIFY(waitUntil([&] { return restarted.state() != State::checking; }));
        QCOMPARE(restarted.state(), State::loggedIn);
        QVERIFY(m_server.requests().isEmpty());
    }

    void okWithTokenLogsIn()
    {
        auto store = makeStore();
        store->handleUnauthorized(); // a notice from an earlier sign-out
        QVERIFY(store->notice());
        // Two pending answers, then ok on the third poll, which is why three polls are expected
        // below.
        int pollsBeforeOk = 2;
        m_poll = [&] {
            return CannedResponse {200,
                pollsBeforeOk-- > 0 ? pollAnswer("pending") : pollAnswer("ok", R"("fresh-token")")};
        };
        const LogCapture log;
        QSignalSpy scheduled(store.get(), &AuthStore::nextPollScheduled);

        store->beginLogin();
        QCOMPARE(store->state(), State::loggingIn);
        QVERIFY(store->isPolling());
        // A poll every two seconds; each shows how long the code has left.
        for (int answered = 1; answered <= 2; ++answered) {
            QVERIFY(waitUntil([&] { return scheduled.count() == answered; }));
            QCOMPARE(m_polls, answered);
            // 120 seconds at the first poll and 118 at the second. After 1999 ms the count is
            // unchanged; the last millisecond drops it by two.
            const int secondsLeft = 120 - 2 * (answered - 1);
            QCOMPARE(store->secondsLeft(), secondsLeft);
            clock()->elapse(pollInterval - 1ms);
            QCOMPARE(store->secondsLeft(), secondsLeft); // the next poll has not gone out
            clock()->elapse(1ms);
            QCOMPARE(store->secondsLeft(), secondsLeft - 2);
        }
        QVERIFY(waitUntil([&] { return store->state() == State::loggedIn; }));

        QVERIFY(!store->qrImage().isNull());
        QCOMPARE(store->qrError(), std::nullopt);
        QCOMPARE(store->notice(), std::nullopt);
        // The polling flag can still be set for a moment after the state turns loggedIn, hence the
        // wait.
        QVERIFY(waitUntil([&] { return !store->isPolling(); }));
        QCOMPARE(m_polls, 3);
        QCOMPARE(storedToken(*store), std::optional<QString>(QStringLiteral("fresh-token")));
        // The poll carried the session's ticket and secret, and no token.
        const RecordedRequest &poll = m_server.requests().last();
        QCOMPARE(poll.path, prefix() + QStringLiteral("/desktop/session/poll"));
        // A byte-for-byte comparison, so key order and spacing of the poll body both matter.
        QCOMPARE(poll.body, QByteArray(R"({"poll_secret":"S1","ticket":"T1"})"));
        QVERIFY(!poll.headers.contains("authorization"));
        // The capture spans the whole login, including the poll that carried the token.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("fresh-token")), "the token is never logged");
    }

    void attemptEndings_data()
    {
        QTest::addColumn<QByteArray>("poll");
        QTest::addColumn<QString>("error");

        // Each way of answering ok without a usable token ends with the same error.
        QTest::newRow("ok without token") << pollAnswer("ok") << "服务端没有返回登录凭证，请重试";
        QTest::newRow("ok with an empty token")
            << pollAnswer("ok", R"("")") << "服务端没有返回登录凭证，请重试";
        QTest::newRow("ok with empty token field missing") << QByteArray(
            R"({"code":0,"data":{"status":"ok"}})") << "服务端没有返回登录凭证，请重试";
        QTest::newRow("rejected") << pollAnswer("rejected") << "你在手机上拒绝了这次登录";
        QTest::newRow("expired") << pollAnswer("expired") << "二维码已失效，请点刷新";
        QTest::newRow("invalid") << pollAnswer("invalid") << "二维码已失效，请点刷新";
    }

    void attemptEndings()
    {
        QFETCH(QByteArray, poll);
        QFETCH(QString, error);
        m_poll = [poll] { return CannedResponse {200, poll}; };
        auto store = makeStore();

        store->beginLogin();
        QVERIFY(waitUntil([&] { return !store->isPolling(); }));

        QCOMPARE(store->qrError(), std::optional<QString>(error));
        QCOMPARE(store->state(), State::loggingIn); // the attempt is over, the screen stays
        // Each of these endings stops the attempt at the first answer, with no retry.
        QCOMPARE(m_polls, 1);
        QCOMPARE(storedToken(*store), std::nullopt);
    }

    void sessionFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("error");

        // The HTTP status shows up in the message.
        QTest::newRow("HTTP 500") << 500 << QByteArray()
                                  << "服务暂时不可用（HTTP 500），请稍后重试";
        // A 401 inside a 200 envelope counts as an expired sign-in.
        QTest::newRow("envelope 401")
            << 200 << QByteArray(R"({"code":401})") << "登录已失效，请重新扫码";
        QTest::newRow("plain base64")
            << 200
            << sessionAnswer(60, QString::fromLatin1(QByteArray("not a data url").toBase64()))
            << "二维码解析失败，请点刷新";
        QTest::newRow("data without comma")
            << 200 << sessionAnswer(60, QStringLiteral("data:image/png;base64"))
            << "二维码解析失败，请点刷新";
        QTest::newRow("broken base64")
            << 200 << sessionAnswer(60, QStringLiteral("data:image/png;base64,@@@@"))
            << "二维码解析失败，请点刷新";
        QTest::newRow("not an image")
            << 200
            << sessionAnswer(60,
                   QStringLiteral("data:image/png;base64,")
                       + QString::fromLatin1(QByteArray("hello").toBase64()))
            << "二维码解析失败，请点刷新";
    }

    // Swaps in a handler that answers the session request with this row's status and body but
    // still counts any poll.
    void sessionFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, session);
        QFETCH(QString, error);
        m_server.setHandler([this, status, session](const RecordedRequest &request) {
            if (!request.path.startsWith(prefix()))
                return CannedResponse {503, {}};
            if (request.path.endsWith(QLatin1StringView("/desktop/session")))
                return CannedResponse {status, session};
            ++m_polls;
            return CannedResponse {200, pollAnswer("pending")};
        });
        auto store = makeStore();

        store->beginLogin();
        QVERIFY(waitUntil([&] { return !store->isPolling(); }));

        QCOMPARE(store->qrError(), std::optional<QString>(error));
        // Puts the shared handler back for the tests that follow.
        installServiceHandler();
        // A failed session never leads to a poll.
        QCOMPARE(m_polls, 0);
    }

    void qrCodeFormats_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("png") << dataUrl("PNG", "image/png") << true;
        QTest::newRow("jpeg") << dataUrl("JPEG", "image/jpeg") << true;
        // Keeps only the base64 payload after the comma, so the URL has neither a media type nor a
        // ";base64" marker, and still decodes.
        QTest::newRow("no media type")
            << QStringLiteral("data:,") + dataUrl("PNG", "image/png").section(u',', 1) << true;
        // Drops the five characters of "data:".
        QTest::newRow("no data: prefix") << dataUrl("PNG", "image/png").mid(5) << false;
        // "data:image/png;base64," is 22 characters, so position 40 falls inside the base64
        // payload.
        QTest::newRow("base64 with a space")
            << dataUrl("PNG", "image/png").insert(40, u' ') << false;
        QTest::newRow("empty") << QString() << false;
        // 600×600 white pixels compress to a short file and are accepted.
        QTest::newRow("a big picture in a small file") << pngDataUrl({600, 600}, false) << true;
        // Either would take far more memory than any QR code needs.
        QTest::newRow("longer than a QR code can be") << pngDataUrl({600, 600}, true) << false;
        // 2500 × 2500 = 6.25 million pixels, rejected although the file is small.
        QTest::newRow("too many pixels") << pngDataUrl({2500, 2500}, false) << false;
    }

    void qrCodeFormats()
    {
        QFETCH(QString, url);
        QFETCH(bool, decodes);
        // A null image means the URL was refused.
        QCOMPARE(!decodeDataUrlImage(url).isNull(), decodes);
    }

    void zeroLifetimeExpiresWithoutAPoll_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }

    void zeroLifetimeExpiresWithoutAPoll()
    {
        QFETCH(int, expiresIn);
        m_session = sessionAnswer(expiresIn, dataUrl("PNG", "image/png"));
        auto store = makeStore();

        store->beginLogin();
        QVERIFY(waitUntil([&] { return !store->isPolling(); }));

        QVERIFY(!store->qrImage().isNull()); // the code was shown…
        QCOMPARE(
            store->qrError(), std::optional<QString>(QStringLiteral("二维码已过期，请点刷新")));
        // The code had already run out when it arrived, so no poll went out and the countdown is
        // at zero.
        QCOMPARE(m_polls, 0);
        QCOMPARE(store->secondsLeft(), 0);
    }

    void failingPollsRetryUntilTheDeadline()
    {
        // A poll every second: a five-second code gets five polls.
        m_session = sessionAnswer(5, dataUrl("PNG", "image/png"));
        QList<int> secondsSeen;
        // Every poll fails with HTTP 500. Each failure is logged and retried at the next interval.
        m_poll = [] { return CannedResponse {500, {}}; };
        auto store = makeStore(1s);
        QSignalSpy scheduled(store.get(), &AuthStore::nextPollScheduled);
        connect(store.get(), &AuthStore::secondsLeftChanged, this,
            [&](int seconds) { secondsSeen.append(seconds); });
        const LogCapture log;

        store->beginLogin();
        // Each failed poll schedules the next. Stepping 1 s releases it, and after the fifth step
        // the five seconds are spent.
        for (int failed = 1; failed <= 5; ++failed) {
            QVERIFY(waitUntil([&] { return scheduled.count() == failed; }));
            QCOMPARE(m_polls, failed);
            clock()->elapse(1s);
        }

        QVERIFY(!store->isPolling()); // the code ran out before a sixth poll
        QCOMPARE(m_polls, 5);
        QCOMPARE(
            store->qrError(), std::optional<QString>(QStringLiteral("二维码已过期，请点刷新")));
        const QString line
            = QStringLiteral("[login] 轮询失败(继续重试)：服务暂时不可用（HTTP 500），请稍后重试");
        // One log line per failed poll, all identical, tagged with the login category.
        QCOMPARE(log.lines("tokala.login"), QStringList(5, line));
        // The countdown is reported once per second, from 5 down to 1.
        QCOMPARE(secondsSeen, QList<int>({5, 4, 3, 2, 1}));
    }

    void refreshDuringPollingStartsANewSession()
    {
        auto store = makeStore();
        QSignalSpy scheduled(store.get(), &AuthStore::nextPollScheduled);
        store->beginLogin();
        QVERIFY(waitUntil([&] { return scheduled.count() == 1; }));
        clock()->elapse(pollInterval);
        QVERIFY(waitUntil([&] { return scheduled.count() == 2; }));
        QCOMPARE(m_polls, 2);
        const QImage firstCode = store->qrImage();
        QSignalSpy errors(store.get(), &AuthStore::qrErrorChanged);
        // A new ticket and a JPEG image, so the new session can be told apart both by its polls
        // and by its picture.
        m_session = sessionAnswer(120, dataUrl("JPEG", "image/jpeg"), QStringLiteral("T2"));

        store->refreshLogin();
        QVERIFY(store->isPolling());
        // The refresh is done once a poll carrying the new ticket T2 has reached the server.
        QVERIFY(waitUntil([&] {
            return !m_server.requests().isEmpty() && m_server.requests().last().body.contains("T2");
        }));

        QCOMPARE(m_sessionsOpened, 2);
        QVERIFY(store->qrImage() != firstCode);
        QCOMPARE(errors.count(), 0); // cancelling never reports an error
        QCOMPARE(store->qrError(), std::nullopt);
        QVERIFY(store->isPolling()); // the cancelled attempt did not clear the new one's flag
        // The first attempt stopped: no more polls for its ticket. Had it gone on, its wait would
        // end with the new attempt's, and its poll go out with the new one's.
        const qsizetype requestsNow = m_server.requests().size();
        QVERIFY(waitUntil([&] { return scheduled.count() == 3; }));
        clock()->elapse(pollInterval);
        QVERIFY(waitUntil([&] { return scheduled.count() == 4; }));
        // Exactly one request in one interval: the new attempt's poll and nothing from the old
        // one.
        QCOMPARE(m_server.requests().size(), requestsNow + 1);
        for (qsizetype i = requestsNow; i < m_server.requests().size(); ++i)
            QVERIFY(!m_server.requests().at(i).body.contains("T1"));
        // Only the new attempt's wait is left on the clock.
        QVERIFY(waitUntil([&] { return clock()->armedTimerCount() == 1; }));
    }

    void logoutDuringAnAttemptStopsIt()
    {
        auto store = makeStore();
        QSignalSpy scheduled(store.get(), &AuthStore::nextPollScheduled);
        // Sets a notice first, to show that logout clears it.
        store->handleUnauthorized();
        store->beginLogin();
        QVERIFY(waitUntil([&] { return scheduled.count() == 1; }));

        store->logout();

        QCOMPARE(store->state(), State::loggedOut);
        QVERIFY(!store->isPolling());
        QCOMPARE(store->notice(), std::nullopt);
        const int pollsAtLogout = m_polls;
        // Its wait ended with the sign-out: nothing is left on the clock, and no poll follows.
        QVERIFY(waitUntil([&] { return clock()->armedTimerCount() == 0; }));
        // Ten intervals, far more than any leftover wait could need.
        clock()->elapse(10 * pollInterval);
        QCOMPARE(clock()->armedTimerCount(), 0);
        QCOMPARE(m_polls, pollsAtLogout);
        QCOMPARE(store->qrError(), std::nullopt);
        QCOMPARE(store->state(), State::loggedOut);
        QCOMPARE(storedToken(*store), std::nullopt);
    }

    void okArrivingAfterLogoutChangesNothing()
    {
        // The phone confirms while the answer is on its way; the user signs out before it lands.
        auto store = makeStore();
        // Signs out from inside the server's handler, while the poll is in flight and before the
        // ok answer has reached the store.
        m_poll = [&] {
            store->logout();
            return CannedResponse {200, pollAnswer("ok", R"("late-token")")};
        };
        store->beginLogin();
        QVERIFY(waitUntil([&] { return m_polls == 1; }));
        // Each request holds a deadline on the clock until its answer has landed.
        QVERIFY(waitUntil([&] { return clock()->armedTimerCount() == 0; }));

        QCOMPARE(store->state(), State::loggedOut);
        QCOMPARE(storedToken(*store), std::nullopt);
    }

    void holdsTheTokenWhileSignedIn_data()
    {
        // Two sources times three endings make six rows.
        QTest::addColumn<bool>("atLogin"); // received at login, or read from the keychain
        QTest::addColumn<QString>("ending"); // how the user stops being signed in

        for (const bool atLogin : {false, true}) {
            const char *source = atLogin ? "received at login" : "read at start";
            for (const char *ending : {"logout", "unauthorized", "new login"})
                QTest::addRow("%s, %s", source, ending) << atLogin << QString::fromLatin1(ending);
        }
    }

    // The token of the signed-in user is held from the moment they are known to be signed in,
    // and dropped the moment they are not, before the keychain has deleted anything.
    void holdsTheTokenWhileSignedIn()
    {
        QFETCH(bool, atLogin);
        QFETCH(QString, ending);
        auto store = makeStore();
        const QString token = atLogin ? QStringLiteral("fresh-token") : QStringLiteral("kept");
        if (atLogin) {
            m_poll = [] { return CannedResponse {200, pollAnswer("ok", R"("fresh-token")")}; };
            store->beginLogin();
            // The token is not held while an attempt is only polling.
            QCOMPARE(store->token(), std::nullopt);
        } else {
            awaitTask(store->keychain().set(token, QStringLiteral("auth_token")));
            store->bootstrap();
            QCOMPARE(store->token(), std::nullopt); // still checking
        }
        QVERIFY(waitUntil([&] { return store->state() == State::loggedIn; }));
        QCOMPARE(store->token(), std::optional(token));
        // Pending again, so the second beginLogin in the "new login" row does not sign straight
        // back in.
        m_poll = [] { return CannedResponse {200, pollAnswer("pending")}; };

        if (ending == u"logout")
            store->logout();
        else if (ending == u"unauthorized")
            store->handleUnauthorized();
        else
            store->beginLogin();

        // Checked at once after the call, before any keychain work could finish.
        QCOMPARE(store->token(), std::nullopt);
        if (ending == u"new login") {
            // Nobody signed out: the keychain keeps the token for the next start.
            QCOMPARE(storedToken(*store), std::optional(token));
        } else {
            // Deleting from the keychain is asynchronous, hence the wait.
            QVERIFY(waitUntil([&] { return !storedToken(*store); }));
        }
        QCOMPARE(store->token(), std::nullopt);
    }

    void unauthorizedSignsOutWithANotice()
    {
        auto store = makeStore();
        awaitTask(store->keychain().set(QStringLiteral("old"), QStringLiteral("auth_token")));
        store->bootstrap();
        QVERIFY(waitUntil([&] { return store->state() == State::loggedIn; }));

        store->handleUnauthorized();

        QCOMPARE(store->state(), State::loggedOut);
        // This notice names a cause, unlike the plain expiry message.
        QCOMPARE(store->notice(),
            std::optional<QString>(
                QStringLiteral("登录已失效——可能是这台电脑被移除了，请重新扫码")));
        QVERIFY(waitUntil([&] { return !storedToken(*store); }));
    }
};

// Runs the tests under a core application, with no GUI application object.
QTEST_GUILESS_MAIN(TestAuthStore)
#include "tst_authstore.moc"

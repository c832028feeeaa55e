// The login screen under the offscreen platform, driven by a real AuthStore against a loopback
// service on the test's clock: what it shows in each state and what each button does.
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "MockClock.h"
#include "Settle.h"

#include "account/AccountGate.h"
#include "account/AuthStore.h"
#include "account/Keychain.h"
#include "account/LoginView.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace tokala;
using namespace tokala::test;
using namespace std::chrono_literals;

namespace {

// Handed to AuthStore; tests move the mock clock on by exactly this much to bring about one more
// poll.
constexpr std::chrono::milliseconds pollInterval = 2s;

// A 25×25 white PNG with one black corner pixel, sent as the session's qrcode; once scaled up, the
// corner gives the code two colours to check.
QString pngDataUrl()
{
    QImage image(25, 25, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

template <typename T>
T *child(const QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1StringView(name));
}

// Gives the object name of the stack's current page, or an empty string when there is no stack or
// no page, so comparisons fail instead of crashing.
QString currentArea(const LoginView &view)
{
    const auto *stack = view.findChild<QStackedWidget *>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

} // namespace

class TestLoginView final : public QObject
{
    Q_OBJECT

private:
    // One server for the whole run; its handler reads the members below, so a test changes the
    // answers by setting them.
    LoopbackHttpServer m_server;
    // Installed in init and released in cleanup, after the AuthStore that was made under it.
    std::unique_ptr<MockClock::Guard> m_clock;
    // Session requests under the current prefix; m_polls counts every other request under it.
    int m_sessions = 0;
    int m_polls = 0;
    // Sent as expires_in with each session; errorShowsRetry sets it to 0 to get an expired code.
    qint64 m_expiresIn = 120;
    // Body for every request that is not a session request.
    QByteArray m_pollAnswer;
    int m_serviceCounter = 0; // each test has its own keychain service and URL prefix
    std::unique_ptr<AuthStore> m_auth;

    // Requests of an earlier test may still arrive; only the current test's prefix counts.
    QString prefix() const { return QStringLiteral("/test%1/mp/api").arg(m_serviceCounter); }

    // Reaches the MockClock held by the guard through the guard's operator->.
    [[nodiscard]] MockClock *clock() const { return m_clock->operator->(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // Any request whose path does not end in /desktop/session is counted and answered as a
        // poll.
        m_server.setHandler([this](const RecordedRequest &request) {
            // Requests under an earlier test's prefix still get answers but are never counted.
            const bool current = request.path.startsWith(prefix());
            if (request.path.endsWith(QLatin1StringView("/desktop/session"))) {
                m_sessions += current ? 1 : 0;
                // expires_in and qrcode are filled in afresh for each session, so a change to
                // m_expiresIn applies to the next attempt.
                return CannedResponse {200,
                    QStringLiteral(
                        R"({"code":0,"data":{"ticket":"T","poll_secret":"S","expires_in":%1,"qrcode":"%2"}})")
                        .arg(m_expiresIn)
                        .arg(pngDataUrl())
                        .toUtf8()};
            }
            m_polls += current ? 1 : 0;
            return CannedResponse {200, m_pollAnswer};
        });
    }

    void init()
    {
        // Every test starts from the same fixed UTC instant, and time moves only when a test calls
        // elapse.
        m_clock.reset(new MockClock::Guard(
            MockClock::install(QDateTime(QDate(2026, 5, 7), QTime(8, 0), Qt::UTC))));
        m_sessions = 0;
        m_polls = 0;
        m_expiresIn = 120;
        // A pending answer keeps an attempt polling on its code until a test changes the answer.
        m_pollAnswer = R"({"code":0,"data":{"status":"pending"}})";
        AuthStore::Options options;
        // A new service for each test, so a token stored by one test is never read by the next.
        options.keychain
            = Keychain(QStringLiteral("com.tokala.viewtest%1").arg(++m_serviceCounter), 10s);
        // The base URL is captured once here, so it carries this test's prefix even though
        // m_serviceCounter changes in later tests.
        options.bases = [base = m_server.url(prefix())] {
            return ServiceBases {base, std::nullopt};
        };
        options.pollInterval = pollInterval;
        m_auth = std::make_unique<AuthStore>(std::move(options));
    }

    void cleanup()
    {
        // Released in reverse order of creation: the store goes before the clock it was made
        // under.
        m_auth.reset();
        m_clock.reset();
    }

    void showingStartsAnAttemptAndShowsTheCode()
    {
        LoginView view(*m_auth);
        // Before show the view sits on the spinner and no session has been asked for, so it is
        // showing that starts an attempt.
        QCOMPARE(currentArea(view), QStringLiteral("spinnerArea"));
        QCOMPARE(m_sessions, 0);

        view.show();
        QVERIFY(waitUntil([&] { return currentArea(view) == QLatin1StringView("scanArea"); }));

        QCOMPARE(m_sessions, 1);
        const QPixmap code = child<QLabel>(view, "qrCode")->pixmap();
        // The 25-pixel code is scaled up to 190×190 device-independent pixels.
        QCOMPARE(code.deviceIndependentSize().toSize(), QSize(190, 190));
        // Nearest-neighbour: the enlarged code has only black and white, no grey in between.
        const QImage pixels = code.toImage();
        // 190/25 is about 7.6, so the black pixel covers roughly x 0–7 on row 3; stepping by 7
        // samples both sides of its edge, where smoothing would leave grey.
        for (int x = 0; x < pixels.width(); x += 7)
            QVERIFY(pixels.pixelColor(x, 3) == Qt::white || pixels.pixelColor(x, 3) == Qt::black);
        // 120 is the default m_expiresIn, the first session's full lifetime.
        QCOMPARE(child<QLabel>(view, "countdown")->text(), QStringLiteral("120 秒后过期"));
        bool hasPrompt = false;
        for (const QLabel *label : view.findChildren<QLabel *>())
            hasPrompt = hasPrompt || label->text() == QStringLiteral("用微信扫一扫登录");
        QVERIFY(hasPrompt);
        QVERIFY(!child<QWidget>(view, "notice")->isVisible());
    }

    void refreshDoesNothingWhilePolling()
    {
        // Each nextPollScheduled signal here follows a poll, so its count tells when a poll's
        // answer has been handled.
        QSignalSpy scheduled(m_auth.get(), &AuthStore::nextPollScheduled);
        LoginView view(*m_auth);
        view.show();
        QVERIFY(waitUntil([&] { return scheduled.count() == 1; }));
        const QImage code = m_auth->qrImage();

        child<QPushButton>(view, "refreshButton")->click();

        QCOMPARE(m_auth->qrImage(), code); // a new attempt would have dropped it
        // The attempt goes on: its next poll comes with no new session before it.
        clock()->elapse(pollInterval);
        QVERIFY(waitUntil([&] { return scheduled.count() == 2; }));
        // Two polls but still one session: the refresh during polling started nothing.
        QCOMPARE(m_polls, 2);
        QCOMPARE(m_sessions, 1);
        QVERIFY(!child<QPushButton>(view, "retryButton")->isVisible());
    }

    void errorShowsRetry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("retry") << QStringLiteral("retryButton");
        QTest::newRow("refresh") << QStringLiteral("refreshButton");
    }

    void errorShowsRetry()
    {
        QFETCH(QString, button);
        // With expires_in 0 the first attempt's code is already expired.
        m_expiresIn = 0;
        LoginView view(*m_auth);
        view.show();
        QVERIFY(waitUntil([&] { return currentArea(view) == QLatin1StringView("errorArea"); }));
        QCOMPARE(
            child<QLabel>(view, "errorText")->text(), QStringLiteral("二维码已过期，请点刷新"));
        QVERIFY(child<QPushButton>(view, "retryButton")->isVisible());

        // Showing the screen again keeps the error: only a button starts a new attempt.
        view.hide();
        view.show();
        // Pending events run so that any attempt a show would start has had its turn before the
        // checks.
        runPendingEvents();
        QVERIFY(!m_auth->isPolling());
        QCOMPARE(m_sessions, 1);
        QCOMPARE(currentArea(view), QStringLiteral("errorArea"));

        // Back to 120 so that the next attempt gets a usable code; either button must start it,
        // making a second session.
        m_expiresIn = 120;
        view.findChild<QPushButton *>(button)->click();
        QVERIFY(waitUntil([&] { return currentArea(view) == QLatin1StringView("scanArea"); }));
        QCOMPARE(m_sessions, 2);
    }

    void noticeStandsAboveTheTitle()
    {
        // The notice is raised before the view exists; the view must show it as soon as it
        // appears.
        m_auth->handleUnauthorized();
        LoginView view(*m_auth);
        view.show();
        QLabel *notice = child<QLabel>(view, "notice");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("登录已失效——可能是这台电脑被移除了，请重新扫码"));
    }

    void quitQuits()
    {
        int quits = 0;
        // The third argument is the quit callback; one click must call it exactly once.
        LoginView view(*m_auth, nullptr, [&] { ++quits; });
        view.show();
        child<QPushButton>(view, "quitButton")->click();
        QCOMPARE(quits, 1);
    }

    void gateFollowsTheLoginState()
    {
        QSignalSpy scheduled(m_auth.get(), &AuthStore::nextPollScheduled);
        auto *content = new QWidget;
        AccountGate gate(*m_auth, content);
        gate.show();
        // Before bootstrap the gate shows a third page: neither the login view nor the content.
        QVERIFY(gate.currentWidget() != gate.loginView());
        QVERIFY(gate.currentWidget() != content);

        m_auth->bootstrap(); // nothing stored: signed out
        QVERIFY(waitUntil([&] { return gate.currentWidget() == gate.loginView(); }));
        QVERIFY(waitUntil([&] { return scheduled.count() == 1; }));
        QCOMPARE(m_sessions, 1);

        // From now on polls answer with a token, so the next poll signs in and the gate turns to
        // the content.
        m_pollAnswer = R"({"code":0,"data":{"status":"ok","token":"t"}})";
        clock()->elapse(pollInterval);
        QVERIFY(waitUntil([&] { return gate.currentWidget() == content; }));
    }

    void signingOutStartsAFreshAttempt_data()
    {
        QTest::addColumn<bool>("unauthorized");
        QTest::addColumn<bool>("hiddenMeanwhile");
        QTest::addColumn<bool>("screenAlreadyShown");

        // Rows: plain sign-out or a rejected token, the window hidden across the sign-out, and the
        // standalone login view already on screen.
        QTest::newRow("sign-out, window in front") << false << false << false;
        QTest::newRow("rejected token, window in front") << true << false << false;
        QTest::newRow("sign-out, window hidden until later") << false << true << false;
        QTest::newRow("sign-out, login screen already showing") << false << false << true;
    }

    // The code of the last login was used up: signing out must not show it again with a frozen
    // countdown, but fetch a new one as soon as the login screen can be seen.
    void signingOutStartsAFreshAttempt()
    {
        QFETCH(bool, unauthorized);
        QFETCH(bool, hiddenMeanwhile);
        QFETCH(bool, screenAlreadyShown);
        auto *content = new QWidget;
        AccountGate gate(*m_auth, content);
        LoginView standalone(*m_auth);
        // window is the standalone view when the login screen is already shown, and the gate
        // otherwise.
        QWidget &window = screenAlreadyShown ? static_cast<QWidget &>(standalone) : gate;
        m_pollAnswer = R"({"code":0,"data":{"status":"ok","token":"t"}})";
        window.show(); // the login screen shown by itself starts the first attempt
        // In the gate the login view is not visible yet, so the first attempt is started by hand.
        if (!screenAlreadyShown)
            m_auth->beginLogin();
        // The first poll answers ok, so the first attempt signs in with a single session.
        QVERIFY(waitUntil([&] { return m_auth->state() == AuthStore::LoginState::loggedIn; }));
        QCOMPARE(m_sessions, 1);

        // Polls of the new attempt stay pending, so it stays on its code.
        m_pollAnswer = R"({"code":0,"data":{"status":"pending"}})";
        if (hiddenMeanwhile)
            window.hide();
        if (unauthorized)
            m_auth->handleUnauthorized();
        else
            m_auth->logout();
        // Right after the sign-out the used code, its countdown and any error are cleared, before
        // any new session.
        QVERIFY(m_auth->qrImage().isNull());
        QCOMPARE(m_auth->secondsLeft(), 0);
        QVERIFY(!m_auth->qrError());

        if (hiddenMeanwhile) {
            // While hidden, pending events pass with no new attempt and still one session.
            runPendingEvents();
            QVERIFY(!m_auth->isPolling());
            QCOMPARE(m_sessions, 1);
            window.show();
        }
        LoginView &view = screenAlreadyShown ? standalone : *gate.loginView();
        // The view first shows the spinner, not the old code.
        QCOMPARE(currentArea(view), QStringLiteral("spinnerArea"));
        runPendingEvents(); // a sign-out in view starts the new attempt on the next turn
        QVERIFY(m_auth->isPolling());
        QVERIFY(waitUntil([&] { return currentArea(view) == QLatin1StringView("scanArea"); }));
        QCOMPARE(m_sessions, 2);
        // A full 120 seconds comes from the new session, not from the used code's frozen count.
        QCOMPARE(child<QLabel>(view, "countdown")->text(), QStringLiteral("120 秒后过期"));
        // The keyring answers in order: once this read is back, the sign-out's delete is done.
        const std::optional<QString> kept
            = awaitTask(m_auth->keychain().get(Keychain::tokenAccount.toString()));
        // The token stored at login must be gone from the keyring.
        QCOMPARE(kept, std::nullopt);
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_loginview.moc"

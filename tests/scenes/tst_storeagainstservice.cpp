// The scene store against the real stand-in service, run in-process: browse a category, fill a
// scene, see its preview, install it, find the reminder in the reminder store (what the panel
// lists), and remove it again. Client and service both stand at Thursday 2026-05-07 10:00 in
// Beijing.
#include "scenes/StoreSheetModel.h"

#include "AwaitTask.h"
#include "DevServerHarness.h"
#include "MockClock.h"
#include "StoreFixture.h"

#include "account/AuthStore.h"
#include "account/Keychain.h"
#include "scenes/StoreTexts.h"
#include "store/ReminderStore.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tokala;
using namespace tokala::test;
using namespace tokala::devserver::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The account used for login, for the account patch and for every request that follows.
const QString account = u"storetester"_s;

// Returns a copy of the first reminder whose title matches, or nullopt if none does.
std::optional<Reminder> withTitle(const ReminderStore &store, const QString &title)
{
    const auto found = std::find_if(store.items().begin(), store.items().end(),
        [&](const Reminder &reminder) { return reminder.title == title; });
    return found == store.items().end() ? std::nullopt : std::optional(*found);
}

} // namespace

class TestStoreAgainstService final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DevServerHarness> m_harness;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<ReminderStore> m_store;
    std::unique_ptr<StoreSheetModel> m_model;

    void load()
    {
        // One change for the catalogue, one for the added scenes.
        QSignalSpy changed(m_model.get(), &StoreSheetModel::listChanged);
        m_model->load();
        // Ending on loadError makes the following QCOMPARE report the error instead of a bare
        // timeout.
        QVERIFY(waitUntil([&] { return changed.count() == 2 || m_model->loadError(); }));
        QCOMPARE(m_model->loadError(), std::nullopt);
    }

    void install()
    {
        m_model->install();
        // saving must be true right after install, showing the request is in flight. The wait then
        // lasts until it finishes.
        QVERIFY(m_model->saving());
        QVERIFY(waitUntil([&] { return !m_model->saving(); }));
    }

    // Waits for the preview the last edit asks for.
    void previewNow(const MockClock::Guard &clock)
    {
        // A snapshot from before the delay. If an edit yields the same preview as before, this
        // wait times out.
        const std::optional<StorePreview> before = m_model->preview();
        // Advancing the mock clock by previewDelay lets the delayed preview request go out without
        // real waiting.
        clock->elapse(StoreSheetModel::previewDelay);
        QVERIFY(waitUntil([&] { return m_model->preview() != before; }));
    }

private Q_SLOTS:
    void init()
    {
        // init runs before each test function, so each test gets its own service and empty data.
        m_harness = std::make_unique<DevServerHarness>();
        QVERIFY(m_harness->start());
        const QString token = m_harness->login(account);
        QVERIFY(!token.isEmpty());
        // Sets account fields on the service side before the client signs in, so every later
        // request sees them.
        QVERIFY(m_harness->server().accounts().patch(account,
            {{u"mp_openid"_s, u"openid-store"_s}, {u"mp_follow_status"_s, u"following"_s}}));

        // Auth, reminder store and model all address the same harness base, with no second base.
        const auto bases = [base = m_harness->base()] { return ServiceBases {base, std::nullopt}; };
        AuthStore::Options options;
        options.keychain = Keychain(u"com.tokala.test.storeagainstservice"_s, 10s);
        options.bases = bases;
        m_auth = std::make_unique<AuthStore>(std::move(options));
        // The token must be in the keychain before bootstrap reads it. The wait then lasts until
        // the login check has settled.
        awaitTask(m_auth->keychain().set(token, Keychain::tokenAccount.toString()));
        m_auth->bootstrap();
        QVERIFY(waitUntil([&] { return m_auth->state() != AuthStore::LoginState::checking; }));

        ReminderStore::Options storeOptions;
        storeOptions.bases = bases;
        // A no-op, so no URL is opened during the test.
        storeOptions.openUrl = [](const QUrl &) {};
        m_store = std::make_unique<ReminderStore>(std::move(storeOptions));
        awaitTask(m_store->load(*m_auth, true));
        m_model = std::make_unique<StoreSheetModel>(
            *m_store, *m_auth, StoreSheetModel::Options {.bases = bases});
    }

    void cleanup()
    {
        // Torn down in reverse order of creation: the model refers to the store and auth, and they
        // depend on the running harness.
        m_model.reset();
        m_store.reset();
        m_auth.reset();
        m_harness.reset();
    }

    void browseFillInstallUninstall()
    {
        auto clock = MockClock::install(defaultStart());
        load();
        QCOMPARE(m_model->data()->cats.size(), 4);
        QVERIFY(m_model->mine().isEmpty());
        QVERIFY(!m_model->isInstalled(u"credit_card"_s));

        m_model->setCategory(u"life"_s);
        QStringList names;
        // visibleApps yields indices into data()->apps for the current category.
        for (const qsizetype index : m_model->visibleApps())
            names.append(m_model->data()->apps.at(index).name);
        QCOMPARE(
            names, (QStringList {u"信用卡还款"_s, u"交房租"_s, u"重要日子倒数"_s, u"到家提醒"_s}));

        openScene(*m_model, u"credit_card"_s);
        QCOMPARE(m_model->channels(), QSet<QString> {u"wechat"_s});
        // Untouched, the service's defaults apply: day 10, two days ahead, at 10:00.
        previewNow(clock);
        QCOMPARE(StoreTexts::previewLine(*m_model->preview()),
            u"首次提醒：2026-05-08 10:00\u3000每轮提醒 12 次"_s);

        m_model->setText(StoreFixture::fieldOf(*m_model, u"bank"_s), u"招商银行"_s);
        m_model->setNumber(StoreFixture::fieldOf(*m_model, u"day"_s), 40); // clamped to 28
        previewNow(clock);
        QCOMPARE(StoreTexts::previewLine(*m_model->preview()),
            u"首次提醒：2026-05-26 10:00\u3000每轮提醒 12 次"_s);

        install();
        QCOMPARE(m_model->formError(), std::nullopt);
        QVERIFY(!m_model->isFormOpen());
        // The installed title joins the bank text with the scene name.
        const std::optional<Reminder> added = withTitle(*m_store, u"招商银行信用卡还款"_s);
        QVERIFY(added);
        QCOMPARE(added->nextDate, u"2026-05-28"_s);

        // Reloading is needed before the installed scene shows in mine().
        load();
        QVERIFY(m_model->isInstalled(u"credit_card"_s));
        QCOMPARE(m_model->mine().size(), 1);
        const StoreInstalled item = m_model->mine().first();
        QCOMPARE(StoreTexts::mineSub(item), u"信用卡还款 · 每轮提醒 12 次 · 2026-05-26 10:00"_s);

        m_model->uninstall(item);
        // uninstall completes asynchronously, so the check waits for mine() to empty.
        QVERIFY(waitUntil([&] { return m_model->mine().isEmpty(); }));
        QVERIFY(!withTitle(*m_store, u"招商银行信用卡还款"_s));
        QVERIFY(!m_model->isInstalled(u"credit_card"_s));
    }

    // The times list and weekdays reach the service as edited; defaults of untouched fields are
    // the service's own.
    void editedListsAreInstalled()
    {
        auto clock = MockClock::install(defaultStart());
        load();
        openScene(*m_model, u"drink_water"_s);
        const StoreField &times = StoreFixture::fieldOf(*m_model, u"times"_s);
        m_model->addTime(times); // 09:00 11:00 14:00 16:00 12:00
        // Removes the first entry, 09:00. The service receives the remaining times in ascending
        // order.
        m_model->removeTimeAt(times, 0);
        install();
        QCOMPARE(m_model->formError(), std::nullopt);
        const std::optional<Reminder> water = withTitle(*m_store, u"喝水啦"_s);
        QVERIFY(water);
        QCOMPARE(water->config.intervals,
            (QStringList {u"11:00"_s, u"12:00"_s, u"14:00"_s, u"16:00"_s}));

        openScene(*m_model, u"weekend_sport"_s);
        // Toggles index 3 on; 0 and 6 are the field's defaults and stay on.
        m_model->toggleWeekday(StoreFixture::fieldOf(*m_model, u"days"_s), 3);
        install();
        QCOMPARE(m_model->formError(), std::nullopt);
        const std::optional<Reminder> sport = withTitle(*m_store, u"跑步时间到"_s);
        QVERIFY(sport);
        QCOMPARE(sport->config.weekdays, (QList<qint64> {0, 3, 6}));
    }

    // A scene with a field this program cannot fill in: the service says what is missing, the
    // form stays open, and nothing is added.
    void unsupportedRequiredFieldIsExplained()
    {
        auto clock = MockClock::install(defaultStart());
        load();
        openScene(*m_model, u"arrive_home"_s);
        m_model->setText(StoreFixture::fieldOf(*m_model, u"note"_s), u"收快递"_s);
        // Only the edited field goes out. Untouched fields are left to the service's defaults.
        QCOMPARE(m_model->form().inputJson(), QByteArray(R"({"note":"收快递"})"));
        install();
        QCOMPARE(
            m_model->formError(), u"「地点」这一项电脑版还填不了，请到手机小程序里添加这个场景"_s);
        QVERIFY(m_model->isFormOpen());
        // Reloading confirms that the failed install added nothing.
        load();
        QVERIFY(m_model->mine().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreAgainstService)
#include "tst_storeagainstservice.moc"

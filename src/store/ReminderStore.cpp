// The store's data, its synchronisation with the service, its caches and its views.
#include "store/ReminderStore.h"

#include "platform/HeapUse.h"
#include "service/BJ.h"
#include "util/Clock.h"
#include "util/Detached.h"

#include <QDesktopServices>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <type_traits>

namespace tokala {
namespace {

constexpr qint64 firstPage = 1;
constexpr qint64 remindersPageSize = 100;
// The reminders are fetched page after page while the service says there are more; this many
// pages (10,000 reminders) at most, so that an answer that always has more cannot keep a
// refresh going for ever.
constexpr qint64 remindersPageLimit = 100;
constexpr qint64 completedPageSize = 60;
constexpr int soonDays = 3;

// Whether the user is signed in, or may be: at start-up the login store is still reading the
// keychain.
bool mayBeSignedIn(AuthStore::LoginState state)
{
    return state == AuthStore::LoginState::loggedIn || state == AuthStore::LoginState::checking;
}

// Assigns `value` to `field` and reports whether that changed it.
template <typename T>
bool assign(T &field, std::type_identity_t<T> value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

// ---- the store ---------------------------------------------------------------------------------

ReminderStore::ReminderStore(QObject *parent)
    : ReminderStore(Options {}, parent)
{ }

ReminderStore::ReminderStore(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_api(m_options.bases)
    , m_offlineCache(m_options.offlineCachePath)
    , m_offlineWriter(m_options.offlineCachePath)
{ }

ReminderStore::~ReminderStore()
{
    if (m_syncTask)
        m_syncTask->cancel();
    m_pollWake.cancel();
}

ReminderStore::UrlOpener ReminderStore::defaultUrlOpener()
{
    return [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

ReminderStore::Session::Session(ReminderStore *store)
    : m_store(store)
    , m_generation(store->m_generation)
{ }

bool ReminderStore::Session::isCurrent() const
{
    return m_store && m_store->m_generation == m_generation;
}

void ReminderStore::setKeyword(const QString &keyword)
{
    if (m_keyword != keyword) {
        m_keyword = keyword;
        Q_EMIT keywordChanged(m_keyword);
    }
    rebuild();
}

void ReminderStore::setEditTarget(std::optional<Reminder> reminder)
{
    if (assign(m_editTarget, std::move(reminder)))
        Q_EMIT editTargetChanged();
}

// ---- synchronisation ---------------------------------------------------------------------------

void ReminderStore::startAutoSync(AuthStore &auth)
{
    followAuth(auth);
    if (m_syncTask)
        return;
    m_syncTask = CancelToken {};
    m_syncAuth = &auth;
    m_sincePoll.start();
    startDetached(syncLoop(this, &auth, *m_syncTask));
}

void ReminderStore::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!m_syncTask)
        return;
    if (active && m_syncAuth)
        refreshOnActivation();
    // The loop's wait was measured against the other state's interval.
    m_pollWake.cancel();
}

void ReminderStore::refreshOnActivation()
{
    // There is no token before the keychain has answered: the refresh waits for that answer
    // (authStateChanged) instead of doing nothing.
    if (m_syncAuth->state() == AuthStore::LoginState::checking) {
        m_activationPending = true;
        return;
    }
    m_sincePoll.start();
    startDetached(refresh(Session(this), m_syncAuth, true));
}

QCoro::Task<> ReminderStore::load(AuthStore &auth, bool full)
{
    followAuth(auth);
    return refresh(Session(this), &auth, full);
}

QCoro::Task<> ReminderStore::syncLoop(
    QPointer<ReminderStore> self, QPointer<AuthStore> auth, CancelToken cancellation)
{
    while (self && !cancellation.isCancelled()) {
        const bool due = co_await waitForPoll(self, cancellation);
        if (!due || !self || !auth)
            co_return;
        self->m_sincePoll.start();
        co_await refresh(Session(self), auth, false);
    }
}

QCoro::Task<bool> ReminderStore::waitForPoll(QPointer<ReminderStore> self, CancelToken cancellation)
{
    using std::chrono::milliseconds;
    while (self && !cancellation.isCancelled()) {
        const milliseconds remaining = self->pollInterval() - self->m_sincePoll.elapsed();
        if (remaining <= milliseconds::zero())
            co_return true;
        self->m_pollWake = CancelToken {};
        // Ended early by a change of state (or the store's end): measure again.
        const bool slept = co_await sleepFor(remaining, self->m_pollWake);
        Q_UNUSED(slept);
    }
    co_return false;
}

std::chrono::milliseconds ReminderStore::pollInterval() const
{
    return m_active ? m_options.activeInterval : m_options.inactiveInterval;
}

Token ReminderStore::signedInToken(const AuthStore *auth)
{
    return auth ? auth->token() : Token();
}

// Marks a refresh as the one running while its coroutine lives, and opens its latch when it ends.
class ReminderStore::RefreshRun final
{
public:
    RefreshRun(ReminderStore *store, bool full)
        : m_store(store)
        , m_done(new Latch, LaterDeleter {})
    {
        store->m_running = RunningRefresh {m_done, full, store->m_generation};
    }
    ~RefreshRun()
    {
        if (m_store && m_store->m_running && m_store->m_running->done == m_done)
            m_store->m_running.reset();
        m_done->open();
    }
    Q_DISABLE_COPY_MOVE(RefreshRun)

private:
    QPointer<ReminderStore> m_store;
    std::shared_ptr<Latch> m_done;
};

std::shared_ptr<Latch> ReminderStore::joinableRefresh(bool full) const
{
    if (!m_running || m_running->generation != m_generation || (full && !m_running->full))
        return nullptr;
    return m_running->done;
}

QCoro::Task<> ReminderStore::refresh(Session session, QPointer<AuthStore> auth, bool full)
{
    // Taken before anything is awaited. A sign-out later on ends the session, which drops
    // whatever the calls made with it bring back.
    const Token token = signedInToken(auth);
    if (!token || !session)
        co_return;
    // One refresh at a time: the window appearing and the program becoming active both ask for
    // one at start, and the second would fetch everything again.
    if (const std::shared_ptr<Latch> running = session->joinableRefresh(full)) {
        if (!running->isOpen())
            co_await qCoro(running.get(), &Latch::opened);
        co_return;
    }
    const RefreshRun run(session.store(), full);
    session->restoreOfflineCopy(token);
    session->setLoading(true);
    const bool slow = full || session->slowRefreshDue();

    // The three calls run side by side; their answers are applied in this order.
    QCoro::Task<APIResult<ReminderPage>> remindersCall
        = session->m_api.reminders(token, firstPage, remindersPageSize);
    QCoro::Task<APIResult<ReminderPage>> completedCall
        = session->m_api.completed(token, completedPageSize);
    QCoro::Task<APIResult<ReminderStats>> statsCall = session->m_api.stats(token);

    std::optional<APIResult<QList<Reminder>>> reminders
        = co_await fetchReminders(session, token, std::move(remindersCall));
    if (!reminders || !session)
        co_return;
    if (!*reminders) {
        // The other two calls finish unobserved.
        refreshFailed(session, reminders->error(), auth);
        co_return;
    }
    session->setItems(std::move(*reminders).value());
    session->m_itemsLoaded = true;

    APIResult<ReminderPage> completed = co_await std::move(completedCall);
    if (!session)
        co_return;
    if (completed)
        session->setCompleted(std::move(completed).value().list);

    APIResult<ReminderStats> stats = co_await std::move(statsCall);
    if (!session)
        co_return;
    if (stats)
        session->setStats(std::move(stats).value());

    if (slow) {
        session->m_slowAt = Clock::currentDateTimeUtc();
        co_await refreshSideData(session, token);
        if (!session)
            co_return;
    }

    session->rebuild();
    session->setErrorText(std::nullopt);
    session->setOffline(false);
    session->setLastSynced(Clock::currentDateTimeUtc());
    session->saveOfflineCopy(*token);
    session->setLoading(false);
    session->m_options.rescheduleAlerts(session->m_items);
    // The answers' transient buffers are gone by now.
    HeapUse::releaseFreed();
}

QCoro::Task<std::optional<APIResult<QList<Reminder>>>> ReminderStore::fetchReminders(
    Session session, Token token, QCoro::Task<APIResult<ReminderPage>> firstPageCall)
{
    QList<Reminder> reminders;
    QSet<QString> seen;
    APIResult<ReminderPage> page = co_await std::move(firstPageCall);
    for (qint64 number = firstPage;; ++number) {
        if (!session)
            co_return std::nullopt;
        if (!page)
            co_return unexpected(page.error());
        const bool more = page->hasMore;
        // A reminder that moved from one page to the next between two requests comes once.
        for (Reminder &reminder : page->list) {
            if (reminder.id.isEmpty() || !seen.contains(reminder.id)) {
                seen.insert(reminder.id);
                reminders.append(std::move(reminder));
            }
        }
        if (!more || number == remindersPageLimit)
            break;
        page = co_await session->m_api.reminders(token, number + 1, remindersPageSize);
    }
    // Kept until the next refresh: without the room appending left for more.
    reminders.squeeze();
    co_return reminders;
}

QCoro::Task<> ReminderStore::refreshSideData(Session session, Token token)
{
    // Side data fails silently: each field keeps what it had.
    QCoro::Task<APIResult<HolidayList>> holidaysCall = session->m_api.holidays(token);
    QCoro::Task<APIResult<UserInfo>> meCall = session->m_api.me(token);
    QCoro::Task<APIResult<MembershipStatus>> membershipCall = session->m_api.membership(token);
    QCoro::Task<APIResult<SendLogPage>> logsCall = session->m_api.sendLogs(token, firstPage);
    QCoro::Task<APIResult<CheckinInfo>> checkinCall = session->m_api.checkinInfo(token);

    APIResult<HolidayList> holidays = co_await std::move(holidaysCall);
    if (!session)
        co_return;
    if (holidays)
        session->setHolidays(std::move(holidays).value().list);

    APIResult<UserInfo> me = co_await std::move(meCall);
    if (!session)
        co_return;
    if (me) {
        const std::optional<qint64> used = days(me->registerTime);
        session->setMe(std::move(me).value());
        if (used)
            session->setUsedDays(*used);
    }

    APIResult<MembershipStatus> membership = co_await std::move(membershipCall);
    if (!session)
        co_return;
    if (membership) {
        if (membership->growth)
            session->setGrowth(membership->growth);
        session->setIsMember(membership->isMember);
    }

    APIResult<SendLogPage> logs = co_await std::move(logsCall);
    if (!session)
        co_return;
    if (logs)
        session->setLogs(std::move(logs).value().list);

    APIResult<CheckinInfo> checkin = co_await std::move(checkinCall);
    if (!session)
        co_return;
    if (checkin)
        session->setCheckin(std::move(checkin).value());
}

void ReminderStore::refreshFailed(const Session &session, const APIError &error, AuthStore *auth)
{
    if (error.isUnauthorized()) {
        // Signing out resets the store, which ends this refresh's session.
        if (auth)
            auth->handleUnauthorized();
    } else {
        session->setErrorText(error.text());
    }
    if (!session)
        return;
    session->setOffline(error.isNetwork());
    session->setLoading(false);
    // Local alerts keep running on the copy we have. Before the first successful fetch there is
    // no copy, and the alerts saved by the last run stay as they are.
    if (session->m_itemsLoaded)
        session->m_options.rescheduleAlerts(session->m_items);
}

bool ReminderStore::slowRefreshDue() const
{
    if (!m_slowAt)
        return true;
    const auto age = std::chrono::milliseconds(m_slowAt->msecsTo(Clock::currentDateTimeUtc()));
    return age > m_options.slowRefreshAge;
}

void ReminderStore::followAuth(AuthStore &auth)
{
    if (m_followedAuth == &auth)
        return;
    disconnect(m_authConnection);
    m_followedAuth = &auth;
    m_authState = auth.state();
    m_authConnection
        = connect(&auth, &AuthStore::stateChanged, this, &ReminderStore::authStateChanged);
    if (m_authState == AuthStore::LoginState::loggedIn)
        restoreOfflineCopy(auth.token());
}

void ReminderStore::authStateChanged(AuthStore::LoginState state)
{
    const AuthStore::LoginState previous = m_authState;
    m_authState = state;
    if (state == AuthStore::LoginState::loggedIn && m_followedAuth)
        restoreOfflineCopy(m_followedAuth->token());
    if (m_activationPending && state != AuthStore::LoginState::checking) {
        m_activationPending = false;
        if (state == AuthStore::LoginState::loggedIn && m_syncAuth)
            refreshOnActivation();
    }
    if (!mayBeSignedIn(previous) || mayBeSignedIn(state))
        return;
    // Found signed out at start-up (no token, or a keyring that did not answer): nobody signed
    // out during this run, and the alerts saved by the last one stay.
    forget(previous == AuthStore::LoginState::loggedIn ? Alerts::clear : Alerts::keep);
}

// ---- caches ------------------------------------------------------------------------------------

const Reminder *ReminderStore::item(const QString &id) const
{
    const auto found = std::find_if(
        m_items.cbegin(), m_items.cend(), [&](const Reminder &item) { return item.id == id; });
    return found == m_items.cend() ? nullptr : &*found;
}

void ReminderStore::rebuild()
{
    // Most refreshes bring the list back unchanged: compare before copying thousands of
    // reminders. The dots follow from the pending list alone.
    const std::vector<const Reminder *> order = ReminderViews::pendingOrder(m_items, m_keyword);
    if (!ReminderViews::holds(m_pendingCache, order)) {
        setPendingCache(ReminderViews::collect(order));
        setDotsByDay(ReminderViews::dots(m_pendingCache));
    }
    setHolidayByDay(ReminderViews::holidayNames(m_holidays));
}

qsizetype ReminderStore::todayCount() const
{
    return ReminderViews::dueByCount(m_pendingCache, BJ::today(0));
}

void ReminderStore::reset()
{
    forget(Alerts::clear);
}

void ReminderStore::forget(Alerts alerts)
{
    // Ends every running refresh and change: none of them writes again.
    ++m_generation;
    m_itemsLoaded = false;
    m_offlineCopyTried = false;
    setOffline(false);
    setLastSynced(std::nullopt);
    setLogs({});
    setStats(std::nullopt);
    setCheckin(std::nullopt);
    setItems({});
    setHolidays({});
    setGrowth(std::nullopt);
    setCompleted({});
    setUsedDays(0);
    setMe(std::nullopt);
    setErrorText(std::nullopt);
    setEditTarget(std::nullopt);
    setLoading(false);
    // The side data is gone, so the next user's first refresh fetches it.
    m_slowAt.reset();
    setKeyword({}); // rebuilds the caches, now empty
    if (alerts == Alerts::clear) {
        m_options.rescheduleAlerts({});
        // Only a real sign-out deletes the copy. Found signed out at start-up it stays, like the
        // alerts: the keyring may only have been slow to answer.
        m_offlineWriter.remove();
    }
}

// ---- the offline copy --------------------------------------------------------------------------

void ReminderStore::restoreOfflineCopy(const Token &token)
{
    if (m_offlineCopyTried || m_itemsLoaded || !token || m_offlineCache.path().isEmpty())
        return;
    m_offlineCopyTried = true;
    // Parsing and decoding thousands of reminders takes longer than the main thread may stand
    // still; the refresh that starts meanwhile runs beside it.
    m_restoringGeneration = m_generation;
    m_restoring
        = QtConcurrent::run([cache = m_offlineCache, token = *token] { return cache.load(token); });
    // A watcher, not QFuture::then(): Qt 6.4 runs a continuation of a finished future at once,
    // under the future's lock, which takeRestoredCopy() takes again.
    auto *watcher = new QFutureWatcher<std::optional<OfflineSnapshot>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        takeRestoredCopy();
    });
    watcher->setFuture(*m_restoring);
}

void ReminderStore::takeRestoredCopy()
{
    if (!m_restoring || !m_restoring->isFinished())
        return;
    // A copy of the lists, which share their data with the result's.
    std::optional<OfflineSnapshot> copy = m_restoring->result();
    m_restoring.reset();
    // The service's answer is newer than any copy, and another login's data is no one's here.
    if (copy && m_restoringGeneration == m_generation && !m_itemsLoaded)
        apply(std::move(*copy));
}

void ReminderStore::waitForOfflineCopy()
{
    if (m_restoring) {
        m_restoring->waitForFinished();
        takeRestoredCopy();
    }
    m_offlineWriter.waitForWrites();
}

void ReminderStore::saveOfflineCopy(const QString &token)
{
    if (!m_offlineCache.path().isEmpty())
        m_offlineWriter.save(snapshot(), token);
}

OfflineSnapshot ReminderStore::snapshot() const
{
    return OfflineSnapshot {
        .savedAt = m_lastSynced.value_or(Clock::currentDateTimeUtc()),
        .items = m_items,
        .completed = m_completed,
        .stats = m_stats,
        .holidays = m_holidays,
        .me = m_me,
        .growth = m_growth,
        .isMember = m_isMember,
        .logs = m_logs,
        .checkin = m_checkin,
    };
}

void ReminderStore::apply(OfflineSnapshot copy)
{
    setItems(std::move(copy.items));
    setCompleted(std::move(copy.completed));
    setStats(copy.stats);
    setHolidays(std::move(copy.holidays));
    const std::optional<qint64> used = copy.me ? days(copy.me->registerTime) : std::nullopt;
    setMe(std::move(copy.me));
    if (used)
        setUsedDays(*used);
    setGrowth(std::move(copy.growth));
    setIsMember(copy.isMember);
    setLogs(std::move(copy.logs));
    setCheckin(copy.checkin);
    setLastSynced(copy.savedAt);
    rebuild();
}

void ReminderStore::setOffline(bool offline)
{
    m_offline = offline;
    updateOfflineText();
}

void ReminderStore::setLastSynced(std::optional<QDateTime> moment)
{
    m_lastSynced = std::move(moment);
    updateOfflineText();
}

void ReminderStore::updateOfflineText()
{
    QString text;
    if (m_offline) {
        text = QStringLiteral("离线");
        if (m_lastSynced) {
            text += QStringLiteral(" · 上次同步 ")
                + m_lastSynced->toTimeZone(BJ::timeZone()).toString(QStringLiteral("HH:mm"));
        }
    }
    if (assign(m_offlineText, std::move(text)))
        Q_EMIT offlineTextChanged(m_offlineText);
}

// ---- views -------------------------------------------------------------------------------------

QList<ReminderStore::Group> ReminderStore::upcoming() const
{
    return ReminderViews::upcoming(m_pendingCache, BJ::today(0), BJ::today(soonDays));
}

QList<ReminderStore::Group> ReminderStore::byType() const
{
    return ReminderViews::byType(m_pendingCache);
}

QList<ReminderStore::Group> ReminderStore::groups(const DayKey &on) const
{
    return ReminderViews::groupsOn(m_pendingCache, on);
}

QList<Reminder> ReminderStore::visibleCompleted() const
{
    return ReminderViews::visibleCompleted(m_completed, m_keyword);
}

QList<Holiday> ReminderStore::upcomingHolidays() const
{
    return ReminderViews::upcomingHolidays(m_holidays, BJ::today(0), BJ::today(soonDays));
}

std::optional<qint64> ReminderStore::days(const std::optional<QString> &since)
{
    return ReminderViews::daysSince(since, Clock::currentDateTimeUtc());
}

std::optional<QString> ReminderStore::channelBlock(const QString &channel) const
{
    return MutationRules::channelBlock(channel, m_me, m_isMember);
}

// ---- setters: each notifies only a real change -------------------------------------------------

void ReminderStore::setItems(QList<Reminder> items)
{
    if (assign(m_items, std::move(items)))
        Q_EMIT itemsChanged();
}

void ReminderStore::setHolidays(QList<Holiday> holidays)
{
    if (assign(m_holidays, std::move(holidays)))
        Q_EMIT holidaysChanged();
}

void ReminderStore::setUsedDays(qint64 days)
{
    if (assign(m_usedDays, days))
        Q_EMIT usedDaysChanged(m_usedDays);
}

void ReminderStore::setGrowth(std::optional<Growth> growth)
{
    if (assign(m_growth, std::move(growth)))
        Q_EMIT growthChanged();
}

void ReminderStore::setIsMember(bool member)
{
    if (assign(m_isMember, member))
        Q_EMIT isMemberChanged(m_isMember);
}

void ReminderStore::setMe(std::optional<UserInfo> me)
{
    if (assign(m_me, std::move(me)))
        Q_EMIT meChanged();
}

void ReminderStore::setCompleted(QList<Reminder> completed)
{
    if (assign(m_completed, std::move(completed)))
        Q_EMIT completedChanged();
}

void ReminderStore::setLogs(QList<SendLog> logs)
{
    if (assign(m_logs, std::move(logs)))
        Q_EMIT logsChanged();
}

void ReminderStore::setStats(std::optional<ReminderStats> stats)
{
    if (assign(m_stats, stats))
        Q_EMIT statsChanged();
}

void ReminderStore::setCheckin(std::optional<CheckinInfo> checkin)
{
    if (assign(m_checkin, checkin))
        Q_EMIT checkinChanged();
}

void ReminderStore::setPendingCache(QList<Reminder> pending)
{
    if (assign(m_pendingCache, std::move(pending)))
        Q_EMIT pendingCacheChanged();
}

void ReminderStore::setDotsByDay(DayDots dots)
{
    if (assign(m_dotsByDay, std::move(dots)))
        Q_EMIT dotsByDayChanged();
}

void ReminderStore::setHolidayByDay(QHash<DayKey, QString> names)
{
    if (assign(m_holidayByDay, std::move(names)))
        Q_EMIT holidayByDayChanged();
}

void ReminderStore::setLoading(bool loading)
{
    if (assign(m_loading, loading))
        Q_EMIT loadingChanged(m_loading);
}

void ReminderStore::setErrorText(std::optional<QString> text)
{
    if (assign(m_errorText, std::move(text)))
        Q_EMIT errorTextChanged();
}

void ReminderStore::setTitleSanitizedNotice(bool sanitized)
{
    if (assign(m_titleSanitizedNotice, sanitized))
        Q_EMIT titleSanitizedNoticeChanged(m_titleSanitizedNotice);
}

} // namespace tokala

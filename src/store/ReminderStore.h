#pragma once

#include "account/AuthStore.h"
#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/ReminderRecords.h"
#include "store/MutationRules.h"
#include "store/OfflineCache.h"
#include "store/OfflineCopyWriter.h"
#include "store/ReminderViews.h"
#include "util/Cancellation.h"
#include "util/Stopwatch.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tokala {

// The one local copy of the signed-in user's data, shared by every view (Shared::store()): the
// pending and recently completed reminders, the delivery log, statistics, check-in state,
// profile, level and membership, and the public holiday calendar, with the caches the panel and
// the calendar read. It polls the service to stay current, hands the reminders to local alert
// scheduling after every refresh, and runs the user's changes (create, edit, complete, delete,
// check in).
//
// Main-thread only. Every field notifies its own signal, and only when its value changes.
//
// Sign-out safety: every refresh and change belongs to the login it started in. When the login
// state leaves "signed in" the store forgets the user's data at once (reset()), and whatever a
// task of the earlier login brings back afterwards is dropped, so one user's data never reaches
// the next. Signing out also clears the local alerts.
//
// Offline copy: with `Options::offlineCachePath` set, every successful refresh saves the data
// there (OfflineCopyWriter, on a worker), and a signed-in start shows the copy of that login,
// read on a worker, unless the first refresh answered before it was read. While the service
// cannot be reached, `offlineText` says since when the data is unchanged. Signing out, or a login
// the service refuses, deletes the copy.
class ReminderStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 usedDays READ usedDays NOTIFY usedDaysChanged)
    Q_PROPERTY(bool isMember READ isMember NOTIFY isMemberChanged)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(
        bool titleSanitizedNotice READ titleSanitizedNotice NOTIFY titleSanitizedNoticeChanged)
    Q_PROPERTY(QString offlineText READ offlineText NOTIFY offlineTextChanged)

public:
    using Group = ReminderGroup;
    using Reschedule = std::function<void(const QList<Reminder> &)>;
    using UrlOpener = std::function<void(const QUrl &)>;
    // The changes that can be taken back for a short while after they succeed.
    enum class UndoKind { complete, remove };
    Q_ENUM(UndoKind)

    struct Options final {
        APIClient::BasesProvider bases = &ServiceBases::current;
        // How long the polling loop sleeps before each refresh.
        std::chrono::milliseconds activeInterval {60'000}; // while this program is active
        std::chrono::milliseconds inactiveInterval {300'000}; // otherwise
        // A polling refresh also fetches the side data when the last one that did is older.
        std::chrono::seconds slowRefreshAge {1'800};
        // Local alert scheduling, given every reminder after each refresh (successful or not,
        // once a fetch has succeeded for this login) and an empty list when the user signs out.
        Reschedule rescheduleAlerts = [](const QList<Reminder> &) {};
        // Opens a link with the desktop's URL handler.
        UrlOpener openUrl = defaultUrlOpener();
        // The file the data is kept in between runs (OfflineCache::defaultPath() in the program);
        // empty keeps no copy.
        QString offlineCachePath;
    };

    explicit ReminderStore(QObject *parent = nullptr);
    explicit ReminderStore(Options options, QObject *parent = nullptr);
    ~ReminderStore() override;
    Q_DISABLE_COPY_MOVE(ReminderStore)

    // ---- data ------------------------------------------------------------------------------

    // The user's reminders as last fetched (every page of them, up to 10,000).
    [[nodiscard]] const QList<Reminder> &items() const { return m_items; }
    // The reminder with this id among items(); nullptr when there is none. Valid until items()
    // next changes.
    [[nodiscard]] const Reminder *item(const QString &id) const;
    [[nodiscard]] const QList<Holiday> &holidays() const { return m_holidays; }
    // Days since the user registered, the first day counting as 1; 0 until known.
    [[nodiscard]] qint64 usedDays() const { return m_usedDays; }
    [[nodiscard]] const std::optional<Growth> &growth() const { return m_growth; }
    [[nodiscard]] bool isMember() const { return m_isMember; }
    [[nodiscard]] const std::optional<UserInfo> &me() const { return m_me; }
    // Recently completed reminders.
    [[nodiscard]] const QList<Reminder> &completed() const { return m_completed; }
    // The delivery log, page 1, in the service's order.
    [[nodiscard]] const QList<SendLog> &logs() const { return m_logs; }
    [[nodiscard]] const std::optional<ReminderStats> &stats() const { return m_stats; }
    [[nodiscard]] const std::optional<CheckinInfo> &checkin() const { return m_checkin; }
    // The search text typed in the panel.
    [[nodiscard]] const QString &keyword() const { return m_keyword; }
    // The pending reminders to show: not completed, matching the search text, by due day.
    [[nodiscard]] const QList<Reminder> &pendingCache() const { return m_pendingCache; }
    // Calendar dots per day: one per distinct kind of pending reminder due that day.
    [[nodiscard]] const DayDots &dotsByDay() const { return m_dotsByDay; }
    // The holiday name of each day.
    [[nodiscard]] const QHash<DayKey, QString> &holidayByDay() const { return m_holidayByDay; }
    // The reminder the edit form is open on; the store only keeps it.
    [[nodiscard]] const std::optional<Reminder> &editTarget() const { return m_editTarget; }
    // A refresh is running. Refreshes may overlap, so this is a hint for the view, not a lock.
    [[nodiscard]] bool loading() const { return m_loading; }
    // Why the last refresh or change failed.
    [[nodiscard]] const std::optional<QString> &errorText() const { return m_errorText; }
    // The service cleaned the title of the last reminder created or edited.
    [[nodiscard]] bool titleSanitizedNotice() const { return m_titleSanitizedNotice; }
    // The form has shown the notice.
    void resetTitleSanitizedNotice() { setTitleSanitizedNotice(false); }
    // When the data shown was last fetched whole: by a refresh of this run, else as the offline
    // copy says. Nothing before either.
    [[nodiscard]] const std::optional<QDateTime> &lastSynced() const { return m_lastSynced; }
    // "离线 · 上次同步 HH:mm" (China time of lastSynced) while the last refresh could not reach
    // the service; empty otherwise.
    [[nodiscard]] const QString &offlineText() const { return m_offlineText; }
    // Blocks until the offline copy being read is read (and shown, if it still may be) and every
    // save asked for is written. For tests and benchmarks; the program never waits.
    void waitForOfflineCopy();

    // Sets the search text and rebuilds the caches.
    void setKeyword(const QString &keyword);
    void setEditTarget(std::optional<Reminder> reminder);

    // ---- synchronisation -------------------------------------------------------------------

    // Starts polling: refresh once 60 s have passed since the last polling or activation refresh
    // while this program is active (300 s otherwise), and again. The interval follows the current
    // state during the wait, so becoming active or inactive shortens or lengthens a wait already
    // begun. Plus a full refresh every time the program becomes active. Also starts following the
    // login state. Idempotent; runs until the store goes away.
    void startAutoSync(AuthStore &auth);
    // Whether this program is the active one. The application reports every change; becoming
    // active starts a full refresh once auto-sync runs.
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }

    // One refresh. `full` also fetches the side data (holidays, profile, membership, delivery log,
    // check-in), which a polling refresh fetches only every 30 minutes. Never fails; does nothing
    // for a user who is not signed in.
    [[nodiscard]] QCoro::Task<> load(AuthStore &auth, bool full);

    // Recomputes pendingCache, dotsByDay and holidayByDay.
    void rebuild();
    // How many pending reminders are due today (Beijing) or earlier; honours the search text.
    [[nodiscard]] qsizetype todayCount() const;
    // Forgets the signed-in user's data and clears the local alerts. Refreshes and changes still
    // running write nothing afterwards. Runs by itself when the login state leaves "signed in"
    // (when it is found signed out at start-up, the alerts are left alone).
    void reset();

    // ---- changes ---------------------------------------------------------------------------

    // Creates a reminder. The message to show on failure, nothing on success.
    [[nodiscard]] QCoro::Task<std::optional<QString>> add(ReminderDraft draft, AuthStore &auth);
    // Changes a reminder; sends nothing when nothing changed. The message on failure.
    [[nodiscard]] QCoro::Task<std::optional<QString>> edit(
        Reminder reminder, ReminderChanges changes, AuthStore &auth);
    // A to-do for today at 09:00 over WeChat. The message to show on failure, nothing on success.
    [[nodiscard]] QCoro::Task<std::optional<QString>> quickAdd(QString title, AuthStore &auth);
    // Marks a reminder done. Its row goes at once; a failure brings it back and sets errorText.
    [[nodiscard]] QCoro::Task<> complete(Reminder reminder, AuthStore &auth);
    // Deletes a reminder. Its row goes at once; a failure brings it back and sets errorText.
    [[nodiscard]] QCoro::Task<> remove(Reminder reminder, AuthStore &auth);
    // Takes back a complete or delete that `undoable` offered: the reminder is set active again,
    // or created again with the same fields, then the store refreshes. Its row comes back at
    // once; a failure sets errorText.
    [[nodiscard]] QCoro::Task<> undo(UndoKind kind, Reminder reminder, AuthStore &auth);
    // Today's check-in; nothing is sent when the user has already checked in today.
    [[nodiscard]] QCoro::Task<> signIn(AuthStore &auth);
    // Opens the WeChat mini-program at `page`. Failures are only logged.
    [[nodiscard]] QCoro::Task<> openMiniProgram(QString page, AuthStore &auth);
    // Why this user cannot choose `channel`; nothing when they can.
    [[nodiscard]] std::optional<QString> channelBlock(const QString &channel) const;

    // ---- views (computed on every read, today in Beijing) ------------------------------------

    // "已逾期", "今天" and "未来 3 天", the empty ones left out.
    [[nodiscard]] QList<Group> upcoming() const;
    // One group per kind that has pending reminders, in the order kinds are offered.
    [[nodiscard]] QList<Group> byType() const;
    // Like byType, only the reminders due on the day `on`.
    [[nodiscard]] QList<Group> groups(const DayKey &on) const;
    // The completed reminders matching the search text.
    [[nodiscard]] QList<Reminder> visibleCompleted() const;
    // Holidays from today to three days ahead, by date.
    [[nodiscard]] QList<Holiday> upcomingHolidays() const;
    // Days since `since` (the profile's registration time), the first day counting as 1.
    [[nodiscard]] static std::optional<qint64> days(const std::optional<QString> &since);

    [[nodiscard]] static UrlOpener defaultUrlOpener();

    // The client this store reaches the service with, for views that ask it something the store
    // keeps no copy of (the mini-program's QR code).
    [[nodiscard]] const APIClient &api() const { return m_api; }

Q_SIGNALS:
    void itemsChanged();
    void holidaysChanged();
    void usedDaysChanged(qint64 usedDays);
    void growthChanged();
    void isMemberChanged(bool isMember);
    void meChanged();
    void completedChanged();
    void logsChanged();
    void statsChanged();
    void checkinChanged();
    void keywordChanged(const QString &keyword);
    void pendingCacheChanged();
    void dotsByDayChanged();
    void holidayByDayChanged();
    void editTargetChanged();
    void loadingChanged(bool loading);
    void errorTextChanged();
    void titleSanitizedNoticeChanged(bool titleSanitizedNotice);
    // A complete or delete of `reminder` succeeded; undo() can take it back.
    void undoable(tokala::ReminderStore::UndoKind kind, const tokala::Reminder &reminder);
    void offlineTextChanged(const QString &offlineText);

private:
    // The store as one task of one login sees it: usable while the store exists and the user
    // the task started for is still signed in.
    class Session final
    {
    public:
        explicit Session(ReminderStore *store);
        [[nodiscard]] bool isCurrent() const;
        explicit operator bool() const { return isCurrent(); }
        ReminderStore *operator->() const { return m_store.data(); }
        [[nodiscard]] ReminderStore *store() const { return m_store.data(); }

    private:
        QPointer<ReminderStore> m_store;
        quint64 m_generation = 0;
    };

    // Synchronisation (ReminderStore.cpp).
    static QCoro::Task<> syncLoop(
        QPointer<ReminderStore> self, QPointer<AuthStore> auth, CancelToken cancellation);
    // Waits until the polling interval of the current state has passed since `m_sincePoll` began.
    // False when the loop is cancelled or the store goes away.
    static QCoro::Task<bool> waitForPoll(QPointer<ReminderStore> self, CancelToken cancellation);
    [[nodiscard]] std::chrono::milliseconds pollInterval() const;
    static QCoro::Task<> refresh(Session session, QPointer<AuthStore> auth, bool full);
    // The refresh running now for the current login, when it fetches at least what `full` asks
    // for: a refresh asked for meanwhile waits until it opens instead of asking again.
    [[nodiscard]] std::shared_ptr<Latch> joinableRefresh(bool full) const;
    class RefreshRun;
    // Every page of reminders after `firstPageCall`'s; nothing when the session ended meanwhile.
    static QCoro::Task<std::optional<APIResult<QList<Reminder>>>> fetchReminders(
        Session session, Token token, QCoro::Task<APIResult<ReminderPage>> firstPageCall);
    static QCoro::Task<> refreshSideData(Session session, Token token);
    // The signed-in user's token as the login store holds it; nothing when nobody is signed in.
    [[nodiscard]] static Token signedInToken(const AuthStore *auth);
    // The full refresh of becoming active; put off while the login store reads the keychain.
    void refreshOnActivation();
    void followAuth(AuthStore &auth);
    enum class Alerts { clear, keep };
    void forget(Alerts alerts);
    void authStateChanged(AuthStore::LoginState state);
    [[nodiscard]] bool slowRefreshDue() const;
    static void refreshFailed(const Session &session, const APIError &error, AuthStore *auth);

    // The offline copy (ReminderStore.cpp).
    // Shows the copy saved for the login holding `token`, once per login and only while nothing
    // has been fetched.
    void restoreOfflineCopy(const Token &token);
    // Shows the copy read on the worker once it is there; a sign-out or an answer of the service
    // since the read began drops it.
    void takeRestoredCopy();
    void saveOfflineCopy(const QString &token);
    [[nodiscard]] OfflineSnapshot snapshot() const;
    void apply(OfflineSnapshot snapshot);
    void setOffline(bool offline);
    void setLastSynced(std::optional<QDateTime> moment);
    void updateOfflineText();

    // Changes (ReminderMutations.cpp).
    static QCoro::Task<std::optional<QString>> addFor(
        Session session, QPointer<AuthStore> auth, ReminderDraft draft);
    static QCoro::Task<std::optional<QString>> editFor(
        Session session, QPointer<AuthStore> auth, Reminder reminder, ReminderChanges changes);
    // What follows a saved add or edit: the error text, or a refresh and nothing.
    static QCoro::Task<std::optional<QString>> afterSaving(
        Session session, QPointer<AuthStore> auth, APIResult<TitleAck> ack);
    static QCoro::Task<> completeFor(
        Session session, QPointer<AuthStore> auth, Reminder reminder, bool deleting);
    static QCoro::Task<> undoFor(
        Session session, QPointer<AuthStore> auth, UndoKind kind, Reminder reminder);
    // What follows a complete, delete or undo the service refused: a 401 signs out; anything
    // else reloads and then shows the reason.
    static QCoro::Task<> changeFailed(Session session, QPointer<AuthStore> auth, APIError failure);
    static QCoro::Task<> signInFor(Session session, QPointer<AuthStore> auth);
    static QCoro::Task<> openMiniProgramFor(
        Session session, QPointer<AuthStore> auth, QString page);
    // The message for a failed change; a 401 also signs the user out.
    static QString failureMessage(const APIError &error, AuthStore *auth);
    void dropFromItems(const QString &id);
    // Shows `reminder` as pending again until the next refresh says otherwise.
    void putBack(const Reminder &reminder);

    void setItems(QList<Reminder> items);
    void setHolidays(QList<Holiday> holidays);
    void setUsedDays(qint64 days);
    void setGrowth(std::optional<Growth> growth);
    void setIsMember(bool member);
    void setMe(std::optional<UserInfo> me);
    void setCompleted(QList<Reminder> completed);
    void setLogs(QList<SendLog> logs);
    void setStats(std::optional<ReminderStats> stats);
    void setCheckin(std::optional<CheckinInfo> checkin);
    void setPendingCache(QList<Reminder> pending);
    void setDotsByDay(DayDots dots);
    void setHolidayByDay(QHash<DayKey, QString> names);
    void setLoading(bool loading);
    void setErrorText(std::optional<QString> text);
    void setTitleSanitizedNotice(bool sanitized);

    Options m_options;
    APIClient m_api;
    std::optional<CancelToken> m_syncTask; // the polling loop, once started
    CancelToken m_pollWake; // ends the loop's current wait, to re-read the interval
    Stopwatch m_sincePoll; // since the last polling or activation refresh began
    QPointer<AuthStore> m_syncAuth; // whom activation refreshes are for
    bool m_activationPending = false; // became active before the login store knew the user
    QPointer<AuthStore> m_followedAuth;
    QMetaObject::Connection m_authConnection;
    AuthStore::LoginState m_authState = AuthStore::LoginState::checking;
    quint64 m_generation = 0; // counts sign-outs; see Session
    std::optional<QDateTime> m_slowAt; // the last refresh that fetched the side data
    bool m_itemsLoaded = false; // the reminders were fetched since the user signed in
    struct RunningRefresh final {
        std::shared_ptr<Latch> done; // opens when it ends, however it ends
        bool full = false;
        quint64 generation = 0;
    };
    std::optional<RunningRefresh> m_running;
    OfflineCache m_offlineCache;
    OfflineCopyWriter m_offlineWriter;
    std::optional<QFuture<std::optional<OfflineSnapshot>>> m_restoring; // the copy being read
    quint64 m_restoringGeneration = 0; // the login it is read for
    bool m_offlineCopyTried = false; // since the user signed in
    bool m_offline = false; // the last refresh could not reach the service
    std::optional<QDateTime> m_lastSynced;
    QString m_offlineText;
    bool m_active = false;

    QList<Reminder> m_items;
    QList<Holiday> m_holidays;
    qint64 m_usedDays = 0;
    std::optional<Growth> m_growth;
    bool m_isMember = false;
    std::optional<UserInfo> m_me;
    QList<Reminder> m_completed;
    QList<SendLog> m_logs;
    std::optional<ReminderStats> m_stats;
    std::optional<CheckinInfo> m_checkin;
    QString m_keyword;
    QList<Reminder> m_pendingCache;
    DayDots m_dotsByDay;
    QHash<DayKey, QString> m_holidayByDay;
    std::optional<Reminder> m_editTarget;
    bool m_loading = false;
    std::optional<QString> m_errorText;
    bool m_titleSanitizedNotice = false;
};

} // namespace tokala

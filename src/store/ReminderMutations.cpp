// The user's changes: create, edit, complete, delete, check in, open the mini-program. Each one
// takes the signed-in user's token from the login store, calls the service and then refreshes the
// store, so that lists, caches and local alerts follow.
#include "store/ReminderStore.h"

#include "service/BJ.h"
#include "service/OperationRecords.h"
#include "store/QuickAddDraft.h"
#include "store/ReminderRestore.h"
#include "util/Logging.h"

namespace tokala {
namespace {

// Each message below is returned to the caller without calling the service; the two status strings
// are the values setStatus sends.
const QString emptyTitleText = QStringLiteral("标题不能为空");
const QString notSignedInText = QStringLiteral("未登录");
const QString signedOutText = QStringLiteral("登录已失效");
const QString completedStatus = QStringLiteral("completed");
const QString activeStatus = QStringLiteral("active");

} // namespace

// Each public change follows the given login store first, so that its state changes can reset this
// store. It then hands the work to a coroutine holding a Session taken now; a sign-out or reset in
// between raises the store's generation, and the session stops being current.
QCoro::Task<std::optional<QString>> ReminderStore::add(ReminderDraft draft, AuthStore &auth)
{
    followAuth(auth);
    return addFor(Session(this), &auth, std::move(draft));
}

QCoro::Task<std::optional<QString>> ReminderStore::edit(
    Reminder reminder, ReminderChanges changes, AuthStore &auth)
{
    followAuth(auth);
    return editFor(Session(this), &auth, std::move(reminder), std::move(changes));
}

QCoro::Task<std::optional<QString>> ReminderStore::quickAdd(QString title, AuthStore &auth)
{
    // The reading carries only the title, so the draft always gets today's date and 09:00; no time
    // words are looked for in the title here.
    return add(QuickAddDraft::from({.title = std::move(title)}, BJ::today(0)), auth);
}

QCoro::Task<> ReminderStore::complete(Reminder reminder, AuthStore &auth)
{
    followAuth(auth);
    // Completing and deleting share one coroutine; its last argument chooses deletion.
    return completeFor(Session(this), &auth, std::move(reminder), false);
}

QCoro::Task<> ReminderStore::remove(Reminder reminder, AuthStore &auth)
{
    followAuth(auth);
    return completeFor(Session(this), &auth, std::move(reminder), true);
}

QCoro::Task<> ReminderStore::undo(UndoKind kind, Reminder reminder, AuthStore &auth)
{
    followAuth(auth);
    return undoFor(Session(this), &auth, kind, std::move(reminder));
}

QCoro::Task<> ReminderStore::signIn(AuthStore &auth)
{
    followAuth(auth);
    return signInFor(Session(this), &auth);
}

QCoro::Task<> ReminderStore::openMiniProgram(QString page, AuthStore &auth)
{
    followAuth(auth);
    return openMiniProgramFor(Session(this), &auth, std::move(page));
}

QCoro::Task<std::optional<QString>> ReminderStore::addFor(
    Session session, QPointer<AuthStore> auth, ReminderDraft draft)
{
    // A title of only spaces trims to empty and is refused before any token is read or request
    // sent.
    draft.title = draft.title.trimmed();
    if (draft.title.isEmpty())
        co_return emptyTitleText;
    const Token token = signedInToken(auth);
    if (!token)
        co_return notSignedInText;

    // A nullopt result means saved; any text is a message to show.
    const APIResult<TitleAck> ack
        = co_await session->m_api.createReminder(token, MutationRules::createData(draft));
    co_return co_await afterSaving(session, auth, ack);
}

QCoro::Task<std::optional<QString>> ReminderStore::editFor(
    Session session, QPointer<AuthStore> auth, Reminder reminder, ReminderChanges changes)
{
    const Token token = signedInToken(auth);
    if (!token)
        co_return notSignedInText;
    const QJsonObject patch = MutationRules::editPatch(changes);
    if (patch.isEmpty())
        co_return std::nullopt;

    const APIResult<TitleAck> ack
        = co_await session->m_api.updateReminder(token, reminder.id, patch);
    co_return co_await afterSaving(session, auth, ack);
}

// Success and a stale session both yield nullopt, so a change made under a login that has since
// ended reports nothing.
QCoro::Task<std::optional<QString>> ReminderStore::afterSaving(
    Session session, QPointer<AuthStore> auth, APIResult<TitleAck> ack)
{
    // Signed out meanwhile: the answer belongs to a login that is over.
    if (!session)
        co_return std::nullopt;
    // failureMessage also signs out on an unauthorized answer.
    if (!ack)
        co_return failureMessage(ack.error(), auth);
    // The notice is set before the refresh, so it is in place while the list reloads.
    session->setTitleSanitizedNotice(ack->titleSanitized);
    co_await refresh(session, auth, false);
    co_return std::nullopt;
}

QCoro::Task<> ReminderStore::completeFor(
    Session session, QPointer<AuthStore> auth, Reminder reminder, bool deleting)
{
    const Token token = signedInToken(auth);
    if (!token)
        co_return;
    // The row goes at once; the next refresh brings it back if the service still has it.
    session->dropFromItems(reminder.id);

    std::optional<APIError> failure;
    if (deleting) {
        const APIResult<void> deleted = co_await session->m_api.remove(token, reminder.id);
        if (!deleted)
            failure = deleted.error();
    } else {
        const APIResult<void> marked
            = co_await session->m_api.setStatus(token, reminder.id, completedStatus);
        if (!marked)
            failure = marked.error();
    }
    // The request was awaited, so the login may have ended meanwhile.
    if (!session)
        co_return;

    if (failure) {
        co_await changeFailed(session, auth, *failure);
        co_return;
    }
    // Carries the reminder as it was before the change, so undo can put it back or recreate it.
    Q_EMIT session->undoable(deleting ? UndoKind::remove : UndoKind::complete, reminder);
    // A deletion needs no reload: the next refresh confirms the list.
    if (!deleting && session)
        co_await refresh(session, auth, false);
}

QCoro::Task<> ReminderStore::undoFor(
    Session session, QPointer<AuthStore> auth, UndoKind kind, Reminder reminder)
{
    const Token token = signedInToken(auth);
    if (!token)
        co_return;
    // Shown as active at once: putBack appends it to the pending items and drops any copy with the
    // same id from the completed list.
    reminder.status = activeStatus;
    session->putBack(reminder);

    std::optional<APIError> failure;
    if (kind == UndoKind::complete) {
        const APIResult<void> marked
            = co_await session->m_api.setStatus(token, reminder.id, activeStatus);
        if (!marked)
            failure = marked.error();
    } else {
        // The service has forgotten the deleted reminder: it comes back under a new id.
        const APIResult<TitleAck> created = co_await session->m_api.createReminder(
            token, MutationRules::createData(ReminderRestore::draftOf(reminder)));
        if (!created)
            failure = created.error();
    }
    if (!session)
        co_return;
    if (failure)
        co_await changeFailed(session, auth, *failure);
    else
        co_await refresh(session, auth, false);
}

// An unauthorized failure signs out, which ends the session, so no reload follows. Any other
// failure reloads the lists, bringing back rows removed or restored in advance.
QCoro::Task<> ReminderStore::changeFailed(
    Session session, QPointer<AuthStore> auth, APIError failure)
{
    if (failure.isUnauthorized()) {
        failureMessage(failure, auth);
        co_return;
    }
    co_await refresh(session, auth, false);
    // After the reload, which clears the previous message, so that this one stays visible.
    if (session)
        session->setErrorText(failure.text());
}

QCoro::Task<> ReminderStore::signInFor(Session session, QPointer<AuthStore> auth)
{
    const Token token = signedInToken(auth);
    if (!token)
        co_return;
    // Already checked in today by the last known info: no request.
    if (session->m_checkin && session->m_checkin->checkedToday)
        co_return;

    const APIResult<void> checkedIn = co_await session->m_api.checkin(token);
    if (!session)
        co_return;
    if (!checkedIn) {
        const QString message = failureMessage(checkedIn.error(), auth);
        // An unauthorized failure has already signed out, so no error text is set.
        if (!checkedIn.error().isUnauthorized())
            session->setErrorText(message);
        co_return;
    }
    // A failure here leaves the old check-in info in place.
    APIResult<CheckinInfo> info = co_await session->m_api.checkinInfo(token);
    if (session && info)
        session->setCheckin(std::move(info).value());
}

QCoro::Task<> ReminderStore::openMiniProgramFor(
    Session session, QPointer<AuthStore> auth, QString page)
{
    const Token token = signedInToken(auth);
    if (!token)
        co_return;
    const APIResult<QString> link = co_await session->m_api.mpScheme(token, page, QString());
    if (!session)
        co_return;
    if (!link) {
        // Failures are only logged; the user sees no error text.
        qCInfo(lcMiniProgram).noquote() << QStringLiteral("打开小程序失败：") + link.error().text();
        if (link.error().isUnauthorized())
            failureMessage(link.error(), auth);
        co_return;
    }
    // The link comes from the network and goes to the desktop's URL handler, which would as
    // readily open a local file or start another program; only WeChat and web links go through.
    const QUrl url(*link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"weixin" || scheme == u"https"))
        session->m_options.openUrl(url);
}

// Returns the text to show. As a side effect, an unauthorized error makes the login store sign
// out, if it still exists.
QString ReminderStore::failureMessage(const APIError &error, AuthStore *auth)
{
    if (!error.isUnauthorized())
        return error.text();
    if (auth)
        auth->handleUnauthorized();
    return signedOutText;
}

// Filters a copy, so that setItems notifies only when a row was actually removed; rebuild then
// recomputes the pending cache and the day dots.
void ReminderStore::dropFromItems(const QString &id)
{
    QList<Reminder> kept = m_items;
    kept.removeIf([&id](const Reminder &reminder) { return reminder.id == id; });
    setItems(std::move(kept));
    rebuild();
}

// Any copy with the same id is removed first, so the reminder never appears twice; its place in
// the views comes from rebuild's ordering, not its position here.
void ReminderStore::putBack(const Reminder &reminder)
{
    QList<Reminder> items = m_items;
    const auto same = [&reminder](const Reminder &other) { return other.id == reminder.id; };
    items.removeIf(same);
    items.append(reminder);
    setItems(std::move(items));
    QList<Reminder> completed = m_completed;
    completed.removeIf(same);
    setCompleted(std::move(completed));
    rebuild();
}

} // namespace tokala

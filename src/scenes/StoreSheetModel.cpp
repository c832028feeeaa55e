/*
 * Holds the scene store's list and form state and runs its service calls as detached coroutines.
 * load fetches the catalogue and then the user's added scenes. Opening an app builds a SceneForm;
 * each edit goes through editForm, which emits formChanged and restarts a delayed preview. install
 * and uninstall send their call, then reload the reminder store and the catalogue. Each coroutine
 * holds a QPointer to the model and checks it after every await, and load and preview also carry a
 * CancelToken that a newer call, sign-out or the destructor cancels.
 */
#include "scenes/StoreSheetModel.h"

#include "account/AuthStore.h"
#include "compose/FormTexts.h"
#include "scenes/StoreTexts.h"
#include "store/ReminderStore.h"
#include "util/Detached.h"

#include <QStringList>

namespace tokala {

StoreSheetModel::StoreSheetModel(ReminderStore &store, AuthStore &auth, QObject *parent)
    : StoreSheetModel(store, auth, Options {}, parent)
{ }

StoreSheetModel::StoreSheetModel(
    ReminderStore &store, AuthStore &auth, Options options, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_auth(auth)
    , m_api(std::move(options.bases))
{
    // Only the loggedOut state is acted on; a sign-in starts no load here.
    connect(&m_auth, &AuthStore::stateChanged, this, [this](AuthStore::LoginState state) {
        if (state == AuthStore::LoginState::loggedOut)
            signedOut();
    });
}

StoreSheetModel::~StoreSheetModel()
{
    // Stops a load or preview still in flight; install and uninstall carry no token and are
    // stopped only by their QPointer checks.
    m_loadCancel.cancel();
    m_previewCancel.cancel();
}

Token StoreSheetModel::token() const
{
    return m_auth.token();
}

// ---- the list page
// -------------------------------------------------------------------------------

QList<qsizetype> StoreSheetModel::visibleApps() const
{
    // An empty category matches every app; e.g. with apps of categories a, b, a and category a,
    // the result is {0, 2}.
    QList<qsizetype> indexes;
    if (!m_data)
        return indexes;
    for (qsizetype index = 0; index < m_data->apps.size(); ++index) {
        if (m_category.isEmpty() || m_data->apps.at(index).cat == m_category)
            indexes.append(index);
    }
    return indexes;
}

bool StoreSheetModel::isInstalled(const QString &appId) const
{
    // False until a catalogue with an installed set has loaded, so no app shows as added before
    // then.
    return m_data && m_data->installed && m_data->installed->contains(appId);
}

void StoreSheetModel::load()
{
    // The previous load is cancelled and a fresh token is made, so only the latest load's answers
    // are applied.
    m_loadCancel.cancel();
    m_loadCancel = CancelToken();
    const Token token = this->token();
    // Without a token no call is made; the error ends the loading state, and any catalogue already
    // loaded stays.
    if (!token) {
        m_loadError = StoreTexts::signInFirst;
        Q_EMIT listChanged();
        return;
    }
    // The coroutine gets a QPointer, not a raw pointer, so after each await it can tell whether
    // the model still exists.
    startDetached(loadTask(this, token, m_loadCancel));
}

QCoro::Task<> StoreSheetModel::loadTask(
    QPointer<StoreSheetModel> self, Token token, CancelToken cancel)
{
    QCoro::Task<APIResult<StoreList>> listCall = self->m_api.storeList(token);
    const std::optional<APIResult<StoreList>> list
        = co_await unlessCancelled(std::move(listCall), cancel);
    // An empty optional means the cancel token fired; either that or a destroyed model ends the
    // task without touching any state.
    if (!list || !self)
        co_return;
    // A failed catalogue call keeps any earlier catalogue but sets the error, so isLoading turns
    // false.
    if (!*list) {
        self->m_loadError = StoreTexts::loadFailed;
        Q_EMIT self->listChanged();
        self->noteFailure(list->error());
        co_return;
    }
    // The catalogue is published before the added scenes are asked for, so the list shows without
    // waiting for the second call.
    self->m_data = **list;
    self->m_loadError.reset();
    Q_EMIT self->listChanged();

    QCoro::Task<APIResult<QList<StoreInstalled>>> mineCall = self->m_api.storeMine(token);
    const std::optional<APIResult<QList<StoreInstalled>>> mine
        = co_await unlessCancelled(std::move(mineCall), cancel);
    if (!mine || !self)
        co_return;
    // A failed call for the added scenes empties that list instead of keeping the old one; the
    // catalogue stays.
    self->m_mine = *mine ? **mine : QList<StoreInstalled>();
    Q_EMIT self->listChanged();
    if (!*mine)
        self->noteFailure(mine->error());
}

void StoreSheetModel::setCategory(const QString &categoryId)
{
    // Choosing the same category again emits nothing.
    if (m_category == categoryId)
        return;
    m_category = categoryId;
    Q_EMIT listChanged();
}

// ---- the form --------------------------------------------------------------------------------

std::optional<QString> StoreSheetModel::channelBlock(const QString &key) const
{
    return m_store.channelBlock(key);
}

void StoreSheetModel::open(qsizetype appIndex)
{
    // A missing catalogue or an index outside 0..size-1 is ignored without a signal.
    if (m_data && appIndex >= 0 && appIndex < m_data->apps.size())
        open(m_data->apps.at(appIndex));
}

void StoreSheetModel::open(const StoreApp &app)
{
    // Opening replaces any open form; its values, error and preview are dropped and the channel
    // set is rebuilt from scratch.
    m_current.emplace(app);
    m_formError.reset();
    m_preview.reset();
    m_channels.clear();
    // Every channel the user may use starts chosen; blocked ones start off.
    for (const FormTexts::Channel &channel : FormTexts::channels) {
        const QString key = channel.key.toString();
        if (!channelBlock(key))
            m_channels.insert(key);
    }
    // formOpened fires even when an open form is being replaced by another.
    Q_EMIT formOpened();
    Q_EMIT formChanged();
    schedulePreview();
}

void StoreSheetModel::closeForm()
{
    // The pending preview is cancelled even when no form is open; with no form, nothing is
    // emitted.
    cancelPreview();
    if (!m_current)
        return;
    m_current.reset();
    m_preview.reset();
    m_formError.reset();
    // Only formOpened is emitted; m_channels is kept until the next open rebuilds it.
    Q_EMIT formOpened();
}

void StoreSheetModel::editForm(const std::function<void(SceneForm &)> &change)
{
    if (!m_current)
        return;
    // The setters' lambdas capture their arguments by reference, which holds because change runs
    // before editForm returns.
    change(*m_current);
    Q_EMIT formChanged();
    schedulePreview();
}

void StoreSheetModel::setText(const StoreField &field, const QString &text)
{
    editForm([&](SceneForm &form) { form.setText(field, text); });
}

void StoreSheetModel::setNumber(const StoreField &field, qint64 number)
{
    editForm([&](SceneForm &form) { form.setNumber(field, number); });
}

void StoreSheetModel::setDate(const StoreField &field, QDate day)
{
    editForm([&](SceneForm &form) { form.setDate(field, day); });
}

void StoreSheetModel::setTime(const StoreField &field, QTime time)
{
    editForm([&](SceneForm &form) { form.setTime(field, time); });
}

void StoreSheetModel::setTimeAt(const StoreField &field, qsizetype row, QTime time)
{
    editForm([&](SceneForm &form) { form.setTimeAt(field, row, time); });
}

void StoreSheetModel::addTime(const StoreField &field)
{
    editForm([&](SceneForm &form) { form.addTime(field); });
}

void StoreSheetModel::removeTimeAt(const StoreField &field, qsizetype row)
{
    editForm([&](SceneForm &form) { form.removeTimeAt(field, row); });
}

void StoreSheetModel::selectOption(const StoreField &field, int index)
{
    editForm([&](SceneForm &form) { form.selectOption(field, index); });
}

void StoreSheetModel::toggleWeekday(const StoreField &field, int weekday)
{
    editForm([&](SceneForm &form) { form.toggleWeekday(field, weekday); });
}

void StoreSheetModel::tapChannel(const QString &key)
{
    // A blocked channel is never toggled; its reason becomes the form error, and a later toggle
    // does not clear that error.
    const std::optional<QString> reason = channelBlock(key);
    if (reason)
        m_formError = reason;
    else if (m_channels.contains(key))
        m_channels.remove(key);
    else
        m_channels.insert(key);
    // Channels are not part of the preview's input, so no new preview is scheduled.
    Q_EMIT formChanged();
}

// ---- preview -----------------------------------------------------------------------------------

void StoreSheetModel::cancelPreview()
{
    m_previewCancel.cancel();
    // The new token keeps the next preview from being stopped by this cancel.
    m_previewCancel = CancelToken();
}

void StoreSheetModel::schedulePreview()
{
    // Each edit cancels the waiting preview and starts another, so edits less than previewDelay
    // apart yield one request, sent 400 ms after the last.
    cancelPreview();
    const Token token = this->token();
    if (!m_current || !token)
        return;
    // The app id and the serialised input are taken now, so later edits do not change what this
    // request sends.
    startDetached(
        previewTask(this, token, m_current->app().id, m_current->inputJson(), m_previewCancel));
}

QCoro::Task<> StoreSheetModel::previewTask(QPointer<StoreSheetModel> self, Token token,
    QString appId, QByteArray input, CancelToken cancel)
{
    // A false result means the wait was cancelled, so a newer edit ends this task before any
    // request.
    const bool waited = co_await sleepFor(previewDelay, cancel);
    if (!waited || !self)
        co_return;
    QCoro::Task<APIResult<StorePreview>> call
        = self->m_api.storePreview(std::move(token), std::move(appId), std::move(input));
    const std::optional<APIResult<StorePreview>> preview
        = co_await unlessCancelled(std::move(call), cancel);
    if (!preview || !self)
        co_return;
    // A failed preview clears the old one instead of showing its numbers for changed values.
    if (*preview) {
        self->m_preview = **preview;
    } else {
        self->m_preview.reset();
        self->noteFailure(preview->error());
    }
    Q_EMIT self->formChanged();
}

// ---- install and uninstall ---------------------------------------------------------------------

void StoreSheetModel::install()
{
    const Token token = this->token();
    // An install while another is saving is ignored; m_saving is cleared only in installFinished.
    if (!m_current || !token || m_saving)
        return;
    if (m_channels.isEmpty()) {
        m_formError = StoreTexts::noChannel;
        Q_EMIT formChanged();
        return;
    }
    m_saving = true;
    m_formError.reset();
    Q_EMIT formChanged();
    // Channels are sent in the order of FormTexts::channels, not in the set's order.
    QStringList channels;
    for (const FormTexts::Channel &channel : FormTexts::channels) {
        if (m_channels.contains(channel.key.toString()))
            channels.append(channel.key.toString());
    }
    startDetached(
        installTask(this, token, m_current->app().id, m_current->inputJson(), std::move(channels)));
}

QCoro::Task<> StoreSheetModel::installTask(QPointer<StoreSheetModel> self, Token token,
    QString appId, QByteArray input, QStringList channels)
{
    // No cancel token is passed, so an install runs to its end even if the form closes meanwhile.
    QCoro::Task<APIResult<void>> call = self->m_api.storeInstall(
        std::move(token), std::move(appId), std::move(input), std::move(channels));
    const APIResult<void> result = co_await std::move(call);
    if (!self)
        co_return;
    if (result) {
        // On success the reminder store reloads before the form closes and the catalogue reloads,
        // so the new reminder is already there when the list returns.
        co_await self->m_store.load(self->m_auth, true);
        if (!self)
            co_return;
        self->closeForm();
        self->load();
    }
    // Reached on success and failure alike, so m_saving is cleared whenever the model still
    // exists.
    self->installFinished(result);
}

void StoreSheetModel::installFinished(const APIResult<void> &result)
{
    if (!result) {
        const QString text = result.error().text().trimmed();
        // The service's own message is shown when it has one; blank or whitespace-only text falls
        // back to the fixed failure text.
        m_formError = text.isEmpty() ? StoreTexts::installFailed : text;
        noteFailure(result.error());
    }
    m_saving = false;
    Q_EMIT formChanged();
}

void StoreSheetModel::uninstall(const StoreInstalled &item)
{
    const Token token = this->token();
    if (!token)
        return;
    startDetached(uninstallTask(this, token, item.id));
}

QCoro::Task<> StoreSheetModel::uninstallTask(
    QPointer<StoreSheetModel> self, Token token, QString id)
{
    QCoro::Task<APIResult<void>> call = self->m_api.storeUninstall(std::move(token), std::move(id));
    const APIResult<void> result = co_await std::move(call);
    if (!self)
        co_return;
    // A failed uninstall reloads nothing, so the list stays as it was.
    if (!result) {
        self->noteFailure(result.error());
        co_return;
    }
    co_await reloadAll(self);
}

QCoro::Task<> StoreSheetModel::reloadAll(QPointer<StoreSheetModel> self)
{
    // The reminder store is reloaded in full first, then the catalogue and added scenes through
    // load.
    co_await self->m_store.load(self->m_auth, true);
    if (self)
        self->load();
}

void StoreSheetModel::noteFailure(const APIError &error)
{
    // Only unauthorized errors have an effect here; other failures are left to the callers.
    if (error.isUnauthorized())
        m_auth.handleUnauthorized();
}

void StoreSheetModel::signedOut()
{
    // m_channels and m_saving are left as they are; the next open rebuilds the channels.
    m_loadCancel.cancel();
    cancelPreview();
    m_data.reset();
    m_mine.clear();
    m_category.clear();
    m_loadError = StoreTexts::signInFirst;
    const bool hadForm = m_current.has_value();
    m_current.reset();
    m_preview.reset();
    m_formError.reset();
    // formOpened fires only when a form was open, so the sheet switches pages only when needed.
    if (hadForm)
        Q_EMIT formOpened();
    Q_EMIT listChanged();
}

} // namespace tokala

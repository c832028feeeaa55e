#pragma once

#include "scenes/SceneForm.h"
#include "service/APIClient.h"
#include "service/StoreRecords.h"
#include "util/Cancellation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tokala {

class AuthStore;
class ReminderStore;

// The scene store's state and rules, without widgets: the catalogue and the scenes the user has
// added, the chosen category, the form of the scene being filled in with its delivery channels
// and preview, and the install and uninstall. StoreSheet shows it.
//
// Every call carries the signed-in user's token; without one nothing is sent. An answer saying
// the token is no longer valid signs the user out, as everywhere else. Main thread only; the
// calls follow the coroutine rule of docs/coroutines.md.
class StoreSheetModel final : public QObject
{
    Q_OBJECT

public:
    // An edit waits this long for the next before the preview is asked for.
    static constexpr std::chrono::milliseconds previewDelay {400};

    struct Options final {
        APIClient::BasesProvider bases = &ServiceBases::current;
    };

    StoreSheetModel(ReminderStore &store, AuthStore &auth, QObject *parent = nullptr);
    StoreSheetModel(
        ReminderStore &store, AuthStore &auth, Options options, QObject *parent = nullptr);
    ~StoreSheetModel() override;
    Q_DISABLE_COPY_MOVE(StoreSheetModel)

    // ---- the list page -----------------------------------------------------------------------

    [[nodiscard]] const std::optional<StoreList> &data() const { return m_data; }
    // Empty: every category.
    [[nodiscard]] const QString &category() const { return m_category; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    [[nodiscard]] const QList<StoreInstalled> &mine() const { return m_mine; }
    // Neither a catalogue nor an error yet: "加载中…".
    [[nodiscard]] bool isLoading() const { return !m_data && !m_loadError; }
    // The scenes of the chosen category, as indexes into data()->apps, in catalogue order.
    [[nodiscard]] QList<qsizetype> visibleApps() const;
    [[nodiscard]] bool isInstalled(const QString &appId) const;

    // Fetches the catalogue, then the scenes the user has added.
    void load();
    void setCategory(const QString &categoryId);

    // ---- the form ----------------------------------------------------------------------------

    // A scene's form is open (the form page shows instead of the list).
    [[nodiscard]] bool isFormOpen() const { return m_current.has_value(); }
    // The open form; an empty one when none is open.
    [[nodiscard]] const SceneForm &form() const { return m_current ? *m_current : m_noForm; }
    [[nodiscard]] const QSet<QString> &channels() const { return m_channels; }
    [[nodiscard]] const std::optional<StorePreview> &preview() const { return m_preview; }
    [[nodiscard]] const std::optional<QString> &formError() const { return m_formError; }
    [[nodiscard]] bool saving() const { return m_saving; }
    // Why this user cannot use the channel; nothing when they can. The usable ones are chosen
    // already when a form opens.
    [[nodiscard]] std::optional<QString> channelBlock(const QString &key) const;

    // Opens the form of data()->apps[index] with nothing filled in.
    void open(qsizetype appIndex);
    void open(const StoreApp &app);
    // Back to the list page; the form's values are dropped.
    void closeForm();

    // Edits of the open form's field `field` (one of form().app().fields); each asks for a new
    // preview.
    void setText(const StoreField &field, const QString &text);
    void setNumber(const StoreField &field, qint64 number);
    void setDate(const StoreField &field, QDate day);
    void setTime(const StoreField &field, QTime time);
    void setTimeAt(const StoreField &field, qsizetype row, QTime time);
    void addTime(const StoreField &field);
    void removeTimeAt(const StoreField &field, qsizetype row);
    void selectOption(const StoreField &field, int index);
    void toggleWeekday(const StoreField &field, int weekday);

    // A tap on a channel chip: a blocked channel shows its reason, others toggle.
    void tapChannel(const QString &key);
    // Adds the open scene for the user with the chosen channels.
    void install();
    // Removes an added scene (the sheet has asked the user first). A failure changes nothing.
    void uninstall(const StoreInstalled &item);

Q_SIGNALS:
    // The catalogue, the category, the load error or the added scenes changed.
    void listChanged();
    // A form opened or closed.
    void formOpened();
    // The open form's values, channels, preview, error or saving state changed.
    void formChanged();

private:
    static QCoro::Task<> loadTask(QPointer<StoreSheetModel> self, Token token, CancelToken cancel);
    static QCoro::Task<> previewTask(QPointer<StoreSheetModel> self, Token token, QString appId,
        QByteArray input, CancelToken cancel);
    static QCoro::Task<> installTask(QPointer<StoreSheetModel> self, Token token, QString appId,
        QByteArray input, QStringList channels);
    static QCoro::Task<> uninstallTask(QPointer<StoreSheetModel> self, Token token, QString id);
    // The reminder store's full refresh, then the catalogue again.
    static QCoro::Task<> reloadAll(QPointer<StoreSheetModel> self);

    [[nodiscard]] Token token() const;
    // Applies `change` to the open form and asks for a new preview; nothing when none is open.
    void editForm(const std::function<void(SceneForm &)> &change);
    void schedulePreview();
    void cancelPreview();
    void installFinished(const APIResult<void> &result);
    // An unauthorized answer signs the user out.
    void noteFailure(const APIError &error);
    void signedOut();

    ReminderStore &m_store;
    AuthStore &m_auth;
    APIClient m_api;

    std::optional<StoreList> m_data;
    QString m_category;
    std::optional<SceneForm> m_current;
    QSet<QString> m_channels;
    std::optional<StorePreview> m_preview;
    std::optional<QString> m_loadError;
    std::optional<QString> m_formError;
    bool m_saving = false;
    QList<StoreInstalled> m_mine;

    CancelToken m_loadCancel;
    CancelToken m_previewCancel;
    SceneForm m_noForm;
};

} // namespace tokala

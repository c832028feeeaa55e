#pragma once

#include "LoopbackHttpServer.h"

#include "store/ReminderStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tokala::test {

// A reminder as the service sends it, due on `due` (none when empty).
[[nodiscard]] QJsonObject reminderJson(const QString &id, const QString &due = {},
    const QString &type = QStringLiteral("todo"), const QString &title = {});
[[nodiscard]] QJsonObject page(const QJsonArray &list);
[[nodiscard]] QByteArray envelope(const QJsonValue &data);
// An answer `delayMs` late.
[[nodiscard]] CannedResponse delayed(QByteArray body, int delayMs);
// A request body or answer as compact JSON text, for comparing.
[[nodiscard]] QByteArray compact(const QJsonValue &value);
[[nodiscard]] QStringList idsOf(const QList<Reminder> &reminders);

// The reminder service on 127.0.0.1 as the stores see it. Requests are known by the client call
// they come from ("reminders", "completed", "setStatus", "me", "logs", "checkinInfo", "mpScheme",
// "storeList", "storeInstall" …). Each operation answers with the data set for it (an empty
// object by default); the two reminder lists answer the page a request asks for, as the service
// does. `overrides` replace
// whole answers: of every request of an operation, or of one page ("reminders@2"). Every test
// starts a fresh generation with reset(): its own URL prefix, so that late requests of an earlier
// test count for nothing.
class FakeReminderService final
{
public:
    FakeReminderService() = default;
    Q_DISABLE_COPY_MOVE(FakeReminderService)

    [[nodiscard]] bool start();
    // A new generation: empty reminder lists, no overrides, no hook.
    void reset();
    // A user with something in every answer of a full refresh: pending "a" and "b" (weekly),
    // completed "c", statistics, a holiday, the profile, a membership, a delivery and a check-in.
    void serveFullData();

    QHash<QString, QJsonValue> data; // operation → the data of its answer
    QHash<QString, CannedResponse> overrides; // operation → a different answer
    // Called with the operation of each request of this generation, before it is answered.
    std::function<void(const QString &op)> onRequest;

    // This generation's requests and their operations, in the order they arrived; sorted.
    [[nodiscard]] QList<RecordedRequest> requests() const;
    [[nodiscard]] QStringList ops() const;
    [[nodiscard]] QStringList opSet() const;
    [[nodiscard]] qsizetype count(const QString &op) const { return ops().count(op); }
    // The body of the last request of `op`.
    [[nodiscard]] QJsonObject bodyOf(const QString &op) const;
    void clearRequests() { m_server.clearRequests(); }

    // A login store with a keyring service of its own: holding a token (signed in once
    // bootstrapped) or not; bootstrapped or still checking.
    [[nodiscard]] std::unique_ptr<AuthStore> makeAuth(bool signedIn = true, bool bootstrap = true);
    // Lets every QR-code login of this generation end on its first poll with `token`, as when
    // the phone confirms at once.
    void acceptLogins(const QString &token);
    // What a store against this generation is made with: polling every hour, links opened
    // nowhere. Adjust it for a store of your own, or take makeStore().
    [[nodiscard]] ReminderStore::Options storeOptions() const;
    [[nodiscard]] std::unique_ptr<ReminderStore> makeStore() const;

    // The operations a full refresh sends, sorted.
    static const QStringList fullRefresh;

private:
    [[nodiscard]] QString prefix() const;
    // The operation of `request`; none when it belongs to another generation.
    [[nodiscard]] std::optional<QString> operationOf(const RecordedRequest &request) const;
    [[nodiscard]] CannedResponse answer(const RecordedRequest &request) const;

    LoopbackHttpServer m_server;
    int m_generation = 0;
    int m_keyrings = 0;
};

} // namespace tokala::test

#pragma once

#include "LoopbackHttpServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>

namespace tokala {
class AuthStore;
class ReminderStore;
} // namespace tokala

namespace tokala::test {

// A reminder as the service sends it, due on `due` (none when empty).
[[nodiscard]] QJsonObject reminderJson(const QString &id, const QString &due = {},
    const QString &type = QStringLiteral("todo"), const QString &title = {});
[[nodiscard]] QJsonObject page(const QJsonArray &list);
[[nodiscard]] QByteArray envelope(const QJsonValue &data);
// An answer `delayMs` late.
[[nodiscard]] CannedResponse delayed(QByteArray body, int delayMs);

// The reminder service on 127.0.0.1 as the panel's stores see it. Each operation answers with
// the data set for it (an empty object by default); `overrides` replace whole answers. Every
// test starts a fresh generation with reset(): its own URL prefix and keyring service, so that
// late requests of an earlier test count for nothing.
class PanelService final
{
public:
    PanelService() = default;
    Q_DISABLE_COPY_MOVE(PanelService)

    [[nodiscard]] bool start();
    void reset();

    QHash<QString, QJsonValue> data; // operation → the data of its answer
    QHash<QString, CannedResponse> overrides; // operation → a different answer

    // The operations of this generation's requests, in the order they arrived; sorted.
    [[nodiscard]] QStringList ops() const;
    [[nodiscard]] QStringList opSet() const;
    [[nodiscard]] qsizetype count(const QString &op) const { return ops().count(op); }
    // The body of the last request of `op`.
    [[nodiscard]] QJsonObject bodyOf(const QString &op) const;
    void clearRequests() { m_server.clearRequests(); }

    // A login store with its own keyring service: holding a token (signed in once bootstrapped)
    // or not; bootstrapped or still checking.
    [[nodiscard]] std::unique_ptr<AuthStore> makeAuth(bool signedIn = true, bool bootstrap = true);
    [[nodiscard]] std::unique_ptr<ReminderStore> makeStore();

    // The operations a full refresh sends, sorted.
    static const QStringList fullRefresh;

private:
    [[nodiscard]] QString prefix() const;
    [[nodiscard]] CannedResponse answer(const RecordedRequest &request) const;

    LoopbackHttpServer m_server;
    int m_generation = 0;
};

} // namespace tokala::test

#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>

namespace tokala::devserver {

// One HTTP answer, ready to be written.
struct Reply final {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json; charset=utf-8");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // {"code":0,"msg":"ok","data":…}
    [[nodiscard]] static Reply ok(const QJsonValue &data);
    // {"code":N,"msg":"…"} with HTTP 200.
    [[nodiscard]] static Reply failure(const Failure &failure);
    [[nodiscard]] static Reply of(const Outcome<QJsonObject> &outcome);
    // An HTTP error with an envelope body that says the same.
    [[nodiscard]] static Reply httpError(int status, const QString &msg);
    [[nodiscard]] static Reply html(const QByteArray &page, int status = 200);
    // 303 to `location`.
    [[nodiscard]] static Reply seeOther(const QByteArray &location);
    [[nodiscard]] static Reply bytes(const QByteArray &body, const QByteArray &contentType);
};

[[nodiscard]] QByteArray reasonPhrase(int status);

} // namespace tokala::devserver

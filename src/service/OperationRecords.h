#pragma once

#include "util/JsonDecode.h"

#include <QString>
#include <QStringList>

namespace tokala {

// The answer to creating or updating a reminder: whether the service cleaned up the title.
struct TitleAck final {
    bool titleSanitized = false;

    // Never fails: anything but a JSON object holding a boolean `title_sanitized` reads false.
    [[nodiscard]] static json::Decoded<TitleAck> fromJson(const QJsonValue &value);

    bool operator==(const TitleAck &) const = default;
};

// The mini-program's QR code, as text. `qrcode` is required.
struct MiniProgramCode final {
    QString qrcode;

    [[nodiscard]] static json::Decoded<MiniProgramCode> fromJson(const QJsonValue &value);

    bool operator==(const MiniProgramCode &) const = default;
};

// A link that opens the mini-program. `url` is required.
struct MiniProgramLink final {
    QString url;

    [[nodiscard]] static json::Decoded<MiniProgramLink> fromJson(const QJsonValue &value);

    bool operator==(const MiniProgramLink &) const = default;
};

// The field kinds a scene form may use that this client can render, sent with the store list
// request so that the service leaves out scenes we could not show.
[[nodiscard]] const QStringList &storeCapabilities();

} // namespace tokala

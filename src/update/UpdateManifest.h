#pragma once

#include "util/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tokala::update {

// The newest published release, as the update feed describes it.
struct UpdateManifest final {
    QString version; // dotted numbers
    QString notes; // release notes
    QString url; // the package; the installer accepts only https
    QString sha256; // of the package, hex, any letter case
    qint64 size = 0; // of the package, in bytes; the download stops beyond it
    std::optional<QString> minOs; // carried, not acted on

    friend bool operator==(const UpdateManifest &, const UpdateManifest &) = default;
};

// The feed's answer: {"code": <integer>, "data": <manifest, or null / absent for no release>}.
namespace UpdateEnvelope {

// Bounds the answer read from the feed; a real one is a few hundred bytes.
inline constexpr qint64 maxBytes = 64 * 1024;

// The manifest the answer offers (none when `data` is null or absent), or why the answer does
// not read as one (for the log). Other keys are ignored; the required ones must have their type.
[[nodiscard]] Expected<std::optional<UpdateManifest>, QString> decode(const QByteArray &body);

} // namespace UpdateEnvelope

} // namespace tokala::update

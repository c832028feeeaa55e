#pragma once

#include <QString>

#include <optional>

namespace tokala::update::BundleLocation {

// The application folder ("….app") a program runs from: the parent of the "bin" folder that
// holds it, after resolving links. None for a program outside such a folder (a build tree).
[[nodiscard]] std::optional<QString> ofProgram(const QString &programPath);

// Whether this user can replace the folder in place: the folder and the one holding it must
// both be writable (a system-wide install is not).
[[nodiscard]] bool replaceable(const QString &bundle);

} // namespace tokala::update::BundleLocation

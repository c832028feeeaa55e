#pragma once

#include <QByteArray>
#include <QString>

namespace tokala::devserver {

// QR codes as PNG images (libqrencode draws the modules).
namespace qrcode {

// The PNG of a QR code for `text`: `moduleSize` pixels per module and a quiet zone of four
// modules; empty when the text cannot be encoded.
[[nodiscard]] QByteArray png(const QString &text, int moduleSize = 6);
// The same as a "data:image/png;base64,…" URL, the form the client reads.
[[nodiscard]] QString pngDataUrl(const QString &text, int moduleSize = 6);

} // namespace qrcode

} // namespace tokala::devserver

#pragma once

#include "update/UpdateError.h"
#include "util/Expected.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace tokala::update {

// Streams an update package to a file.
namespace PackageDownload {

// Told the share of the package received so far, in steps of just over 2 %, and only when the
// server announced the length.
using Progress = std::function<void(double fraction)>;

struct Request final {
    QUrl url;
    QString filePath; // created (mode 0600); must not exist yet
    qint64 maxBytes = 0; // the package's size from its manifest: a longer body is refused
    Progress progress;
};

// Fails with "下载失败（<status>）" unless the answer is HTTP 200 (0 stands for no HTTP status),
// with UpdateTexts::tooLarge the moment the body (or its announced length) passes `maxBytes`,
// and with the transport's or the file system's description otherwise.
[[nodiscard]] QCoro::Task<Expected<void, UpdateError>> fetch(Request request);

} // namespace PackageDownload

} // namespace tokala::update

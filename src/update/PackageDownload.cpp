/*
 * Downloads one package into a new file while checking each chunk against the HTTP status and the
 * manifest's size. fetch creates the file and connects the reply's metaDataChanged and readyRead
 * signals to checkHeaders and readAvailable, which share one Transfer and abort the reply through
 * stop when a rule breaks. When the reply is done, fetch reads the last bytes, closes the file and
 * reports, in order, the failure stop recorded, a transport error, a bad status or a file error.
 */
#include "update/PackageDownload.h"

#include "service/CertificateTrust.h"
#include "service/NetworkErrorText.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace tokala::update {
namespace {

// setTransferTimeout counts idle time: the request is aborted only when no data moves for this
// long, not when the whole download takes longer.
constexpr int idleTimeoutMs = 60 * 1000;
// Progress is reported when it moved by more than this since the last report.
constexpr double progressStep = 0.02;

// Lets the manager and reply live across the coroutine's suspensions and be deleted from the event
// loop rather than inside their own signal handling.
struct LaterDeleter final {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// What the reading side of one download knows; the reply's signals update it.
struct Transfer final {
    QFile file;
    qint64 maxBytes = 0;
    qint64 expected = -1;
    qint64 received = 0;
    double lastReported = 0;
    bool statusChecked = false;
    std::optional<UpdateError> failure; // set when we stopped the transfer ourselves
};

int httpStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

void stop(Transfer &transfer, QNetworkReply &reply, UpdateError failure)
{
    // Only the first reason is kept, so a later stop cannot overwrite the one that ended the
    // transfer.
    if (!transfer.failure)
        transfer.failure = std::move(failure);
    reply.abort();
}

// Checks the status and announced length once, when the headers are in.
void checkHeaders(Transfer &transfer, QNetworkReply &reply)
{
    // readAvailable calls this on every chunk, and metaDataChanged may fire more than once, so the
    // flag limits the check to the first call.
    if (transfer.statusChecked)
        return;
    transfer.statusChecked = true;
    const int status = httpStatus(reply);
    if (status != 200) {
        stop(transfer, reply, {UpdateTexts::downloadFailed(status), {}});
        return;
    }
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    // A missing Content-Length stays -1, which passes the size check and turns progress reports
    // off.
    transfer.expected = length.isValid() ? length.toLongLong() : -1;
    if (transfer.expected > transfer.maxBytes)
        stop(transfer, reply,
            {UpdateTexts::tooLarge,
                QStringLiteral("announced %1 bytes, manifest %2")
                    .arg(transfer.expected)
                    .arg(transfer.maxBytes)});
}

void readAvailable(
    Transfer &transfer, QNetworkReply &reply, const PackageDownload::Progress &progress)
{
    checkHeaders(transfer, reply);
    if (transfer.failure)
        return;
    const QByteArray chunk = reply.readAll();
    transfer.received += chunk.size();
    // Counted before writing, so bytes past the limit never reach the file: with maxBytes 1000,
    // chunks of 600 and 500 reach 1100 and stop on the second.
    if (transfer.received > transfer.maxBytes) {
        stop(transfer, reply,
            {UpdateTexts::tooLarge,
                QStringLiteral("received more than the manifest's %1 bytes")
                    .arg(transfer.maxBytes)});
        return;
    }
    if (transfer.file.write(chunk) != chunk.size()) {
        stop(transfer, reply,
            {QStringLiteral("写不进 %1：%2")
                    .arg(transfer.file.fileName(), transfer.file.errorString()),
                {}});
        return;
    }
    if (transfer.expected > 0 && progress) {
        const double fraction = static_cast<double>(transfer.received) / transfer.expected;
        // The fraction must grow by more than 0.02 since the last report: at 0.015 nothing
        // happens, at 0.025 it reports and 0.025 becomes the new base.
        if (fraction - transfer.lastReported > progressStep) {
            transfer.lastReported = fraction;
            progress(fraction);
        }
    }
}

} // namespace

QCoro::Task<Expected<void, UpdateError>> PackageDownload::fetch(Request request)
{
    // Shared with the signal lambdas, so the state lives as long as any connection that uses it.
    const auto transfer = std::make_shared<Transfer>();
    transfer->maxBytes = request.maxBytes;
    transfer->file.setFileName(request.filePath);
    // NewOnly fails when the path already exists, so an existing file is never overwritten.
    if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        co_return unexpected(UpdateError {
            QStringLiteral("建不了 %1：%2").arg(request.filePath, transfer->file.errorString()),
            {}});
    }
    transfer->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    CertificateTrust::prepareFor(request.url);
    QNetworkRequest httpRequest(request.url);
    httpRequest.setTransferTimeout(idleTimeoutMs);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(httpRequest));
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw,
        [transfer, raw] { checkHeaders(*transfer, *raw); });
    QObject::connect(raw, &QNetworkReply::readyRead, raw,
        [transfer, raw, progress = request.progress] { readAvailable(*transfer, *raw, progress); });

    co_await raw;
    // With the lambdas gone, the read below is the only one left.
    raw->disconnect();
    if (!transfer->failure && raw->error() == QNetworkReply::NoError)
        readAvailable(*transfer, *raw, request.progress); // whatever came with the last signal
    transfer->file.close();

    if (transfer->failure)
        co_return unexpected(*transfer->failure);
    if (raw->error() != QNetworkReply::NoError) {
        const int status = httpStatus(*raw);
        // A transport error that comes with a non-200 status is reported by its status.
        if (status != 0 && status != 200)
            co_return unexpected(UpdateError {UpdateTexts::downloadFailed(status), {}});
        co_return unexpected(UpdateError {networkErrorText(raw->error()), raw->errorString()});
    }
    if (httpStatus(*raw) != 200)
        co_return unexpected(UpdateError {UpdateTexts::downloadFailed(httpStatus(*raw)), {}});
    // close flushes buffered data, so a write error that shows only then is caught by checking the
    // file's error afterwards.
    if (transfer->file.error() != QFileDevice::NoError)
        co_return unexpected(UpdateError {
            QStringLiteral("写不进 %1：%2").arg(request.filePath, transfer->file.errorString()),
            {}});
    co_return {};
}

} // namespace tokala::update

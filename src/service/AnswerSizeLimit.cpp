#include "service/AnswerSizeLimit.h"

#include <QNetworkReply>

namespace tokala {
namespace {

const char *const tooLargeProperty = "tokala.answerTooLarge";

void abortWhenOver(QNetworkReply *reply, qint64 size, qint64 limit)
{
    if (size <= limit || answerTooLarge(*reply))
        return;
    reply->setProperty(tooLargeProperty, true);
    reply->abort();
}

} // namespace

void limitAnswerSize(QNetworkReply *reply, qint64 limit)
{
    // The announced length comes with the headers, before any of the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid())
            abortWhenOver(reply, announced.toLongLong(), limit);
    });
    // Each arrival of body bytes, as it happens: Qt reports download progress at most every
    // 100 ms, and a fast sender gets tens of megabytes through in that time.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
        [reply, limit] { abortWhenOver(reply, reply->bytesAvailable(), limit); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [reply, limit](qint64 received, qint64 total) {
            abortWhenOver(reply, std::max(received, total), limit);
        });
}

bool answerTooLarge(const QNetworkReply &reply)
{
    return reply.property(tooLargeProperty).toBool();
}

} // namespace tokala

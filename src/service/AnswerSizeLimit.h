#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace tokala {

// Aborts `reply` the moment its answer is announced as, or grows, larger than `limit` bytes, so
// that no answer is ever read whole when it is far larger than any real one. Call before the
// answer arrives.
void limitAnswerSize(QNetworkReply *reply, qint64 limit);
// Whether `reply` was aborted by its limit.
[[nodiscard]] bool answerTooLarge(const QNetworkReply &reply);

} // namespace tokala

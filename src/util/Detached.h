#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace tokala {

// Lets `task` run to its end with nobody awaiting it; its frame frees itself when it finishes.
// The coroutine must follow the lifetime rule of docs/coroutines.md: it holds its owner by a
// guard and checks it after every await.
void startDetached(QCoro::Task<> task);

// The same, and `then` runs once the task has finished, only if `owner` still exists.
void startDetached(QCoro::Task<> task, const QObject *owner, std::function<void()> then);

} // namespace tokala

#pragma once

#include "FakeReminderService.h"

#include <QJsonValue>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace tokala::bench {

// The loopback service on a thread of its own.
class ServiceThread final
{
public:
    ServiceThread();
    ~ServiceThread();
    Q_DISABLE_COPY_MOVE(ServiceThread)

    // Runs `work` on the service's thread and returns when it is done.
    void run(const std::function<void()> &work);

    // The data the service answers an operation with.
    void serve(const QString &operation, const QJsonValue &data);

    // Between the calls of run() the service only reads what they set up.
    [[nodiscard]] test::FakeReminderService &service() { return *m_service; }

private:
    QThread m_thread;
    QObject *m_context = new QObject; // lives on m_thread, deleted when it finishes
    std::unique_ptr<test::FakeReminderService> m_service;
};

} // namespace tokala::bench

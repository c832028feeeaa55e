/*
 * Owns a thread and a context object on it; queued calls to that object run the loopback service's
 * setup, data changes and teardown on the thread, and each call blocks the caller until it is
 * done.
 */
#include "ServiceThread.h"

namespace tokala::bench {

ServiceThread::ServiceThread()
{
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
    run([this] {
        m_service = std::make_unique<test::FakeReminderService>();
        if (!m_service->start())
            qFatal("the loopback service did not start");
        m_service->reset();
    });
}

ServiceThread::~ServiceThread()
{
    // The service is destroyed on its own thread before the thread is told to quit.
    run([this] { m_service.reset(); });
    m_thread.quit();
    m_thread.wait();
}

void ServiceThread::run(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

void ServiceThread::serve(const QString &operation, const QJsonValue &data)
{
    run([&] { m_service->data.insert(operation, data); });
}

} // namespace tokala::bench

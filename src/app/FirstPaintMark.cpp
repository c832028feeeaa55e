#include "app/FirstPaintMark.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace tokala {
namespace {

qint64 milliseconds(const timeval &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_usec / 1000;
}

qint64 cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// Since the process started: its start time in /proc/self/stat counts clock ticks since boot.
qint64 wallMilliseconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.read(4096);
    // The command name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int startTimeField = 19; // field 22 of the whole line
    bool ok = false;
    const qint64 startTicks = fields.value(startTimeField).toLongLong(&ok);
    timespec now {};
    if (!ok || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    return nowMs - startTicks * 1000 / ticksPerSecond;
}

} // namespace

FirstPaintMark::FirstPaintMark(QWidget *window, QString file, QString contentName)
    : QObject(window)
    , m_window(window)
    , m_file(std::move(file))
    , m_contentName(std::move(contentName))
{
    // A window covered by its content gets no paint event itself, so every widget's paint is
    // looked at (only until the marks are written).
    QCoreApplication::instance()->installEventFilter(this);
}

void FirstPaintMark::watch(QWidget *window, const QString &file, const QString &contentName)
{
    if (window && !file.isEmpty())
        new FirstPaintMark(window, file, contentName); // owned by the window
}

QByteArray FirstPaintMark::line(const QByteArray &mark, qint64 cpuMs, qint64 wallMs)
{
    return mark + " cpu_ms=" + QByteArray::number(cpuMs) + " wall_ms=" + QByteArray::number(wallMs)
        + '\n';
}

bool FirstPaintMark::eventFilter(QObject *watched, QEvent *event)
{
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (event->type() != QEvent::Paint || !widget || widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    if (!m_windowPainted) {
        m_windowPainted = true;
        markSoon("first-paint");
    }
    if (m_contentName.isEmpty() || insideContent(widget)) {
        QCoreApplication::instance()->removeEventFilter(this);
        if (!m_contentName.isEmpty())
            markSoon("content-paint");
        QTimer::singleShot(0, this, &QObject::deleteLater);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintMark::markSoon(const QByteArray &mark)
{
    // Taken once the paint has returned, so that it counts.
    QTimer::singleShot(0, this, [this, mark] {
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line(mark, cpuMilliseconds(), wallMilliseconds()));
    });
}

bool FirstPaintMark::insideContent(const QWidget *widget) const
{
    for (const QWidget *ancestor = widget; ancestor && ancestor != m_window;
         ancestor = ancestor->parentWidget()) {
        if (ancestor->objectName() == m_contentName)
            return true;
    }
    return false;
}

} // namespace tokala

/*
 * A nested event loop that a single-shot timer quits after `ms` milliseconds.
 */
#include "EventLoopStall.h"

#include <QEventLoop>

namespace tokala::bench {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace tokala::bench

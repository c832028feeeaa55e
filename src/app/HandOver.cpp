/*
 * Gives up the single-instance socket, starts the program detached, and when that fails reopens a
 * server on the same path, dropping it again if it cannot listen.
 */
#include "app/HandOver.h"

#include "util/Logging.h"

#include <QProcess>

namespace tokala {

bool handOver(std::unique_ptr<SingleInstance> &instance, const QString &program)
{
    // The path is read before the reset because it is needed to listen again if the start fails.
    const QString socketPath = instance ? instance->socketPath() : QString();
    instance.reset(); // closing the server removes its socket
    if (QProcess::startDetached(program, {}))
        return true;
    qCWarning(lcUpdate).noquote() << QStringLiteral("重启失败：启动不了 ") + program;
    if (!socketPath.isEmpty()) {
        instance = std::make_unique<SingleInstance>(socketPath);
        if (instance->start() != SingleInstance::Outcome::listening)
            instance.reset();
    }
    return false;
}

} // namespace tokala

#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tokala::test {

// Collects the log lines written while it lives, as the system log shows them (the category's
// tag, then the message text: see logLine()), instead of printing them.
class LogCapture final
{
public:
    LogCapture();
    ~LogCapture();
    Q_DISABLE_COPY_MOVE(LogCapture)

    [[nodiscard]] QStringList lines() const;
    // Lines whose category is `category` (e.g. "tokala.api").
    [[nodiscard]] QStringList lines(const char *category) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
};

} // namespace tokala::test

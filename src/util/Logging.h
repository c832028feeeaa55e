#pragma once

#include <QLoggingCategory>
#include <QString>

// One category per log tag. installLogFormat() (called first thing in main()) prints each line as
// the category's bracketed tag followed by the message text and nothing else, so the system log
// (standard error, kept by journald in a desktop session) shows e.g. "[notify] 已排 3 条本地通知".
// Messages therefore never write their tag themselves.
Q_DECLARE_LOGGING_CATEGORY(lcApi) // "[API] "
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // "[settings] "
Q_DECLARE_LOGGING_CATEGORY(lcApp) // "[app] "
Q_DECLARE_LOGGING_CATEGORY(lcKeychain) // "[Keychain] "
Q_DECLARE_LOGGING_CATEGORY(lcLogin) // "[login] "
Q_DECLARE_LOGGING_CATEGORY(lcTime) // the clock synchronisation ("校时失败。…", no tag)
Q_DECLARE_LOGGING_CATEGORY(lcNotify) // "[notify] "
Q_DECLARE_LOGGING_CATEGORY(lcSound) // "[sound] "
Q_DECLARE_LOGGING_CATEGORY(lcMiniProgram) // "[mp] "
Q_DECLARE_LOGGING_CATEGORY(lcLaunch) // "[launch] "
Q_DECLARE_LOGGING_CATEGORY(lcUpdate) // "[update] "
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "[store] "

namespace tokala {

// The line as printed: the tag of the message's category, then the message. Messages of other
// categories (Qt's own warnings, say) and of lcTime come out as they are.
[[nodiscard]] QString logLine(const QMessageLogContext &context, const QString &message);

// Makes every message, from any thread, print as its logLine() on standard error, one line per
// message and never mixed with another thread's line.
void installLogFormat();

} // namespace tokala

#pragma once

#include <QLoggingCategory>

// One category per log tag. Each line is written exactly as the message text says, including its
// bracketed tag; main() sets the message pattern to the bare message, so the system log (standard
// error, kept by journald in a desktop session) shows nothing else.
Q_DECLARE_LOGGING_CATEGORY(lcApi) // "[API] "
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // "[settings] "
Q_DECLARE_LOGGING_CATEGORY(lcApp) // "[app] "
Q_DECLARE_LOGGING_CATEGORY(lcKeychain) // "[Keychain] "
Q_DECLARE_LOGGING_CATEGORY(lcLogin) // "[login] "
Q_DECLARE_LOGGING_CATEGORY(lcTime) // the clock synchronisation ("校时失败。…", no tag)
Q_DECLARE_LOGGING_CATEGORY(lcNotify) // "[notify] "
Q_DECLARE_LOGGING_CATEGORY(lcSound) // "[sound] "

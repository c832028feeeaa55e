#include "util/Logging.h"

Q_LOGGING_CATEGORY(lcApi, "tokala.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "tokala.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "tokala.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcKeychain, "tokala.keychain", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogin, "tokala.login", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTime, "tokala.time", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotify, "tokala.notify", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "tokala.sound", QtInfoMsg)

// Stores a login token in the session's keyring the way the program does, for tests that start
// the real program signed in: tokala_store_token <token>. Exit status 0 once the keyring holds it.
#include "AwaitTask.h"

#include "account/Keychain.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tokala_store_token <token>\n");
        return 2;
    }
    const QString token = QString::fromLocal8Bit(argv[1]);
    const QString account = tokala::Keychain::tokenAccount.toString();
    const tokala::Keychain keychain;
    tokala::test::awaitTask(keychain.set(token, account));
    const std::optional<QString> stored = tokala::test::awaitTask(keychain.get(account));
    return stored == token ? 0 : 1;
}

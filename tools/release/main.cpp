// tokala-release: makes the developer's signing key, signs application folders and packs a
// signed folder into an update package with its feed manifest (docs/update.md).
#include "ReleaseCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <map>

using namespace tokala::release;

namespace {

using Command = int (*)(const ReleaseOptions &);

// A static std::map, built on first use, maps each command name to its handler; lookup is exact
// and case-sensitive.
const std::map<QString, Command> &commands()
{
    static const std::map<QString, Command> table {
        {QStringLiteral("keygen"), ReleaseCommands::keygen},
        {QStringLiteral("sign"), ReleaseCommands::sign},
        {QStringLiteral("verify"), ReleaseCommands::verify},
        {QStringLiteral("identity"), ReleaseCommands::identity},
        {QStringLiteral("manifest"), ReleaseCommands::manifest},
        {QStringLiteral("pack"), ReleaseCommands::pack},
    };
    return table;
}

// Shown in --help through the description, and again after an unknown-command error.
const QString usage = QStringLiteral(
    "  keygen KEY.pem                      新建 Ed25519 私钥（mode 0600），打印开发者标识\n"
    "  sign --key KEY.pem FOLDER.app       就地签名文件夹，打印开发者标识\n"
    "  verify FOLDER.app                   检查签名，打印开发者标识\n"
    "  identity FOLDER.app                 打印文件夹所带公钥的开发者标识\n"
    "  manifest FOLDER.app                 打印签名所覆盖的清单文本\n"
    "  pack --key KEY.pem --version V --notes TEXT --url-base BASE [--force] FOLDER.app OUTDIR\n"
    "                                      签名并写出 OUTDIR/tokala-V.zip 与 "
    "OUTDIR/manifest.json\n");

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tokala-release"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("嘟卡提醒的签名与发布工具\n\n") + usage);
    parser.addHelpOption();
    const QCommandLineOption key(
        QStringLiteral("key"), QStringLiteral("私钥 PEM 文件"), QStringLiteral("KEY.pem"));
    const QCommandLineOption version(
        QStringLiteral("version"), QStringLiteral("版本号（点分数字）"), QStringLiteral("V"));
    const QCommandLineOption notes(
        QStringLiteral("notes"), QStringLiteral("更新说明"), QStringLiteral("TEXT"));
    const QCommandLineOption urlBase(QStringLiteral("url-base"),
        QStringLiteral("下载地址前缀：https://… 或 {packages}"), QStringLiteral("BASE"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("覆盖已有的包"));
    parser.addOptions({key, version, notes, urlBase, force});
    parser.addPositionalArgument(QStringLiteral("command"),
        QStringLiteral("keygen | sign | verify | identity | manifest | pack"));
    // process handles --help and rejects unknown options by exiting before any command runs.
    parser.process(application);

    // takeFirst removes the command name, so options.arguments holds only the positional arguments
    // after it: "pack A.app out" yields {"A.app", "out"}.
    QStringList positional = parser.positionalArguments();
    const auto command
        = positional.isEmpty() ? commands().end() : commands().find(positional.takeFirst());
    // A missing or unknown command exits with 2, the same status the commands use for a wrong
    // command line.
    if (command == commands().end()) {
        QTextStream(stderr) << "tokala-release: 未知命令（unknown command）\n" << usage;
        return 2;
    }
    // Options that were not given come back as empty strings; each command decides which ones it
    // needs.
    const ReleaseOptions options {parser.value(key), parser.value(version), parser.value(notes),
        parser.value(urlBase), parser.isSet(force), positional};
    return command->second(options);
}

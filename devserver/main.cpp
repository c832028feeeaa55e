// tokala-devserver: the stand-in reminder service for developing and testing the desktop client.
#include "Clock.h"
#include "Server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

using namespace tokala::devserver;

namespace {

// Uses XDG_DATA_HOME, falling back to HOME/.local/share; the tokala-devserver folder is not
// created here.
QString defaultDataFile()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/tokala-devserver/devserver.sqlite");
}

// The server options plus the listening port, which ServerOptions does not hold.
struct Parsed final {
    ServerOptions options;
    quint16 port = 8787;
};

// Prints the reason and returns nothing when a value is out of range or options clash.
// QCommandLineParser::process itself exits for --help and unknown options. Settings with no option
// here, such as the delivery interval and the frontend limits, keep their ServerOptions defaults.
std::optional<Parsed> parse(const QCoreApplication &app, QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in reminder service for tokala: the service API under /mp/api, a phone page at "
        "/phone that approves QR logins, and operator endpoints under /admin."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0: any free port)."), QStringLiteral("N"),
        QStringLiteral("8787"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("SQLite data file."),
        QStringLiteral("FILE"), defaultDataFile());
    const QCommandLineOption seed(QStringLiteral("seed-demo"),
        QStringLiteral("Create the demo account and its data when absent."));
    const QCommandLineOption approve(QStringLiteral("auto-approve"),
        QStringLiteral("Approve every login for the demo account after SECONDS."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption manifest(QStringLiteral("manifest"),
        QStringLiteral("Update manifest (JSON) served at /mp/api/desktop/latest."),
        QStringLiteral("FILE"));
    const QCommandLineOption packages(QStringLiteral("packages"),
        QStringLiteral("Folder served at /mp/api/desktop/packages/<name>."), QStringLiteral("DIR"));
    const QCommandLineOption cert(QStringLiteral("tls-cert"),
        QStringLiteral("Serve HTTPS with this PEM certificate (needs --tls-key)."),
        QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("tls-key"),
        QStringLiteral("PEM private key for --tls-cert."), QStringLiteral("FILE"));
    const QCommandLineOption fault(QStringLiteral("fault"),
        QStringLiteral("Fault on a path, e.g. reminder-crud=http:503 (repeatable)."),
        QStringLiteral("PATH=SPEC"));
    parser.addOptions({port, data, seed, approve, manifest, packages, cert, key, fault});
    parser.process(app);

    Parsed parsed;
    bool ok = false;
    // toUInt refuses negative or non-numeric text. The range test is still needed because uint
    // holds more than a port.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535) {
        std::fprintf(stderr, "tokala-devserver: --port wants a number from 0 to 65535\n");
        return std::nullopt;
    }
    parsed.port = static_cast<quint16>(portNumber);
    ServerOptions &options = parsed.options;
    options.dataFile = parser.value(data);
    options.seedDemo = parser.isSet(seed);
    // The value is set only when --auto-approve is given. Zero is accepted, while negative or
    // non-numeric text stops the program.
    if (parser.isSet(approve)) {
        const qint64 seconds = parser.value(approve).toLongLong(&ok);
        if (!ok || seconds < 0) {
            std::fprintf(stderr, "tokala-devserver: --auto-approve wants whole seconds\n");
            return std::nullopt;
        }
        options.autoApproveSeconds = seconds;
    }
    options.manifestFile = parser.value(manifest);
    options.packagesDir = parser.value(packages);
    // Either both TLS files or neither; with neither, the server speaks plain HTTP.
    if (parser.isSet(cert) != parser.isSet(key)) {
        std::fprintf(stderr, "tokala-devserver: --tls-cert and --tls-key go together\n");
        return std::nullopt;
    }
    if (parser.isSet(cert))
        options.tls = TlsFiles {parser.value(cert), parser.value(key)};
    // Every --fault occurrence, in order; they are checked only when the server starts.
    options.faults = parser.values(fault);
    return parsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tokala-devserver"));
    QCommandLineParser parser;
    const std::optional<Parsed> parsed = parse(app, parser);
    // Exit status 2 means bad arguments, and 1 below means the server could not start.
    if (!parsed)
        return 2;
    // Declared before the server so it is destroyed after it, as Server requires.
    SystemClock clock;
    Server server(parsed->options, clock);
    if (const std::optional<QString> error = server.start(parsed->port)) {
        std::fprintf(stderr, "tokala-devserver: %s\n", qPrintable(*error));
        return 1;
    }
    // The base URL goes alone to stdout, which lets a caller read the chosen port when --port 0
    // was given. The phone page note goes to stderr.
    QTextStream(stdout) << "tokala-devserver listening on " << server.baseUrl() << Qt::endl;
    QTextStream(stderr) << "tokala-devserver: the phone page is " << server.origin() << "/phone"
                        << Qt::endl;
    // Runs the event loop that serves requests and fires the delivery timer until the application
    // quits.
    return QCoreApplication::exec();
}

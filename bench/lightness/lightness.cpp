// bench_lightness: tokala beside a bare Qt tray program (bench_bare_tray), started alternately,
// round after round, and the figures of each start side by side:
//
//   - resident memory (VmRSS) and private anonymous memory (smaps_rollup) a few seconds after
//     the first paint, tokala signed in with 100 reminders of the stand-in service, offscreen;
//   - the CPU time from the start to the first painted window, as the program marks it itself
//     (TOKALA_FIRST_PAINT_MARK, app/FirstPaintMark.cpp, which both programs are built with), and
//     for tokala also to the first paint of its reminders, beside the bare program's first paint;
//   - the wake-ups per second while it sits hidden in the tray (--autostart) on a virtual X
//     server: the context switches of all its threads over a quiet stretch.
//
// It prints min / median / max of each, of the ratio tokala / bare, and the goals. It runs itself
// in a private D-Bus session with an unlocked keyring (tests/support/with-keyring) on a virtual X
// server (xvfb-run), and offers a system tray on that bus. Everything it starts talks only to
// 127.0.0.1. Always exits 0 unless it cannot measure at all: it is a benchmark, not a test.
#include "Figures.h"
#include "ProcReadings.h"
#include "StandIn.h"
#include "Subject.h"
#include "TrayWatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tokala::bench;

constexpr const char *sessionMarker = "TOKALA_LIGHTNESS_SESSION";
constexpr int markLimitMs = 20'000;
constexpr int tokenLimitMs = 30'000;
constexpr double kibPerMib = 1024;

struct Settings final {
    int rounds = 5;
    int reminders = 100;
    int settleMs = 3'000; // from the first paint to the memory readings
    int idleSettleMs = 10'000; // from the start to the first count of wake-ups
    int idleMs = 30'000; // between the two counts
    QString mapsFolder; // where each program's last /proc/<pid>/smaps is kept, when set
    QString tokala = QStringLiteral(TOKALA_BINARY); // or a wrapper that starts it
    QString bare = QStringLiteral(BARE_TRAY_BINARY); // likewise
};

struct Programs final {
    QString tokala;
    QString bare;
};

// What one start with its window measured; the CPU time is missing when the program did not
// mark its first paint.
struct StartFigures final {
    double residentMiB = 0;
    double anonymousMiB = 0;
    std::optional<double> firstPaintCpuMs;
    std::optional<double> contentPaintCpuMs; // tokala's reminders; the bare program has none
};

void report(const QString &line)
{
    QTextStream(stderr) << "bench_lightness: " << line << Qt::endl;
}

// Starts this program again inside a private D-Bus session with a keyring, on a virtual X server;
// returns only when that cannot be done.
void enterSession(int argc, char **argv)
{
    qputenv(sessionMarker, "1");
    std::vector<std::string> words {WITH_KEYRING};
    if (!QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        words.insert(words.end(),
            {"xvfb-run", "--auto-servernum", "--server-args=-screen 0 1280x1024x24 -nolisten tcp"});
    // This very executable: the wrappers would read /proc/self/exe as their own.
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(length > 0 ? std::size_t(length) : 0);
    words.push_back(length > 0 ? self : std::string(argv[0]));
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    std::vector<char *> arguments;
    for (std::string &word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execv(arguments.front(), arguments.data());
    std::perror("bench_lightness: cannot start the private session");
}

// The CPU time of a mark ("first-paint", "content-paint") in the mark file.
std::optional<qint64> markedCpuMs(const QString &markFile, const QString &mark)
{
    QFile file(markFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpression cpu(
        QStringLiteral("^%1 cpu_ms=(\\d+)").arg(mark), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = cpu.match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? std::optional(match.captured(1).toLongLong()) : std::nullopt;
}

// /proc files announce no size, so they are read to the end rather than copied.
void keepMaps(qint64 pid, const QString &copyStem)
{
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(copyStem + QStringLiteral(".smaps"));
    if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(maps.readAll());
}

// One start with its window, offscreen: the first paint's CPU time, then the memory once settled
// (from the start, when no first paint is marked).
std::optional<StartFigures> measureStart(
    const QString &program, const QString &apiBase, const Settings &settings)
{
    Subject subject(program, {}, {apiBase, QStringLiteral("offscreen")});
    std::optional<qint64> cpuMs;
    const bool marked = waitFor(
        [&] {
            cpuMs = markedCpuMs(subject.markFile(), QStringLiteral("first-paint"));
            return cpuMs || !subject.running();
        },
        markLimitMs);
    if (!marked || !cpuMs)
        report(QStringLiteral("%1 did not mark its first paint").arg(program));
    spin(settings.settleMs);
    const std::optional<qint64> resident = proc::residentKiB(subject.pid());
    const std::optional<qint64> anonymous = proc::anonymousKiB(subject.pid());
    if (!subject.running() || !resident || !anonymous) {
        report(QStringLiteral("%1 ended early:\n%2").arg(program, subject.logTail()));
        return std::nullopt;
    }
    if (!settings.mapsFolder.isEmpty())
        keepMaps(subject.pid(), settings.mapsFolder + u'/' + QFileInfo(program).fileName());
    StartFigures figures {double(*resident) / kibPerMib, double(*anonymous) / kibPerMib, {}, {}};
    if (cpuMs)
        figures.firstPaintCpuMs = double(*cpuMs);
    if (const std::optional<qint64> contentMs
        = markedCpuMs(subject.markFile(), QStringLiteral("content-paint")))
        figures.contentPaintCpuMs = double(*contentMs);
    return figures;
}

// One start hidden in the tray on the X server: context switches per second once settled.
std::optional<double> measureIdle(
    const QString &program, const QString &apiBase, const Settings &settings)
{
    Subject subject(program, {QStringLiteral("--autostart")}, {apiBase, QStringLiteral("xcb")});
    spin(settings.idleSettleMs);
    const proc::SwitchCounts before = proc::contextSwitches(subject.pid());
    spin(settings.idleMs);
    const proc::SwitchCounts after = proc::contextSwitches(subject.pid());
    if (!subject.running() || before.isEmpty() || after.isEmpty()) {
        report(QStringLiteral("%1 ended early in the tray:\n%2").arg(program, subject.logTail()));
        return std::nullopt;
    }
    return double(proc::switchesBetween(before, after)) * 1000 / settings.idleMs;
}

QList<Figure> emptyFigures()
{
    return {
        {QStringLiteral("resident memory, logged in, %1 reminders, offscreen"),
            QStringLiteral("MiB"), Figure::Goal::ratio, 1.3, {}, {}},
        {QStringLiteral("private (anonymous) memory"), QStringLiteral("MiB"), Figure::Goal::ratio,
            1.5, {}, {}},
        {QStringLiteral("start → first painted window, CPU time"), QStringLiteral("ms"),
            Figure::Goal::ratio, 1.5, {}, {}},
        {QStringLiteral("start → the reminders painted, CPU time (bare: its first paint)"),
            QStringLiteral("ms"), Figure::Goal::none, 0, {}, {}},
        {QStringLiteral("idle wake-ups per second, hidden in the tray (X11)"), QStringLiteral("/s"),
            Figure::Goal::value, 0.1, {}, {}},
    };
}

enum FigureIndex { residentRow, anonymousRow, firstPaintRow, contentPaintRow, wakeUpRow };

void addStarts(QList<Figure> &figures, const StartFigures &tokala, const StartFigures &bare)
{
    figures[residentRow].tokala.append(tokala.residentMiB);
    figures[residentRow].bare.append(bare.residentMiB);
    figures[anonymousRow].tokala.append(tokala.anonymousMiB);
    figures[anonymousRow].bare.append(bare.anonymousMiB);
    if (tokala.firstPaintCpuMs && bare.firstPaintCpuMs) {
        figures[firstPaintRow].tokala.append(*tokala.firstPaintCpuMs);
        figures[firstPaintRow].bare.append(*bare.firstPaintCpuMs);
    }
    if (tokala.contentPaintCpuMs && bare.firstPaintCpuMs) {
        figures[contentPaintRow].tokala.append(*tokala.contentPaintCpuMs);
        figures[contentPaintRow].bare.append(*bare.firstPaintCpuMs);
    }
}

// One round: each measurement of tokala directly followed by the same of the bare program.
void runRound(QList<Figure> &figures, const Programs &programs, const QString &apiBase,
    const Settings &settings)
{
    const std::optional<StartFigures> tokala = measureStart(programs.tokala, apiBase, settings);
    const std::optional<StartFigures> bare = measureStart(programs.bare, apiBase, settings);
    if (tokala && bare) // a round counts for a ratio only with both
        addStarts(figures, *tokala, *bare);
    if (settings.idleMs <= 0 || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    const std::optional<double> tokalaIdle = measureIdle(programs.tokala, apiBase, settings);
    const std::optional<double> bareIdle = measureIdle(programs.bare, apiBase, settings);
    if (tokalaIdle && bareIdle) {
        figures[wakeUpRow].tokala.append(*tokalaIdle);
        figures[wakeUpRow].bare.append(*bareIdle);
    }
}

std::optional<Settings> parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("tokala beside a bare Qt tray program: memory, start-up CPU, idle "
                       "wake-ups."));
    parser.addHelpOption();
    const Settings defaults;
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds (5)."),
        QStringLiteral("N"), QString::number(defaults.rounds));
    const QCommandLineOption reminders(QStringLiteral("reminders"),
        QStringLiteral("Reminders of the signed-in user (100)."), QStringLiteral("N"),
        QString::number(defaults.reminders));
    const QCommandLineOption settle(QStringLiteral("settle-seconds"),
        QStringLiteral("From the first paint to the memory readings (3)."), QStringLiteral("S"),
        QString::number(defaults.settleMs / 1000));
    const QCommandLineOption idleSettle(QStringLiteral("idle-settle-seconds"),
        QStringLiteral("From the start in the tray to the first count of wake-ups (10)."),
        QStringLiteral("S"), QString::number(defaults.idleSettleMs / 1000));
    const QCommandLineOption idle(QStringLiteral("idle-seconds"),
        QStringLiteral("Wake-ups are counted over this long (30; 0: not measured)."),
        QStringLiteral("S"), QString::number(defaults.idleMs / 1000));
    const QCommandLineOption maps(QStringLiteral("keep-maps"),
        QStringLiteral("Keeps each program's memory map (/proc/<pid>/smaps) of the last round in "
                       "this folder, to see where the memory goes."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption program(QStringLiteral("tokala"),
        QStringLiteral("Starts this instead of the tokala beside the benchmark, e.g. a script that "
                       "runs it under a profiler."),
        QStringLiteral("PROGRAM"), defaults.tokala);
    const QCommandLineOption bareProgram(QStringLiteral("bare"),
        QStringLiteral("Starts this instead of the bare program beside the benchmark."),
        QStringLiteral("PROGRAM"), defaults.bare);
    parser.addOptions({rounds, reminders, settle, idleSettle, idle, maps, program, bareProgram});
    parser.process(app);

    const auto number = [&](const QCommandLineOption &option, int minimum) -> std::optional<int> {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        return ok && value >= minimum ? std::optional(value) : std::nullopt;
    };
    const std::optional<int> values[] = {number(rounds, 1), number(reminders, 0), number(settle, 0),
        number(idleSettle, 0), number(idle, 0)};
    for (const std::optional<int> &value : values) {
        if (!value) {
            report(QStringLiteral("the options want whole numbers (see --help)"));
            return std::nullopt;
        }
    }
    return Settings {*values[0], *values[1], *values[2] * 1000, *values[3] * 1000,
        *values[4] * 1000, parser.value(maps), parser.value(program), parser.value(bareProgram)};
}

// The login token into the session's keyring, where tokala reads it at start.
bool storeToken(const QString &token)
{
    QProcess store;
    store.start(QStringLiteral(STORE_TOKEN_BINARY), {token});
    return store.waitForFinished(tokenLimitMs) && store.exitStatus() == QProcess::NormalExit
        && store.exitCode() == 0;
}

// The stand-in service with the signed-in user's reminders; what went wrong otherwise.
std::optional<QString> prepare(StandIn &standIn, int reminders)
{
    if (std::optional<QString> error = standIn.start())
        return error;
    if (std::optional<QString> error = standIn.signIn())
        return error;
    if (std::optional<QString> error = standIn.addReminders(reminders))
        return error;
    if (!storeToken(standIn.token()))
        return QStringLiteral("the keyring did not take the login token");
    return std::nullopt;
}

void printResults(QList<Figure> figures, const Settings &settings)
{
    figures[residentRow].name = figures[residentRow].name.arg(settings.reminders);
    QTextStream out(stdout);
    out << "\nlightness: tokala beside the bare Qt tray program, " << settings.rounds
        << " rounds (min / median / max; a goal is met when the median is within it)\n\n"
        << table(figures) << "\nREADME rows (medians):\n\n"
        << "| figure | tokala | bare | ratio now | goal |\n|---|---|---|---|---|\n"
        << readmeRows(figures) << Qt::flush;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet(sessionMarker)) {
        enterSession(argc, argv);
        return 1;
    }
    QCoreApplication app(argc, argv);
    const std::optional<Settings> settings = parse(app);
    if (!settings)
        return 2;

    TrayWatcher tray;
    if (!tray.start())
        report(QStringLiteral("no system tray on the session bus: tokala will look for one"));
    QTemporaryDir scratch;
    StandIn standIn(QStringLiteral(DEVSERVER_BINARY), scratch.path());
    if (const std::optional<QString> error = prepare(standIn, settings->reminders)) {
        report(*error);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        report(QStringLiteral("no X server (xvfb-run): the idle wake-ups are not measured"));

    const Programs programs {settings->tokala, settings->bare};
    QList<Figure> figures = emptyFigures();
    const QString loginUsed = standIn.tokenLastUsed();
    for (int round = 1; round <= settings->rounds; ++round) {
        report(QStringLiteral("round %1 of %2").arg(round).arg(settings->rounds));
        runRound(figures, programs, standIn.base(), *settings);
    }
    if (standIn.tokenLastUsed() == loginUsed)
        report(QStringLiteral("tokala never used its login: it was measured signed out"));
    report(
        QStringLiteral("tray icons registered with the system tray: %1").arg(tray.items().size()));
    printResults(figures, *settings);
    return 0;
}

// The main() of every benchmark: Google Benchmark's, with a Qt application around it, since the
// code measured uses the event loop, timers and the network. Built twice: with
// TOKALA_BENCH_WIDGETS for benchmarks of widgets (a QApplication that windows closing never
// quits), else with a QCoreApplication.
#ifdef TOKALA_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    // Google Benchmark takes its own options out of argv first; Qt then sees the rest.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const BenchApplication app(argc, argv);
#ifdef TOKALA_BENCH_WIDGETS
    QApplication::setQuitOnLastWindowClosed(false);
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

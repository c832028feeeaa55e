// The main() of every benchmark: Google Benchmark's, with a Qt application around it, since the
// code measured uses the event loop, timers and the network.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    // Google Benchmark takes its own options out of argv first; Qt then sees the rest.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

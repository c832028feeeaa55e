#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <ctime>

// Measuring how long the main thread's event loop stands still, shared by the benchmarks of
// widgets.
namespace tokala::bench {

[[nodiscard]] inline double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// Runs the event loop for `ms` milliseconds.
void spin(int ms);

// How long the event loop goes without a turn: a timer that fires on every turn notes the longest
// time between two of its ticks, per phase of one run of the work.
//
// On a busy computer the program is now and then not scheduled at all; the main thread's own CPU
// time between two ticks leaves most of that out (not all: a virtual machine's thread clock also
// runs while the host has taken the virtual CPU away).
class StallMeter final : public QObject
{
public:
    struct Stall final {
        double wall = 0; // ms between two ticks
        double cpu = 0; // ms of the main thread's CPU time between two ticks
    };

    StallMeter()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(0);
        connect(&m_tick, &QTimer::timeout, this, &StallMeter::tick);
    }
    Q_DISABLE_COPY_MOVE(StallMeter)

    // Starts a run; what earlier runs measured is forgotten.
    void start(const QString &phase)
    {
        m_longest.clear();
        m_phase = phase;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuTime();
        m_tick.start();
    }
    // From now on the gaps count for `phase`; the gap until now for the one before.
    void enter(const QString &phase)
    {
        tick();
        m_phase = phase;
    }
    void stop()
    {
        tick();
        m_tick.stop();
    }

    [[nodiscard]] Stall longest(const QString &phase) const { return m_longest.value(phase); }
    [[nodiscard]] Stall longest() const
    {
        Stall result;
        for (const Stall &stall : m_longest) {
            result.wall = qMax(result.wall, stall.wall);
            result.cpu = qMax(result.cpu, stall.cpu);
        }
        return result;
    }

private:
    static qint64 threadCpuTime()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuTime();
        Stall &worst = m_longest[m_phase];
        worst.wall = qMax(worst.wall, milliseconds(now - m_last));
        worst.cpu = qMax(worst.cpu, milliseconds(cpu - m_lastCpu));
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    QString m_phase;
    QMap<QString, Stall> m_longest;
};

// The longest stalls of several runs. One run's worst moment may be a neighbour's on a shared
// computer; the median over the runs is the program's own, the worst is reported beside it.
class StallRuns final
{
public:
    void add(const StallMeter::Stall &stall)
    {
        m_wall.push_back(stall.wall);
        m_cpu.push_back(stall.cpu);
    }
    [[nodiscard]] double medianWall() const { return median(m_wall); }
    [[nodiscard]] double medianCpu() const { return median(m_cpu); }
    [[nodiscard]] double worstWall() const
    {
        return m_wall.empty() ? 0 : *std::max_element(m_wall.begin(), m_wall.end());
    }

    // stall_ms, stall_cpu_ms and worst_stall_ms, with `prefix` before each.
    void report(benchmark::State &state, const std::string &prefix = {}) const
    {
        state.counters[prefix + "stall_ms"] = medianWall();
        state.counters[prefix + "stall_cpu_ms"] = medianCpu();
        state.counters[prefix + "worst_stall_ms"] = worstWall();
    }

private:
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }

    std::vector<double> m_wall;
    std::vector<double> m_cpu;
};

} // namespace tokala::bench

#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

// The median of the values; the mean of the middle two when their number is even.
inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Keeps each run's time per iteration, for the ratios printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Each benchmark's time: the median of its repetitions when it runs more than once.
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // A repeated case is named as a single one: without its "/min_time:T", "/iterations:N"
            // and "/repeats:N".
            std::string name = run.benchmark_name();
            for (const char* setting : {"/min_time:", "/iterations:", "/repeats:"})
                if (const size_t at = name.find(setting); at != std::string::npos)
                    name.erase(at);
            std::vector<double>& seen = m_samples[name];
            seen.push_back(run.GetAdjustedRealTime());
            times[name] = medianOf(seen);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Under the title, ours' time over the reference's for each size and variant (the names'
    // suffixes); pairs that did not both run are left out.
    void printRatios(const char* title, const std::string& ours, const std::string& reference,
                     std::initializer_list<const char*> sizes, std::initializer_list<const char*> variants,
                     int variantWidth) const
    {
        std::printf("\n%s\n", title);
        for (const char* size : sizes) {
            for (const char* variant : variants) {
                const std::string suffix = std::string("/") + size + "/" + variant;
                const auto a = times.find(ours + suffix);
                const auto b = times.find(reference + suffix);
                if (a != times.end() && b != times.end() && b->second > 0)
                    std::printf("  %s %-*s %6.2f\n", size, variantWidth, variant, a->second / b->second);
            }
        }
    }

    // Under the title, ours' time over the reference's for each pair of benchmark names, in a column
    // of width; pairs that did not both run are left out.
    template <typename Pairs>
    void printPairs(const char* title, const Pairs& pairs, int width) const
    {
        std::printf("\n%s\n", title);
        for (const auto& [ours, reference] : pairs) {
            const auto a = times.find(ours);
            const auto b = times.find(reference);
            if (a != times.end() && b != times.end() && b->second > 0)
                std::printf("  %-*s %6.2f\n", width, ours, a->second / b->second);
        }
    }

private:
    std::map<std::string, std::vector<double>> m_samples;
};

// Runs the benchmarks the command line names under an application (a core one unless said
// otherwise): the code timed waits in this thread's event loop, as on the GUI thread. The runs go
// to reporter when one is given.
template <typename App = QCoreApplication>
int runWithEventLoop(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return 0;
}

// The command line with every benchmark's repetitions run in a random order among all the others',
// so that a case and its reference meet the same moments of the machine.
inline std::vector<char*> interleavedArguments(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleave);
    return arguments;
}

// A folder for the files of one run, removed when the process ends.
inline QTemporaryDir& runFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Calls once() untimed, so that what it keeps from call to call is in place (its pictures, faulted
// in), then once in each timed iteration.
template <typename F>
void afterOneUntimed(benchmark::State& state, F once)
{
    once();
    for (auto _ : state)
        once();
}

// Ends an iteration timed by hand from start: the seconds since then are the iteration's time, and
// are returned for the run's own figures.
inline double iterationTimeSince(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(t);
    return t;
}

// Times each iteration of work by hand, for benchmarks that use manual time; the mean in seconds.
template <typename F>
double manualTimes(benchmark::State& state, F work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += iterationTimeSince(state, start);
    }
    return total / double(state.iterations());
}

// The counters of a case timed beside a bare reference, from both totals over the run: the means,
// their ratio, and the budget (1.2 times the reference plus an allowance in ms) with whether ours
// kept to it.
inline void countAgainstBare(benchmark::State& state, double oursMs, double bareMs, double allowanceMs)
{
    const double n = double(state.iterations());
    const double budget = 1.2 * bareMs / n + allowanceMs;
    state.counters["ours_ms"] = oursMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = oursMs / bareMs;
    state.counters["budget_ms"] = budget;
    state.counters["goal_met"] = oursMs / n <= budget ? 1 : 0;
}

// Runs work in a forked child and hands back what it returns, a plain value sent through a pipe;
// a default Outcome when the child sent none.
template <typename Outcome, typename Work>
Outcome inChildProcess(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Outcome o = work();
        [[maybe_unused]] const ssize_t written = write(fds[1], &o, sizeof o);
        _exit(0);
    }
    close(fds[1]);
    Outcome o;
    if (read(fds[0], &o, sizeof o) != ssize_t(sizeof o))
        o = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return o;
}

// A figure of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline qint64 statusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Starts the process's high-water mark ("VmHWM:") again from what it holds now, and returns that
// resident size in kilobytes, so that a peak can be measured from here.
inline qint64 restartPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return statusKilobytes("VmRSS:");
}

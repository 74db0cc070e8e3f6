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

// The goals of a run. A row printed beside its goal ends with "GOAL MISSED" when its figure misses
// it, and the run then ends with status 1 after a last line that names the rows that missed. A
// figure that could not be measured (not a number) misses too.
class Goals
{
public:
    // The ending of a row whose figure must be at most, or at least, the goal: empty when kept.
    const char* atMost(double figure, double goal, const std::string& row = {})
    {
        return check(figure <= goal, row);
    }
    const char* atLeast(double figure, double goal, const std::string& row = {})
    {
        return check(figure >= goal, row);
    }
    const char* check(bool met, const std::string& row = {})
    {
        ++m_checked;
        if (!met)
            m_missed.push_back(row);
        return met ? "" : "  GOAL MISSED";
    }
    bool missed() const { return !m_missed.empty(); }

    // Prints the verdict when any goal was checked, and answers the process's exit status.
    int exitStatus() const
    {
        if (m_checked == 0)
            return 0;
        if (m_missed.empty()) {
            std::printf("all goals met\n");
            return 0;
        }
        std::string rows;
        for (const std::string& row : m_missed)
            if (!row.empty() && rows.find(row) == std::string::npos)
                rows += (rows.empty() ? ": " : ", ") + row;
        std::printf("GOAL MISSED%s\n", rows.c_str());
        return 1;
    }

private:
    int m_checked = 0;
    std::vector<std::string> m_missed;
};

// The goals of this process's run.
inline Goals& runGoals()
{
    static Goals goals;
    return goals;
}

// Keeps each run's time per iteration, for the ratios printed after the table. A counter named
// "goal_met", or ending in "_ok", is the row's own verdict on its goal: at 0 the row misses it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // In colour on a terminal only, as the library's own reporter.
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    // Each benchmark's time: the median of its repetitions when it runs more than once.
    std::map<std::string, double> times;
    // Each benchmark's counters, as its last run left them.
    std::map<std::string, std::map<std::string, double>> counters;

    // Under the title, ours' counter over the reference's, which must be at least the floor;
    // nothing when either did not run.
    void printCounterFloor(const char* title, const std::string& ours, const std::string& reference,
                           const std::string& counter, double floor) const
    {
        const auto a = counters.find(ours);
        const auto b = counters.find(reference);
        if (a == counters.end() || b == counters.end() || !a->second.contains(counter)
            || !b->second.contains(counter) || b->second.at(counter) <= 0)
            return;
        const double ratio = a->second.at(counter) / b->second.at(counter);
        std::printf("%s %.2f (goal: >= %.2g)%s\n", title, ratio, floor, runGoals().atLeast(ratio, floor, ours));
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // A repeated case is named as a single one, and a case by its name and arguments: without
            // its "/min_time:T", "/iterations:N", "/repeats:N" and the clock it is timed by.
            std::string name = run.benchmark_name();
            for (const char* setting : {"/min_time:", "/iterations:", "/repeats:", "/real_time", "/manual_time"})
                if (const size_t at = name.find(setting); at != std::string::npos)
                    name.erase(at);
            for (const auto& [counter, value] : run.counters) {
                counters[name][counter] = value.value;
                if (counter == "goal_met" || (counter.size() > 3 && counter.ends_with("_ok")))
                    if (*runGoals().check(value.value != 0, name + " " + counter))
                        std::printf("  ^ %s %s: GOAL MISSED\n", name.c_str(), counter.c_str());
            }
            std::vector<double>& seen = m_samples[name];
            seen.push_back(run.GetAdjustedRealTime());
            times[name] = medianOf(seen);
        }
    }

    // Under the title, ours' time over the reference's for each size and variant (the names'
    // suffixes); pairs that did not both run are left out. With a ceiling, each ratio is a row of
    // the run's goals (only the goal variant's, when one is named).
    void printRatios(const char* title, const std::string& ours, const std::string& reference,
                     std::initializer_list<const char*> sizes, std::initializer_list<const char*> variants,
                     int variantWidth, double ceiling = 0, const std::string& goalVariant = {}) const
    {
        std::printf("\n%s\n", title);
        for (const char* size : sizes) {
            for (const char* variant : variants) {
                const std::string suffix = std::string("/") + size + "/" + variant;
                const auto a = times.find(ours + suffix);
                const auto b = times.find(reference + suffix);
                if (a == times.end() || b == times.end() || b->second <= 0)
                    continue;
                const double ratio = a->second / b->second;
                const bool goal = ceiling > 0 && (goalVariant.empty() || goalVariant == variant);
                std::printf("  %s %-*s %6.2f%s\n", size, variantWidth, variant, ratio,
                            goal ? runGoals().atMost(ratio, ceiling, ours + suffix) : "");
            }
        }
    }

    // Under the title, ours' time over the reference's for each pair of benchmark names, in a column
    // of width; pairs that did not both run are left out. With a ceiling, each ratio is a row of the
    // run's goals.
    template <typename Pairs>
    void printPairs(const char* title, const Pairs& pairs, int width, double ceiling = 0) const
    {
        std::printf("\n%s\n", title);
        for (const auto& [ours, reference] : pairs) {
            const auto a = times.find(ours);
            const auto b = times.find(reference);
            if (a == times.end() || b == times.end() || b->second <= 0)
                continue;
            const double ratio = a->second / b->second;
            std::printf("  %-*s %6.2f%s\n", width, ours, ratio,
                        ceiling > 0 ? runGoals().atMost(ratio, ceiling, ours) : "");
        }
    }

private:
    std::map<std::string, std::vector<double>> m_samples;
};

// Runs the benchmarks the command line names, into reporter.
inline void runBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// Runs the benchmarks the command line names, shown with their verdicts; the run's exit status.
inline int runShowingVerdicts(int argc, char** argv)
{
    RatioReporter shown;
    runBenchmarks(argc, argv, shown);
    return runGoals().exitStatus();
}

// Runs the benchmarks the command line names under an application (a core one unless said
// otherwise): the code timed waits in this thread's event loop, as on the GUI thread. The runs go
// to reporter when one is given, and the caller ends with the run's verdict; otherwise they are
// shown with their verdicts, and the run's exit status is returned.
template <typename App = QCoreApplication>
int runWithEventLoop(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr)
{
    App app(argc, argv);
    if (!reporter)
        return runShowingVerdicts(argc, argv);
    runBenchmarks(argc, argv, *reporter);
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

// Copying 64 MiB with streaming stores beside memcpy of the same buffers. Goal: within 1.2x of
// memcpy's time, read from takingTurns: the two copies alternate, so a change in the rest of the
// machine's memory traffic falls on both (the separate rows above it can run seconds apart, and
// memcpy's own time has moved by half between them). The re-read cases time reading a 1 MiB working buffer right after each copy:
// streaming stores should leave it in the cache where memcpy's stores evict it. A takingTurns
// ratio over its goal fails the run.
#include "benchsupport.h"
#include "system/systemfigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kCopy = size_t(64) << 20;
constexpr size_t kWorking = size_t(1) << 20;

struct Buffers
{
    char *source = static_cast<char *>(std::aligned_alloc(64, kCopy));
    char *destination = static_cast<char *>(std::aligned_alloc(64, kCopy));
    char *working = static_cast<char *>(std::aligned_alloc(64, kWorking));
    Buffers()
    {
        std::memset(source, 1, kCopy);
        std::memset(destination, 2, kCopy);
        std::memset(working, 3, kWorking);
    }
};

Buffers &buffers()
{
    static Buffers b;
    return b;
}

void copyWith(bool streaming)
{
    Buffers &b = buffers();
    if (streaming)
        streamingCopy(b.destination, b.source, int(kCopy));
    else
        std::memcpy(b.destination, b.source, kCopy);
    benchmark::ClobberMemory();
}

void copyCase(benchmark::State &state, bool streaming)
{
    buffers();  // filled outside the timing
    for (auto _ : state)
        copyWith(streaming);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCopy));
}

void rereadCase(benchmark::State &state, bool streaming)
{
    Buffers &b = buffers();
    for (auto _ : state) {
        state.PauseTiming();
        volatile char touch = 0;
        for (size_t i = 0; i < kWorking; i += 64)
            touch = char(touch + b.working[i]);
        copyWith(streaming);
        state.ResumeTiming();
        uint64_t sum = 0;
        for (size_t i = 0; i < kWorking; i += 8) {
            uint64_t v;
            std::memcpy(&v, b.working + i, 8);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWorking));
}

// 25 rounds, each copy once per round, the one going first alternating; medians of each.
void takingTurns(benchmark::State &state)
{
    buffers();
    std::vector<double> plain, streaming;
    for (auto _ : state) {
        plain.clear();
        streaming.clear();
        for (int round = 0; round < 25; ++round)
            for (int turn = 0; turn < 2; ++turn) {
                const bool stream = (round + turn) % 2 == 1;
                const auto start = std::chrono::steady_clock::now();
                copyWith(stream);
                const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                (stream ? streaming : plain).push_back(took.count());
            }
    }
    auto median = [](std::vector<double> &v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double m = median(plain), s = median(streaming);
    state.counters["memcpy_ms"] = m;
    state.counters["streaming_ms"] = s;
    state.counters["ratio"] = s / m;
    state.counters["goal_met"] = s / m <= 1.2 ? 1 : 0;
}

} // namespace

BENCHMARK(takingTurns)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(copyCase, memcpy_64MiB, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(copyCase, streamingCopy_64MiB, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rereadCase, reread1MiB_after_memcpy, false)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(rereadCase, reread1MiB_after_streamingCopy, true)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    return runShowingVerdicts(argc, argv);
}

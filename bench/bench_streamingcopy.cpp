// Copying 64 MiB with streaming stores beside memcpy of the same buffers. Goal: within 1.2x of
// memcpy's time. The re-read cases time reading a 1 MiB working buffer right after each copy:
// streaming stores should leave it in the cache where memcpy's stores evict it.
#include "system/systemfigures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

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

} // namespace

BENCHMARK_CAPTURE(copyCase, memcpy_64MiB, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(copyCase, streamingCopy_64MiB, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rereadCase, reread1MiB_after_memcpy, false)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(rereadCase, reread1MiB_after_streamingCopy, true)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();

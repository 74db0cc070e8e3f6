// BGRA to YUV and BGR converters, plain and SSSE3, beside FFmpeg's scaler doing the same
// conversion (BT.709 studio range, nearest-neighbour chroma) on 1080p and 4K frames.
// Goals: the SSSE3 form at least twice as fast as the plain form and within 1.5x of sws_scale, read
// from the ratios printed at the end: every case runs five times, the runs of all three forms in a
// random order among each other, so that they meet the same moments of the machine; the ratios are
// of the medians.
#include "conversion/yuvconvert.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Format { YUV444, YUV422, YUV420, NV12, BGR };

const int kSizes[2][2] = {{1920, 1080}, {3840, 2160}};

struct AlignedFree
{
    void operator()(uchar* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uchar, AlignedFree>;

Buffer allocate(size_t bytes)
{
    return Buffer(static_cast<uchar*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)));
}

// A source frame and aligned destination planes, large enough for every format.
struct Frames
{
    int width, height;
    qint32 srcStride;
    Buffer src;
    Buffer planes[3];
    qint32 strides[3];
    uchar* dst[3];

    explicit Frames(int size)
        : width(kSizes[size][0]), height(kSizes[size][1]), srcStride(4 * width), src(allocate(size_t(srcStride) * size_t(height)))
    {
        for (size_t i = 0; i < size_t(srcStride) * size_t(height); ++i)
            src.get()[i] = uchar(i * 2654435761u >> 24);
        for (int k = 0; k < 3; ++k) {
            strides[k] = (k == 0 ? 3 * width : width + 63) / 64 * 64;
            planes[k] = allocate(size_t(strides[k]) * size_t(height));
            std::memset(planes[k].get(), 0, size_t(strides[k]) * size_t(height));
            dst[k] = planes[k].get();
        }
    }
};

using Converter = PlanarConversion*;

void run(benchmark::State& state, bool ssse3)
{
    const auto format = Format(state.range(0));
    Frames f(int(state.range(1)));
    static const Converter plain[4] = {BGRA_YUV444, BGRA_YUV422, BGRA_YUV420, BGRA_NV12};
    static const Converter vector[4] = {BGRA_YUV444_SSSE3, BGRA_YUV422_SSSE3, BGRA_YUV420_SSSE3, BGRA_NV12_SSSE3};
    for (auto _ : state) {
        if (format == BGR)
            (ssse3 ? BGRA_BGR_SSSE3 : BGRA_BGR)(quint32(f.width), quint32(f.height), f.src.get(), f.srcStride,
                                                f.dst[0], f.strides[0]);
        else
            (ssse3 ? vector : plain)[format](quint32(f.width), quint32(f.height), f.src.get(), f.srcStride,
                                             f.dst, f.strides);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.srcStride) * f.height);
}

void plainCase(benchmark::State& state)
{
    run(state, false);
}

void ssse3Case(benchmark::State& state)
{
    run(state, true);
}

// Reference: sws_scale to the same layout.
void swscaleCase(benchmark::State& state)
{
    static const AVPixelFormat formats[5] = {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P,
                                             AV_PIX_FMT_NV12, AV_PIX_FMT_BGR24};
    const auto format = Format(state.range(0));
    Frames f(int(state.range(1)));
    SwsContext* sws = sws_getContext(f.width, f.height, AV_PIX_FMT_BGRA, f.width, f.height, formats[format],
                                     SWS_POINT, nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(sws, bt709, 0, bt709, 0, 0, 1 << 16, 1 << 16);
    const uint8_t* srcPlanes[1] = {f.src.get()};
    const int srcStrides[1] = {f.srcStride};
    int dstStrides[3] = {f.strides[0], f.strides[1], f.strides[2]};
    for (auto _ : state) {
        sws_scale(sws, srcPlanes, srcStrides, 0, f.height, f.dst, dstStrides);
        benchmark::ClobberMemory();
    }
    sws_freeContext(sws);
    state.SetBytesProcessed(state.iterations() * int64_t(f.srcStride) * f.height);
}

void cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"format", "4k"});
    for (int size = 0; size < 2; ++size)
        for (int format = YUV444; format <= BGR; ++format)
            b->Args({format, size});
    b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
}

} // namespace

BENCHMARK(plainCase)->Apply(cases);
BENCHMARK(ssse3Case)->Apply(cases);
BENCHMARK(swscaleCase)->Apply(cases);

int main(int argc, char** argv)
{
    std::vector<char*> arguments = interleavedArguments(argc, argv);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each case's ratios, then the slowest gain over the plain form and the worst against sws_scale.
    static const char* const names[] = {"YUV444", "YUV422", "YUV420", "NV12", "BGR"};
    double slowestGain = 0, worstAgainstScaler = 0;
    std::printf("\n%-14s %14s %16s\n", "medians", "plain / SSSE3", "SSSE3 / sws_scale");
    for (int size = 0; size < 2; ++size)
        for (int format = YUV444; format <= BGR; ++format) {
            const std::string suffix = "/format:" + std::to_string(format) + "/4k:" + std::to_string(size);
            const auto plain = reporter.times.find("plainCase" + suffix);
            const auto vector = reporter.times.find("ssse3Case" + suffix);
            const auto scaler = reporter.times.find("swscaleCase" + suffix);
            if (plain == reporter.times.end() || vector == reporter.times.end() || scaler == reporter.times.end()
                || vector->second <= 0 || scaler->second <= 0)
                continue;
            const double gain = plain->second / vector->second, against = vector->second / scaler->second;
            slowestGain = slowestGain > 0 ? std::min(slowestGain, gain) : gain;
            worstAgainstScaler = std::max(worstAgainstScaler, against);
            std::printf("%-6s %-7s %14.2f %16.2f\n", names[format], size ? "4K" : "1080p", gain, against);
        }
    if (slowestGain > 0) {
        std::printf("slowest plain / SSSE3      %6.2f  (goal >= 2)%s\n", slowestGain,
                    runGoals().atLeast(slowestGain, 2, "plain / SSSE3"));
        std::printf("worst SSSE3 / sws_scale    %6.2f  (goal <= 1.5)%s\n", worstAgainstScaler,
                    runGoals().atMost(worstAgainstScaler, 1.5, "SSSE3 / sws_scale"));
    }
    benchmark::Shutdown();
    return runGoals().exitStatus();
}

// The camera plug-in's frame path (mirror in the engine's buffer, copy into a free buffer, hand
// over) beside a bare memcpy, an in-place cv::flip of the same frame, and the two in a row.
#include "framebufferpool.h"
#include "qtcallbackimpl.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstring>
#include <vector>

namespace {

struct Size
{
    int width, height;
};

Size sizeOf(int64_t code) { return code == 4 ? Size{3840, 2160} : Size{1920, 1080}; }

std::vector<uint8_t> frame(Size s)
{
    std::vector<uint8_t> f(size_t(s.width) * s.height * 4);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = uint8_t(i * 7);
    return f;
}

// range(0): 1 for 1080p, 4 for 4K; range(1): mirror axis, -1 none.
void BM_FramePath(benchmark::State &state)
{
    const Size s = sizeOf(state.range(0));
    std::vector<uint8_t> f = frame(s);
    FrameBufferPool pool;
    QtCallBackImpl callback;
    int last = -1;
    callback.attach(&pool, [&](int i) { last = i; });
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biBitCount = 32;
    callback.OnFormat(&h);
    QtCallBackImpl::setMirrorAxis(int(state.range(1)));
    // Allocate every buffer before timing: only the first frames of a size allocate.
    for (int i = 0; i < FrameBufferPool::kBuffers; ++i)
        callback.OnFrame(0, f.data(), long(f.size()));
    for (int i = 0; i < FrameBufferPool::kBuffers; ++i)
        pool.release(i);
    for (auto _ : state) {
        callback.OnFrame(0, f.data(), long(f.size()));
        pool.release(last);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}

void BM_Memcpy(benchmark::State &state)
{
    const Size s = sizeOf(state.range(0));
    std::vector<uint8_t> f = frame(s);
    std::vector<uint8_t> out(f.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f.data(), f.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}

// range(1): cv::flip code.
void BM_CvFlipInPlace(benchmark::State &state)
{
    const Size s = sizeOf(state.range(0));
    std::vector<uint8_t> f = frame(s);
    cv::Mat m(s.height, s.width, CV_8UC4, f.data());
    for (auto _ : state) {
        cv::flip(m, m, int(state.range(1)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}

// The reference of a mirrored frame: the same frame flipped in place, then copied, one after the
// other as the frame path does them. range(1): cv::flip code.
void BM_FlipThenMemcpy(benchmark::State &state)
{
    const Size s = sizeOf(state.range(0));
    std::vector<uint8_t> f = frame(s);
    std::vector<uint8_t> out(f.size());
    cv::Mat m(s.height, s.width, CV_8UC4, f.data());
    for (auto _ : state) {
        cv::flip(m, m, int(state.range(1)));
        std::memcpy(out.data(), f.data(), f.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}

} // namespace

BENCHMARK(BM_FramePath)->ArgsProduct({{1, 4}, {-1, 0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvFlipInPlace)->ArgsProduct({{1, 4}, {0, 1, -1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipThenMemcpy)->ArgsProduct({{1, 4}, {0, 1, -1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

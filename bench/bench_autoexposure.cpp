// Measuring one frame for the automatic exposure: the mean and peak functions on a 1920 x 1200
// frame at step 1, whole frame and centre cell, beside cv::mean and cv::minMaxLoc on the same
// views. Goal: each within 2x of its OpenCV counterpart; the grey mean of a whole frame under 1 ms.
#include "autogainexposure.h"
#include "gainmira.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

const int W = 1920, H = 1200;

const cv::Mat &frame(int channels)
{
  static const cv::Mat frames[5] = {cv::Mat(), [] {
    cv::Mat f(H, W, CV_8UC1);
    cv::RNG(1).fill(f, cv::RNG::UNIFORM, 0, 256);
    return f;
  }(), cv::Mat(), [] {
    cv::Mat f(H, W, CV_8UC3);
    cv::RNG(2).fill(f, cv::RNG::UNIFORM, 0, 256);
    return f;
  }(), [] {
    cv::Mat f(H, W, CV_8UC4);
    cv::RNG(3).fill(f, cv::RNG::UNIFORM, 0, 256);
    return f;
  }()};
  return frames[channels];
}

cv::Rect region(bool cell)
{
  if (!cell)
    return {0, 0, W, H};
  int w = W, h = H, top = 0, left = 0;
  AGEroi(4, &w, &h, &top, &left);
  return {left, top, w, h};
}

void ours(benchmark::State &state, ComputeFunc f, int channels, bool cell)
{
  const cv::Mat &m = frame(channels);
  const cv::Rect r = region(cell);
  for (auto _ : state) {
    _PIXELBGR24_ px{};
    f(&px, m.data, 0, 0, uint32_t(m.step), uint32_t(r.x), uint32_t(r.y), uint32_t(r.width), uint32_t(r.height), 1, 1);
    benchmark::DoNotOptimize(px);
  }
}

void openCvMean(benchmark::State &state, int channels, bool cell)
{
  const cv::Mat view = frame(channels)(region(cell));
  for (auto _ : state)
    benchmark::DoNotOptimize(cv::mean(view));
}

void openCvPeak(benchmark::State &state, int channels, bool cell)
{
  const cv::Mat view = frame(channels)(region(cell));
  for (auto _ : state) {
    double best[3] = {};
    if (channels == 1) {
      cv::minMaxLoc(view, nullptr, &best[0]);
    } else {
      // Per channel, as the peak functions report it.
      for (int c = 0; c < 3; ++c) {
        cv::Mat plane;
        cv::extractChannel(view, plane, c);
        cv::minMaxLoc(plane, nullptr, &best[c]);
      }
    }
    benchmark::DoNotOptimize(best);
  }
}

} // namespace

#define AE_PAIR(name, fn, channels)                                                                 \
  BENCHMARK_CAPTURE(ours, name##_full, fn, channels, false)->Unit(benchmark::kMicrosecond);         \
  BENCHMARK_CAPTURE(ours, name##_cell4, fn, channels, true)->Unit(benchmark::kMicrosecond);

AE_PAIR(average_Y8, average_ComputeFunc_Y8, 1)
AE_PAIR(average_24BGR, average_ComputeFunc_24BGR, 3)
AE_PAIR(average_32BGR, average_ComputeFunc_32BGR, 4)
AE_PAIR(peak_Y8, peak_ComputeFunc_Y8, 1)
AE_PAIR(peak_24BGR, peak_ComputeFunc_24BGR, 3)
AE_PAIR(peak_32BGR, peak_ComputeFunc_32BGR, 4)
BENCHMARK_CAPTURE(openCvMean, Y8_full, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvMean, Y8_cell4, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvMean, BGR24_full, 3, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvMean, BGR24_cell4, 3, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvMean, BGR32_full, 4, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvMean, BGR32_cell4, 4, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvPeak, Y8_full, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvPeak, Y8_cell4, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvPeak, BGR24_full, 3, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvPeak, BGR24_cell4, 3, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvPeak, BGR32_full, 4, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openCvPeak, BGR32_cell4, 4, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// Measuring one frame for the automatic exposure: the mean and peak functions on a 1920 x 1200
// frame at step 1, whole frame and centre cell, beside cv::mean and cv::minMaxLoc on the same
// views. Goal: each within 2x of its OpenCV counterpart; the grey mean of a whole frame under 1 ms.
// A row that misses its goal fails the run.
#include "autogainexposure.h"
#include "benchsupport.h"
#include "gainmira.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

// cv::Mat takes rows first and cv::Rect takes width first, so the two swap places between the
// functions below.
const int W = 1920, H = 1200;

// The index is the channel count: only 1, 3 and 4 hold a picture, while 0 and 2 are empty
// placeholders. All are built on the first call, which the callers make before their timed loop,
// and both sides then read the same buffer. Fixed seeds give the same pixels on each run.
const cv::Mat &frame(int channels)
{
  static const cv::Mat frames[5] = {cv::Mat(), [] {
    cv::Mat f(H, W, CV_8UC1);
    // The upper bound is exclusive, so 256 yields bytes from 0 to 255.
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
  // w and h go in as the whole frame's size, and all four are read back as the cell. The call
  // takes top before left, whereas the Rect below wants left (x) first.
  AGEroi(4, &w, &h, &top, &left);
  return {left, top, w, h};
}

void ours(benchmark::State &state, ComputeFunc f, int channels, bool cell)
{
  const cv::Mat &m = frame(channels);
  const cv::Rect r = region(cell);
  for (auto _ : state) {
    _PIXELBGR24_ px{};
    // The data pointer stays at the frame's first pixel and the cell is given by its offsets. The
    // stride is in bytes: 1920, 5760 or 7680 for 1, 3 or 4 channels.
    f(&px, m.data, 0, 0, uint32_t(m.step), uint32_t(r.x), uint32_t(r.y), uint32_t(r.width), uint32_t(r.height), 1, 1);
    benchmark::DoNotOptimize(px);
  }
}

void openCvMean(benchmark::State &state, int channels, bool cell)
{
  // The view shares the frame's pixels and keeps its full row stride, so OpenCV walks the same
  // memory as ours().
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
        // A fresh plane each time: its allocation and the extraction count towards OpenCV's time.
        // The fourth channel of a 32-bit frame is left out.
        cv::Mat plane;
        cv::extractChannel(view, plane, c);
        cv::minMaxLoc(plane, nullptr, &best[c]);
      }
    }
    benchmark::DoNotOptimize(best);
  }
}

} // namespace

// The channel count must fit fn's pixel format, since it alone picks the buffer. The pasted name
// becomes the reported one, such as ours/average_Y8_full.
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

namespace {

// Ours comes first, as the ratio is ours / OpenCV. The strings repeat the registered names, so
// renaming a case means changing it here too; note 24BGR on one side and BGR24 on the other.
const std::pair<const char *, const char *> kPairs[] = {
    {"ours/average_Y8_full", "openCvMean/Y8_full"},       {"ours/average_Y8_cell4", "openCvMean/Y8_cell4"},
    {"ours/average_24BGR_full", "openCvMean/BGR24_full"}, {"ours/average_24BGR_cell4", "openCvMean/BGR24_cell4"},
    {"ours/average_32BGR_full", "openCvMean/BGR32_full"}, {"ours/average_32BGR_cell4", "openCvMean/BGR32_cell4"},
    {"ours/peak_Y8_full", "openCvPeak/Y8_full"},          {"ours/peak_Y8_cell4", "openCvPeak/Y8_cell4"},
    {"ours/peak_24BGR_full", "openCvPeak/BGR24_full"},    {"ours/peak_24BGR_cell4", "openCvPeak/BGR24_cell4"},
    {"ours/peak_32BGR_full", "openCvPeak/BGR32_full"},    {"ours/peak_32BGR_cell4", "openCvPeak/BGR32_cell4"},
};

} // namespace

int main(int argc, char **argv)
{
  RatioReporter reporter;
  runBenchmarks(argc, argv, reporter);
  // Needs the times gathered by the run above.
  reporter.printPairs("ours / OpenCV (goal: within 2x)", kPairs, 26, 2.0);
  // The cases' times are in microseconds.
  if (const auto grey = reporter.times.find("ours/average_Y8_full"); grey != reporter.times.end())
    std::printf("grey mean of a whole frame %.0f us (goal: under 1 ms)%s\n", grey->second,
                runGoals().check(grey->second < 1000, "grey mean"));
  // Read last, so that the grey mean's check counts as well. That check is skipped when its case
  // has no time, and exactly 1000 us is a miss.
  return runGoals().exitStatus();
}

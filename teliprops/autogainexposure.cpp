/*
 * Measures the brightness of a region in an image frame and feeds it to an automatic level
 * control. For a frame, RunProcessing has the function in m_func reduce the region to one blue,
 * green and red value, turns that into a luminance, adds it to a window of recent frames and
 * passes the weighted average to the base class's Calculate. The built-in functions take averages
 * or peaks of one-, three- or four-byte pixels, with vector instructions where they exist and
 * plain loops for the rest. The object's mutex covers the settings, while the window has a mutex
 * of its own.
 */
#include "autogainexposure.h"

#include "gainmira.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Four-byte pixels, side by side: one 32-bit word each. Blue and red add up in the two 16-bit
// halves of one word; green comes out of the plain sum of the words less that, since the fourth
// byte's share only carries upwards, above green's 16 bits. Up to 256 pixels per sum keep every
// half below 65,536, so the sums are exact. A mask and two additions per pixel.
void addWords(uint32_t row[3], uint32_t blueRed, uint32_t all)
{
  // Two pixels of blue 200, green 10 and red 100 give a blueRed of 400 in the low half and 200 in
  // the high one, and the row gains 400, 20 and 200. The fourth bytes may overflow the word in
  // all; what is left of them lies above green, and the mask drops it.
  row[0] += blueRed & 0xFFFFu;
  row[1] += ((all - blueRed) >> 8) & 0xFFFFu;
  row[2] += blueRed >> 16;
}

#if defined(__x86_64__)
// The same with 256-bit vectors, where the processor has them: 16 lanes, 4,096 pixels a round.
// Returns the pixels it took, a multiple of 16.
__attribute__((target("avx2"))) uint32_t addRow32Avx2(uint32_t row[3], const unsigned char *p,
                                                      uint32_t columns)
{
  const __m256i mask = _mm256_set1_epi32(0x00FF00FF);
  uint32_t c = 0;
  // The subtraction cannot wrap, as c advances only by whole groups that fit. The cap of 256 steps
  // holds each 16-bit half to 256 x 255 = 65,280.
  while (columns - c >= 16) {
    const uint32_t steps = (columns - c) / 16 < 256 ? (columns - c) / 16 : 256;
    __m256i blueRed0 = _mm256_setzero_si256(), blueRed1 = blueRed0, all0 = blueRed0, all1 = blueRed0;
    for (uint32_t i = 0; i < steps; ++i, c += 16) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + size_t(c) * 4));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + size_t(c) * 4 + 32));
      blueRed0 = _mm256_add_epi32(blueRed0, _mm256_and_si256(a, mask));
      blueRed1 = _mm256_add_epi32(blueRed1, _mm256_and_si256(b, mask));
      all0 = _mm256_add_epi32(all0, a);
      all1 = _mm256_add_epi32(all1, b);
    }
    // The aligned stores below require a 32-byte boundary.
    alignas(32) uint32_t blueRed[16], all[16];
    _mm256_store_si256(reinterpret_cast<__m256i *>(blueRed), blueRed0);
    _mm256_store_si256(reinterpret_cast<__m256i *>(blueRed + 8), blueRed1);
    _mm256_store_si256(reinterpret_cast<__m256i *>(all), all0);
    _mm256_store_si256(reinterpret_cast<__m256i *>(all + 8), all1);
    for (int k = 0; k < 16; ++k)
      addWords(row, blueRed[k], all[k]);
  }
  return c;
}

// Read while the library loads, possibly before the compiler's own start-up code has looked.
const bool hasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// One-byte pixels: the vector unit's sum of absolute differences against zero adds eight bytes
// into a 64-bit lane in one step.
#if defined(__x86_64__)
__attribute__((target("avx2"))) uint32_t sumRow8Avx2(const unsigned char *p, uint32_t columns, uint32_t &c)
{
  // Starts at c and leaves c at the first pixel not taken, so the caller can go on from there: 220
  // columns advance it by 192. Each 64-bit lane gains at most 8 x 255 = 2,040 from a step.
  const __m256i zero = _mm256_setzero_si256();
  __m256i sum0 = zero, sum1 = zero;
  for (; columns - c >= 64; c += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + c));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + c + 32));
    sum0 = _mm256_add_epi64(sum0, _mm256_sad_epu8(a, zero));
    sum1 = _mm256_add_epi64(sum1, _mm256_sad_epu8(b, zero));
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), _mm256_add_epi64(sum0, sum1));
  return uint32_t(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}
#endif

// Up to three stages share c, each taking what the one before left: 64 bytes a step, then 16, then
// single ones. With AVX2, 220 columns split into 192, 16 and 12.
uint32_t sumRow8(const unsigned char *p, uint32_t columns)
{
  uint32_t sum = 0, c = 0;
#if defined(__x86_64__)
  // The AVX2 function may be called only behind this flag, since a processor without AVX2 cannot
  // execute its instructions.
  if (hasAvx2)
    sum = sumRow8Avx2(p, columns, c);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = zero;
  for (; columns - c >= 16; c += 16)
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + c)), zero));
  sum += uint32_t(_mm_cvtsi128_si64(lanes) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
  for (; c < columns; ++c)
    sum += p[c];
  return sum;
}

// One-byte pixels: the highest of a row and `best`, sixteen bytes a step.
uint8_t maxRow8(const unsigned char *p, uint32_t columns, uint8_t best)
{
  uint32_t c = 0;
#if defined(__SSE2__)
  if (columns >= 16) {
    __m128i high = _mm_set1_epi8(char(best));
    for (; columns - c >= 16; c += 16)
      high = _mm_max_epu8(high, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + c)));
    // Folds sixteen lanes into one: the shifts by 8, 4, 2 and 1 bytes leave the highest value in
    // the lowest byte. The zeros shifted in cannot win an unsigned maximum.
    high = _mm_max_epu8(high, _mm_srli_si128(high, 8));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 4));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 2));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 1));
    best = uint8_t(_mm_cvtsi128_si32(high));
  }
#endif
  for (; c < columns; ++c)
    best = p[c] > best ? p[c] : best;
  return best;
}

// Adds the row's blue, green and red totals to row[0], row[1] and row[2]. Each stage goes on at
// the c the last one reached: with AVX2, 5,005 pixels split into 4,992, then 8, then 5 singly.
void addRow32(uint32_t row[3], const unsigned char *p, uint32_t columns)
{
  static_assert(std::endian::native == std::endian::little, "blue is the word's low byte");
  uint32_t c = 0;
#if defined(__x86_64__)
  if (hasAvx2)
    c = addRow32Avx2(row, p, columns);
#endif
#if defined(__SSE2__)
  // Eight lanes, one pixel each per step: 256 steps, 2,048 pixels, before the lanes are read.
  const __m128i mask = _mm_set1_epi32(0x00FF00FF);
  while (columns - c >= 8) {
    const uint32_t steps = (columns - c) / 8 < 256 ? (columns - c) / 8 : 256;
    __m128i blueRed0 = _mm_setzero_si128(), blueRed1 = blueRed0, all0 = blueRed0, all1 = blueRed0;
    for (uint32_t i = 0; i < steps; ++i, c += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + size_t(c) * 4));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + size_t(c) * 4 + 16));
      blueRed0 = _mm_add_epi32(blueRed0, _mm_and_si128(a, mask));
      blueRed1 = _mm_add_epi32(blueRed1, _mm_and_si128(b, mask));
      all0 = _mm_add_epi32(all0, a);
      all1 = _mm_add_epi32(all1, b);
    }
    alignas(16) uint32_t blueRed[8], all[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(blueRed), blueRed0);
    _mm_store_si128(reinterpret_cast<__m128i *>(blueRed + 4), blueRed1);
    _mm_store_si128(reinterpret_cast<__m128i *>(all), all0);
    _mm_store_si128(reinterpret_cast<__m128i *>(all + 4), all1);
    for (int k = 0; k < 8; ++k)
      addWords(row, blueRed[k], all[k]);
  }
#endif
  for (; c < columns;) {
    const uint32_t end = columns - c < 256 ? columns : c + 256;
    uint32_t blueRed = 0, all = 0;
    for (; c < end; ++c) {
      uint32_t word;
      // Copied rather than read through a cast pointer, because a pixel need not lie on a
      // four-byte boundary.
      std::memcpy(&word, p + size_t(c) * 4, sizeof word);
      blueRed += word & 0x00FF00FFu;
      all += word;
    }
    addWords(row, blueRed, all);
  }
}

// Offsets in size_t: a large frame's byte offsets pass 32 bits.
// A row's sum fits 32 bits (up to 16,843,009 pixels of 255); the frame's total needs 64.
template <int BytesPerPixel>
void addRow(uint64_t sum[3], const unsigned char *p, uint32_t columns, uint32_t xStep)
{
  // The fast paths read neighbouring pixels and so need an xStep of 1. One-byte pixels fill only
  // row[0]; the other two stay zero.
  uint32_t row[3] = {0, 0, 0};
  if (BytesPerPixel == 1 && xStep == 1) {
    row[0] = sumRow8(p, columns);
  } else if (BytesPerPixel == 4 && xStep == 1) {
    addRow32(row, p, columns);
  } else if (xStep == 1) {
    // The common case, in blocks of 256 pixels whose sums fit 16 bits: narrow lanes, so the
    // compiler's vector code adds many bytes at once.
    for (uint32_t start = 0; start < columns; start += 256) {
      const uint32_t end = columns - start < 256 ? columns : start + 256;
      uint16_t block[3] = {0, 0, 0};
      for (uint32_t c = start; c < end; ++c) {
        block[0] = uint16_t(block[0] + p[size_t(c) * BytesPerPixel]);
        if constexpr (BytesPerPixel > 1) {
          block[1] = uint16_t(block[1] + p[size_t(c) * BytesPerPixel + 1]);
          block[2] = uint16_t(block[2] + p[size_t(c) * BytesPerPixel + 2]);
        }
      }
      row[0] += block[0];
      row[1] += block[1];
      row[2] += block[2];
    }
  } else {
    // Here c counts samples while p skips ahead: an xStep of 4 with three-byte pixels moves p by
    // 12 bytes.
    for (uint32_t c = 0; c < columns; ++c, p += size_t(xStep) * BytesPerPixel) {
      row[0] += p[0];
      if constexpr (BytesPerPixel > 1) {
        row[1] += p[1];
        row[2] += p[2];
      }
    }
  }
  sum[0] += row[0];
  sum[1] += row[1];
  sum[2] += row[2];
}

// Offsets in size_t: a large frame's byte offsets pass 32 bits.
template <int BytesPerPixel>
bool averageOf(_PIXELBGR24_ *pixel, const unsigned char *buffer, uint32_t stride, uint32_t x,
               uint32_t y, uint32_t width, uint32_t height, uint32_t xStep, uint32_t yStep)
{
  // Both steps must be at least 1, and the region must lie inside the buffer. Remainders are
  // dropped: a height of 100 with a yStep of 3 samples 33 rows, at offsets 0 to 96.
  const uint32_t rows = height / yStep;
  const uint32_t columns = width / xStep;
  // 64-bit sums: 32 bits overflow past 16,843,009 pixels of 255.
  uint64_t sum[3] = {0, 0, 0};
  const unsigned char *row = buffer + size_t(stride) * y + size_t(x) * BytesPerPixel;
  for (uint32_t r = 0; r < rows; ++r, row += size_t(stride) * yStep)
    addRow<BytesPerPixel>(sum, row, columns, xStep);
  uint64_t count = uint64_t(rows) * columns;
  // A region smaller than one step has no samples; the divisor of 1 then yields 0.
  if (count == 0)
    count = 1;
  if constexpr (BytesPerPixel == 1) {
    pixel->blue = pixel->green = pixel->red = uint8_t(sum[0] / count);
  } else {
    pixel->blue = uint8_t(sum[0] / count);
    pixel->green = uint8_t(sum[1] / count);
    pixel->red = uint8_t(sum[2] / count);
  }
  return true;
}

// Finds each channel's highest value on the same grid of samples as averageOf. If pixel holds 40,
// 50, 60 and the region's peaks are 45, 30, 70, it ends as 45, 50, 70.
template <int BytesPerPixel>
bool peakOf(_PIXELBGR24_ *pixel, const unsigned char *buffer, uint32_t stride, uint32_t x, uint32_t y,
            uint32_t width, uint32_t height, uint32_t xStep, uint32_t yStep)
{
  const uint32_t rows = height / yStep;
  const uint32_t columns = width / xStep;
  // Peaks only rise from what the record holds: the caller clears it per frame.
  uint8_t high[3] = {pixel->blue, pixel->green, pixel->red};
  // One-byte results are written to all three fields alike, so green alone serves as the starting
  // value.
  if constexpr (BytesPerPixel == 1)
    high[0] = pixel->green;
  const unsigned char *row = buffer + size_t(stride) * y + size_t(x) * BytesPerPixel;
  for (uint32_t r = 0; r < rows; ++r, row += size_t(stride) * yStep) {
    const unsigned char *p = row;
    if (BytesPerPixel == 1 && xStep == 1) {
      high[0] = maxRow8(p, columns, high[0]);
      continue;
    }
    for (uint32_t c = 0; c < columns; ++c, p += size_t(xStep) * BytesPerPixel) {
      if (p[0] > high[0])
        high[0] = p[0];
      if constexpr (BytesPerPixel > 1) {
        if (p[1] > high[1])
          high[1] = p[1];
        if (p[2] > high[2])
          high[2] = p[2];
      }
    }
  }
  if constexpr (BytesPerPixel == 1) {
    pixel->blue = pixel->green = pixel->red = high[0];
  } else if (rows > 0) {
    pixel->blue = high[0];
    pixel->green = high[1];
    pixel->red = high[2];
  }
  return true;
}

// Algorithm 1 selects peaks and every other number averages. A depth other than 8 or 32 gets the
// 24-bit function.
ComputeFunc functionFor(int algorithm, int bits)
{
  if (algorithm == 1)
    return bits == 8 ? peak_ComputeFunc_Y8 : bits == 32 ? peak_ComputeFunc_32BGR : peak_ComputeFunc_24BGR;
  return bits == 8 ? average_ComputeFunc_Y8 : bits == 32 ? average_ComputeFunc_32BGR : average_ComputeFunc_24BGR;
}

} // namespace

// The exported measuring functions: the two values the built-in functions ignore are unnamed.
#define GAINMIRA_COMPUTE(name, measure)                                                            \
  bool name(_PIXELBGR24_ *pixel, unsigned char *buffer, uint32_t, uint32_t, uint32_t stride,       \
            uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t xStep,               \
            uint32_t yStep)                                                                        \
  {                                                                                                \
    return measure(pixel, buffer, stride, x, y, width, height, xStep, yStep);                      \
  }

GAINMIRA_COMPUTE(average_ComputeFunc_Y8, averageOf<1>)
GAINMIRA_COMPUTE(average_ComputeFunc_24BGR, averageOf<3>)
GAINMIRA_COMPUTE(average_ComputeFunc_32BGR, averageOf<4>)
GAINMIRA_COMPUTE(peak_ComputeFunc_Y8, peakOf<1>)
GAINMIRA_COMPUTE(peak_ComputeFunc_24BGR, peakOf<3>)
GAINMIRA_COMPUTE(peak_ComputeFunc_32BGR, peakOf<4>)

#undef GAINMIRA_COMPUTE

// Reads under the object's own lock, one row an accessor: the value it returns.
#define GAINMIRA_LOCKED_READ(type, call, value)                                                    \
  type call() const                                                                                \
  {                                                                                                \
    std::lock_guard lock(m_mutex);                                                                 \
    return value;                                                                                  \
  }

// ---- QueueAverage

QueueAverage::QueueAverage() = default;

QueueAverage::~QueueAverage()
{
  std::lock_guard lock(m_mutex);
  m_samples = {};
}

// Keeps three running figures, so that a new sample needs no walk over the window: the mean, the
// plain sum, and a weighted sum in which the oldest sample counts once and the newest as often as
// there are samples. 10, 20 and 30 give a weighted sum of 10 + 40 + 90 = 140.
void QueueAverage::AddSample(float x)
{
  std::lock_guard lock(m_mutex);
  const auto n = unsigned(m_samples.size());
  if (n < m_size) {
    m_mean = (float(n) * m_mean + x) / float(n + 1);
    m_samples.push(x);
    m_weighted = float(n + 1) * x + m_weighted;
    m_sum = m_sum + x;
    return;
  }
  const float oldest = m_samples.front();
  m_samples.pop();
  m_samples.push(x);
  m_mean = m_mean + (x - oldest) / float(m_size);
  // Taking off the old sum lowers each weight by one and so removes the oldest sample, which is
  // why m_sum may change only after this line. With 10, 20, 30 in a window of 3, a new 40 gives 3
  // x 40 - 60 + 140 = 200, which is 20 + 2 x 30 + 3 x 40.
  m_weighted = float(m_samples.size()) * x - m_sum + m_weighted;
  m_sum = x - oldest + m_sum;
}

// Empties the window even when the size stays the same; Set_AlgoUsed relies on that.
void QueueAverage::SetNumPoints(unsigned n)
{
  std::lock_guard lock(m_mutex);
  m_size = n < 1 ? 1 : n;
  m_samples = {};
  m_mean = m_sum = m_weighted = 0;
}

GAINMIRA_LOCKED_READ(unsigned, QueueAverage::GetNumPoints, m_size)
GAINMIRA_LOCKED_READ(unsigned, QueueAverage::GetFilledPoints, unsigned(m_samples.size()))
GAINMIRA_LOCKED_READ(float, QueueAverage::GetAverage, m_mean)
GAINMIRA_LOCKED_READ(float, QueueAverage::GetPlainSum, m_sum)
GAINMIRA_LOCKED_READ(float, QueueAverage::GetRawNumerator, m_weighted)

float QueueAverage::GetWeightedAverage() const
{
  std::lock_guard lock(m_mutex);
  const uint64_t n = m_samples.size();
  // Divides by the sum of the weights 1 to n: 140 / 6 for the samples 10, 20 and 30. At least one
  // sample is needed, since an empty window divides zero by zero.
  return m_weighted / float(n * (n + 1) / 2);
}

// ---- AutoGainExposure

AutoGainExposure::AutoGainExposure()
{
  m_window.SetNumPoints(8);
}

AutoGainExposure::~AutoGainExposure() = default;

// Returns false while auto exposure is off or the control step is deferred, otherwise what
// Calculate returns. The measurement goes into pixel in the deferred case too.
bool AutoGainExposure::RunProcessing(_PIXELBGR24_ *pixel, unsigned char *buffer, uint32_t a, uint32_t b,
                                     uint32_t stride, uint32_t x, uint32_t y, uint32_t width,
                                     uint32_t height, uint32_t xStep, uint32_t yStep)
{
  // One lock over the configuration read and the control step: the dialog's setters on the
  // GUI thread wait for the frame.
  std::lock_guard lock(m_mutex);
  if (!m_autoExposure)
    return false;
  // A step of 0 becomes 1, since the built-in functions divide by the steps.
  m_func(pixel, buffer, a, b, stride, x, y, width, height, xStep ? xStep : 1, yStep ? yStep : 1);
  // In the weighted mode, red 100, green 50 and blue 200 give 30 + 29.5 + 22 = 81.5.
  const float luminance = m_lumMode == LUM_Green
      ? float(pixel->green)
      : float(0.3 * pixel->red + 0.59 * pixel->green + 0.11 * pixel->blue);
  m_window.AddSample(luminance);
  ++m_frameCounter;
  // With a count of 3, two frames only add their samples, and the third runs the control step and
  // starts the count again.
  if (m_deferred) {
    if (m_frameCounter < m_deferralCount)
      return false;
    m_frameCounter = 0;
  }
  // The qualified name goes straight to the base class; AutoGainExposure's own Calculate would
  // lock m_mutex a second time.
  return AutomaticLevelControl::Calculate(m_window.GetWeightedAverage());
}

// While this is off, frames are not measured, and the window keeps its samples for when it is
// switched on again.
void AutoGainExposure::Set_AutoExposure(bool on)
{
  std::lock_guard lock(m_mutex);
  m_autoExposure = on;
}

void AutoGainExposure::Set_UseNumPhotos(bool on)
{
  std::lock_guard lock(m_mutex);
  m_deferred = on;
  m_frameCounter = 0;
}

void AutoGainExposure::Set_NumPhotosCount(int n)
{
  std::lock_guard lock(m_mutex);
  m_frameCounter = 0;
  // A count of 1 would run the control step at each frame, as with deferral off, so 2 is the
  // lowest.
  m_deferralCount = n < 2 ? 2 : n;
}

// Sets how many frames the weighted average spans and empties the window; Set_NumPhotosCount sets
// how many frames make up one control step.
void AutoGainExposure::Set_NumPhotos(int n)
{
  m_window.SetNumPoints(unsigned(n < 2 ? 2 : n));
  std::lock_guard lock(m_mutex);
  m_frameCounter = 0;
}

void AutoGainExposure::Set_AlgoUsed(int algorithm, int bitsPerPixel)
{
  std::lock_guard lock(m_mutex);
  // The algorithm already in use and unknown numbers leave everything as it is, bit depth
  // included.
  if (algorithm == m_algorithm || (algorithm != 0 && algorithm != 1))
    return;
  // Setting the same size again empties the window, so averages and peaks do not mix in one mean.
  m_window.SetNumPoints(m_window.GetNumPoints());
  m_frameCounter = 0;
  m_algorithm = algorithm;
  m_bits = bitsPerPixel == 8 || bitsPerPixel == 32 ? bitsPerPixel : 24;
  m_func = functionFor(m_algorithm, m_bits);
}

// Selects averaging for the given depth. Depths other than 8, 24 and 32 are refused with false,
// where Set_AlgoUsed takes them as 24.
bool AutoGainExposure::SetDefaultComputeFunc(int bitsPerPixel)
{
  std::lock_guard lock(m_mutex);
  m_algorithm = 0;
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
    return false;
  m_bits = bitsPerPixel;
  m_func = functionFor(0, m_bits);
  return true;
}

void AutoGainExposure::Set_ExternalComputeFunc(ComputeFunc f)
{
  std::lock_guard lock(m_mutex);
  // Null brings back the built-in function for the stored algorithm and depth.
  m_func = f ? f : functionFor(m_algorithm, m_bits);
}

void AutoGainExposure::Set_LumMode(LUMMode mode)
{
  std::lock_guard lock(m_mutex);
  m_lumMode = mode;
}

GAINMIRA_LOCKED_READ(bool, AutoGainExposure::Get_AutoExposure, m_autoExposure)
GAINMIRA_LOCKED_READ(bool, AutoGainExposure::Get_UseNumPhotos, m_deferred)
GAINMIRA_LOCKED_READ(int, AutoGainExposure::Get_NumPhotosCount, m_deferralCount)
GAINMIRA_LOCKED_READ(int, AutoGainExposure::Get_AlgoUsed, m_algorithm)
GAINMIRA_LOCKED_READ(int, AutoGainExposure::Get_BitsPerPixel, m_bits)
GAINMIRA_LOCKED_READ(ComputeFunc, AutoGainExposure::Get_CurrentFunc, m_func)

// The control law's operations under the driver's lock.
#define GAINMIRA_LOCKED(type, call, params, args)                                                    \
  type AutoGainExposure::call params                                                               \
  {                                                                                                \
    std::lock_guard lock(m_mutex);                                                                 \
    return AutomaticLevelControl::call args;                                                       \
  }
#define GAINMIRA_LOCKED_GET(type, call)                                                            \
  GAINMIRA_LOCKED_READ(type, AutoGainExposure::call, AutomaticLevelControl::call())

GAINMIRA_LOCKED(bool, SetALCType, (EALCType v), (v))
GAINMIRA_LOCKED(bool, SetSetpoint, (int v), (v))
GAINMIRA_LOCKED(bool, SetThreshold, (double v), (v))
GAINMIRA_LOCKED(bool, SetKGain, (double v), (v))
GAINMIRA_LOCKED(bool, SetKExposure, (double v), (v))
GAINMIRA_LOCKED(bool, SetMinGain, (float v), (v))
GAINMIRA_LOCKED(bool, SetMaxGain, (float v), (v))
GAINMIRA_LOCKED(bool, SetMinExposure, (float v), (v))
GAINMIRA_LOCKED(bool, SetMaxExposure, (float v), (v))
GAINMIRA_LOCKED(bool, SetMinAbsExposure, (float v), (v))
GAINMIRA_LOCKED(bool, SetMaxAbsExposure, (float v), (v))
GAINMIRA_LOCKED(bool, SetCurrentGain, (float v), (v))
GAINMIRA_LOCKED(bool, SetCurrentExposure, (float v), (v))
GAINMIRA_LOCKED(bool, Calculate, (float v), (v))
GAINMIRA_LOCKED_GET(EALCType, GetALCType)
GAINMIRA_LOCKED_GET(int, GetSetPoint)
GAINMIRA_LOCKED_GET(double, GetThreshold)
GAINMIRA_LOCKED_GET(double, GetKGain)
GAINMIRA_LOCKED_GET(double, GetKExposure)
GAINMIRA_LOCKED_GET(float, GetMinGain)
GAINMIRA_LOCKED_GET(float, GetMaxGain)
GAINMIRA_LOCKED_GET(float, GetMinExposure)
GAINMIRA_LOCKED_GET(float, GetMaxExposure)
GAINMIRA_LOCKED_GET(float, GetMinAbsExposure)
GAINMIRA_LOCKED_GET(float, GetMaxAbsExposure)
GAINMIRA_LOCKED_GET(float, GetCurrentGain)
GAINMIRA_LOCKED_GET(float, GetCurrentExposure)
GAINMIRA_LOCKED_GET(float, GetPrevGain)
GAINMIRA_LOCKED_GET(float, GetPrevExposure)
GAINMIRA_LOCKED_GET(bool, IsGainChanged)
GAINMIRA_LOCKED_GET(bool, IsExposureChanged)

#undef GAINMIRA_LOCKED
#undef GAINMIRA_LOCKED_GET
#undef GAINMIRA_LOCKED_READ

// ---- 3 x 3 grid of measuring cells

void AGEroi(int region, int *width, int *height, int *top, int *left)
{
  // width and height go in as the frame's size and come out as the cell's. Regions 0 to 8 number
  // the thirds row by row from the top left, and 9 is the frame less a two-pixel edge at the top
  // and left.
  if (!width || !height || !top || !left)
    return;
  const int w = *width;
  const int h = *height;
  const int tw = std::abs(2 * w / 3 - w / 3);
  const int th = std::abs(2 * h / 3 - h / 3);
  // r and b are inclusive. These starting values are region 0 and also serve unknown numbers.
  int l = 2, t = 2, r = tw - 1, b = th - 1;
  switch (region) {
  case 1: l = tw; t = 2; r = 2 * tw - 3; b = th - 1; break;
  case 2: l = 2 * tw; t = 2; r = 3 * tw - 3; b = th - 1; break;
  case 3: l = 2; t = th; r = tw - 1; b = 2 * th - 3; break;
  // In a frame of 640 x 480, tw is 213 and th 160: the middle cell runs from column 215 to 425 and
  // from row 162 to 319, so it is 211 wide and 158 high, like the other eight.
  case 4: l = tw + 2; t = th + 2; r = 2 * tw - 1; b = 2 * th - 1; break;
  case 5: l = 2 * tw + 2; t = th + 2; r = 3 * tw - 1; b = 2 * th - 1; break;
  case 6: l = 2; t = 2 * th; r = tw - 1; b = 3 * th - 3; break;
  case 7: l = tw + 2; t = 2 * th + 2; r = 2 * tw - 1; b = 3 * th - 1; break;
  case 8: l = 2 * tw + 2; t = 2 * th + 2; r = 3 * tw - 1; b = 3 * th - 1; break;
  case 9: l = 2; t = 2; r = w - 1; b = h - 1; break;
  default: break;
  }
  *width = r - l + 1;
  *height = b - t + 1;
  *top = t;
  *left = l;
}

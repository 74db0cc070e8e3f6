/*
 * Counts the pixels of a buffer per level, then answers statistics and thresholds from those bins.
 * setup() only records the buffer; calculateInThread() or calculate() leads to count(), which
 * fills the bins and, in 8-bit mode, also derives the stored maxima and a first threshold. The
 * queries read the same bins that smooth(), threshold() and normalized() rewrite in place, so the
 * order of those calls changes the results. No lock guards the bins, so queries belong after a run
 * has ended.
 */
#include "imagehistogram.h"

#include "lookuptables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {
// These numbers must match the field order behind double_packet::operator[], because they index
// both the bins and the local count arrays.
constexpr int Value = 0, Blue = 1, Green = 2, Red = 3;

// f for the channel asked for, or for each colour channel when the number is none of the four.
template <typename PerChannel>
void forChannels(int channel, PerChannel f)
{
    if (channel >= 0 && channel <= 3) {
        f(channel);
    } else {
        f(Blue);
        f(Green);
        f(Red);
    }
}
}

struct ImageHistogram::Private
{
    // An alias of `kept`, never freed by itself; null until the first count and after a failed
    // allocation.
    double_packet* bins = nullptr;   // current
    double_packet* kept = nullptr;   // reused while `cache` holds
    int keptCount = 0;
    bool cache = false;
    // Atomic because the counting thread writes it while isValid() may be called from another.
    std::atomic<bool> valid{false};
    const uchar* data = nullptr;
    quint32 width = 0;
    quint32 height = 0;
    quint32 lineLength = 0;
    quint32 maxHeight = 0;
    // Filled at the end of an 8-bit count, after smoothing. Later edits of the bins do not refresh
    // it.
    quint32 channelMax[4] = {0, 0, 0, 0};
    qint32 lastThreshold = 127;
    qint32 binCount = 256;
    // Cleared to ask a count to end early, and set again by whoever starts the next one.
    std::atomic<bool> keepRunning{true};
    bool smooth = false;
    // Raised (release) when a threaded run has ended and read (acquire) after waiting for the
    // thread, so that everything the run wrote is ordered before what the owner does next.
    std::atomic<quint32> runsEnded{0};

    bool has8bitBins() const { return bins && binCount == 256; }
};

ImageHistogram::ImageHistogram(QObject* parent)
    : QThread(parent), d(std::make_unique<Private>())
{
}

// The thread has to end first: count() writes through d until then, and Qt does not allow a
// running QThread to be destroyed. Only `kept` owns memory, so one delete is enough.
ImageHistogram::~ImageHistogram()
{
    d->keepRunning = false;
    wait();
    d->runsEnded.load(std::memory_order_acquire);
    delete[] d->kept;
}

// Takes effect at the next count. The bin count changes here at once while the bins are replaced
// only by count(), so after a change of depth, count again before querying.
void ImageHistogram::setup(const uchar* data, uint width, uint height, uint lineLength, bool smooth,
                           bool sixteenBit)
{
    d->data = data;
    d->width = width;
    d->height = height;
    d->lineLength = lineLength;
    d->smooth = smooth;
    d->binCount = sixteenBit ? 65536 : 256;
}

void ImageHistogram::setSmooth(bool smooth)
{
    d->smooth = smooth;
}

void ImageHistogram::invalidateCache()
{
    // The present bins stay readable; the next count allocates a new array instead of reusing this
    // one.
    d->cache = false;
}

void ImageHistogram::calculateInThread()
{
    if (!d->data || !d->width || !d->height) {
        emit calculationFinished(this, false);
        return;
    }
    // A request during a run is dropped, without a signal of its own.
    if (isRunning())
        return;
    // Set here, before the thread exists, so that a stop issued right after the start holds.
    d->keepRunning = true;
    start(QThread::InheritPriority);
}

void ImageHistogram::run()
{
    count();
    d->runsEnded.fetch_add(1, std::memory_order_release);
}

// Counts in the caller's thread, so both signals are emitted there before it returns. An earlier
// stop request is cleared first.
void ImageHistogram::calculate()
{
    d->keepRunning = true;
    count();
}

void ImageHistogram::count()
{
    // Repeated here because calculate() arrives without the check made in calculateInThread().
    if (!d->data || !d->width || !d->height) {
        emit calculationFinished(this, false);
        return;
    }
    emit calculationStarted(this);

    // The array is reused only if its size matches the current depth. Its contents never carry
    // over, as the bins are zeroed below in either case.
    if (!(d->kept && d->cache && d->keptCount == d->binCount)) {
        delete[] d->kept;
        // With nothrow, a lack of memory leaves a null pointer and is reported as an unsuccessful
        // count, not as an exception leaving the thread.
        d->kept = new (std::nothrow) double_packet[size_t(d->binCount)];
        d->keptCount = d->kept ? d->binCount : 0;
        d->cache = true;
    }
    d->bins = d->kept;
    if (!d->bins) {
        d->valid = false;
        emit calculationFinished(this, false);
        return;
    }
    d->valid = false;
    std::fill_n(d->bins, d->binCount, double_packet{});
    double_packet* const bins = d->bins;

    if (d->binCount == 65536) {
        const auto* v = reinterpret_cast<const quint16*>(d->data);
        // Computed in 64 bits, since 80000 values a row by 60000 rows is 4.8 billion, more than 32
        // bits hold. The loop condition then leaves out an incomplete last pixel.
        const quint64 values = quint64(d->lineLength) * d->height;
        for (quint64 i = 0; i + 4 <= values; i += 4, v += 4) {
            // Relaxed order is enough, as the flag only asks the loop to end and guards no other
            // data.
            if (!d->keepRunning.load(std::memory_order_relaxed))
                break;
            bins[v[0]].red += 1;
            bins[v[1]].green += 1;
            bins[v[2]].blue += 1;
            bins[std::max({v[0], v[1], v[2]})].value += 1;
        }
    } else {
        // Integer counts, moved into the bins every chunk of rows so that no count can overflow.
        quint32 counts[4][256];
        // Adds the integer counts to the bins and clears them for the next chunk.
        auto flush = [&] {
            for (int level = 0; level < 256; ++level)
                for (int c = 0; c < 4; ++c)
                    bins[level][c] += counts[c][level];
            std::memset(counts, 0, sizeof counts);
        };
        std::memset(counts, 0, sizeof counts);
        // A pixel adds at most one to a given bin, so rows times width bounds each count. A width
        // of 4000 gives 536870 rows, or 2147480000 pixels, a chunk. The outer max keeps at least
        // one row for enormous widths.
        const quint32 rowsPerChunk = std::max<quint32>(1, quint32(0x7fffffffu / std::max<quint32>(d->width, 1)));
        quint32 inChunk = 0;
        for (quint32 y = 0; y < d->height && d->keepRunning.load(std::memory_order_relaxed); ++y) {
            // Widened before multiplying, so that the offset of a late row does not wrap at 32
            // bits on a 64-bit system.
            const uchar* p = d->data + size_t(y) * d->lineLength;
            for (quint32 x = 0; x < d->width; ++x, p += 4) {
                const uchar b = p[0], g = p[1], r = p[2];
                ++counts[Blue][b];
                ++counts[Green][g];
                ++counts[Red][r];
                ++counts[Value][std::max(std::max(b, g), r)];
            }
            if (++inChunk == rowsPerChunk) {
                flush();
                inChunk = 0;
            }
        }
        // Brings in the rows after the last full chunk; for most image sizes this is the only
        // flush.
        flush();
        // Counts only grow while counting, so the largest value bin at the end is the largest
        // one reached on the way.
        for (int level = 0; level < 256; ++level)
            d->maxHeight = std::max(d->maxHeight, quint32(bins[level].value));

        // Runs after maxHeight is taken and before the maxima and the threshold, so maxHeight
        // describes raw counts while those two see the smoothed value channel. The colour channels
        // are not smoothed.
        if (d->smooth)
            smooth(Value, 0, 255);
        for (int c = 0; c < 4; ++c)
            d->channelMax[c] = quint32(getMaximum(c, 0, 255));
        // Called for its side effect: it stores the result that getLastThreshold() returns.
        getThresholdOTSU(0, 255);
    }

    // A stopped count holds partial bins: it is neither valid nor reported.
    if (d->keepRunning) {
        // Set before the signal, so that a directly connected receiver already finds isValid()
        // true.
        d->valid = true;
        emit calculationFinished(this, true);
    }
}

// Blocks until the thread has ended. After that the owner may release the pixels or call setup()
// again.
void ImageHistogram::stopCalculation()
{
    d->keepRunning = false;
    wait();
    d->runsEnded.load(std::memory_order_acquire);
}

bool ImageHistogram::isCalculating() const
{
    return isRunning();
}

bool ImageHistogram::isValid() const
{
    return d->valid;
}

bool ImageHistogram::isSixteenBit() const
{
    return d->binCount == 65536;
}

int ImageHistogram::getHistogramSegments() const
{
    return d->binCount;
}

int ImageHistogram::getMaxSegmentIndex() const
{
    return d->binCount - 1;
}

uint ImageHistogram::getMaxHeight() const
{
    return d->maxHeight;
}

int ImageHistogram::getLastThreshold() const
{
    return d->lastThreshold;
}

// The shared guard of the range methods. Both ends are inclusive, first may equal last, and before
// the first count every range is refused.
bool ImageHistogram::rangeValid(int channel, int first, int last) const
{
    return d->bins && channel >= 0 && channel <= 3 && first >= 0 && last <= d->binCount - 1
        && first <= last;
}

double ImageHistogram::getCount(int channel, int first, int last) const
{
    if (!rangeValid(channel, first, last))
        return 0;
    double sum = 0;
    for (int i = first; i <= last; ++i)
        sum += d->bins[i][channel];
    return sum;
}

double ImageHistogram::getValue(int channel, int level) const
{
    if (!d->bins || channel < 0 || channel > 3 || level < 0 || level >= d->binCount)
        return 0;
    return d->bins[level][channel];
}

// Taken from the dimensions given to setup(), not from the bins, so editing the bins does not
// change it.
double ImageHistogram::getPixels() const
{
    return d->bins ? double(quint32(d->width * d->height)) : 0.0;
}

// Returns the maximum stored by the count without scanning. The overload with a range reads the
// bins as they are now, so the two can differ after threshold() or normalized().
double ImageHistogram::getMaximum(int channel) const
{
    if (channel < 0 || channel > 3 || isSixteenBit())
        return 0;
    return d->channelMax[channel];
}

double ImageHistogram::getMaximum(int channel, int first, int last) const
{
    if (!rangeValid(channel, first, last))
        return 0;
    double best = 0;
    for (int i = first; i <= last; ++i)
        best = std::max(best, d->bins[i][channel]);
    return best;
}

double ImageHistogram::getMean(int channel, int first, int last) const
{
    if (!rangeValid(channel, first, last))
        return 0;
    double count = 0, moment = 0;
    for (int i = first; i <= last; ++i) {
        count += d->bins[i][channel];
        moment += i * d->bins[i][channel];
    }
    // For an empty range the moment is 0 as well, so the result is 0.
    return count > 0 ? moment / count : moment;
}

int ImageHistogram::getMedian(int channel, int first, int last) const
{
    if (!rangeValid(channel, first, last))
        return 0;
    const double count = getCount(channel, first, last);
    double sum = 0;
    for (int i = first; i <= last; ++i) {
        sum += d->bins[i][channel];
        // The strict comparison picks the upper of two middle levels: with one pixel at 3 and one
        // at 7, level 3 gives 2 > 2, which fails, and 7 is returned. An empty range never passes
        // and ends in -1.
        if (2 * sum > count)
            return i;
    }
    return -1;
}

double ImageHistogram::getStdDev(int channel, int first, int last) const
{
    if (!rangeValid(channel, first, last))
        return 0;
    const double mean = getMean(channel, first, last);
    double count = 0, dev = 0;
    for (int i = first; i <= last; ++i) {
        count += d->bins[i][channel];
        dev += (i - mean) * (i - mean) * d->bins[i][channel];
    }
    // An empty range has a deviation sum of 0, so the substitute divisor 1 yields 0.
    return std::sqrt(dev / (count > 0 ? count : 1.0));
}

// Averages the levels, weighting each by its share of the stored maximum raised to power. With 100
// pixels at level 10, 25 at level 20 and power 0.5, the weights are 1 and 0.5, giving 20 / 1.5,
// about 13.3.
double ImageHistogram::getWeightedAverage(int channel, int first, int last, double power) const
{
    if (channel == 4)
        channel = Value;
    // Without a stored maximum (16-bit mode, nothing counted) or without weight there is no
    // average: 0 rather than a division by zero.
    const double m = getMaximum(channel);
    if (!rangeValid(channel, first, last) || m <= 0)
        return 0;
    double weights = 0, sum = 0;
    for (int i = first; i <= last; ++i) {
        const double w = std::pow(d->bins[i][channel] / m, power);
        weights += w;
        sum += i * w;
    }
    return weights > 0 ? sum / weights : 0;
}

// Walks in from both ends of the value channel until stop pixels are passed, and turns the two
// levels reached into an exposure and a black point. When it returns false, both outputs are
// untouched.
bool ImageHistogram::getBlackAndExpo(double stop, double& black, double& expo) const
{
    if (!d->has8bitBins())
        return false;
    const double_packet* h = d->bins;
    int i = 256;
    double sum = 0;
    while (i >= 0 && sum < stop) {
        if (i < 256)
            sum += h[i].value;
        --i;
    }
    // i has already moved below the last bin added, hence i + 1. If the walk ends on bin 128, this
    // is -log2(128 / 256), an exposure of 1.
    expo = -std::log(float(i + 1) * (1.0f / 256.0f)) / std::log(2.0f);
    // The dark walk starts at bin 1, so pixels of level 0 do not count toward stop.
    i = 1;
    sum = 0;
    while (i < 256 && sum < stop) {
        sum += h[i].value;
        ++i;
    }
    // Here i is one past the last bin added: ending on bin 15 gives 16 / 256 x 0.5 = 0.03125.
    black = i * (1.0 / 256.0) * 0.5;
    return true;
}

// Picks the level that best separates the value channel into two classes, by the largest
// between-class variance. The arguments are ignored, and the result also becomes the last
// threshold.
int ImageHistogram::getThresholdOTSU(int, int)
{
    if (!d->bins)
        return d->lastThreshold;
    const double_packet* h = d->bins;
    double totalCount = 0, totalMoment = 0;
    for (int i = 0; i < 256; ++i) {
        totalCount += h[i].value;
        totalMoment += i * h[i].value;
    }
    double count0 = h[0].value, moment0 = 0;
    float best = 0;
    int result = 0;
    for (int j = 1; j <= 254; ++j) {
        count0 += h[j].value;
        moment0 += j * h[j].value;
        const float w0 = float(count0), w1 = float(totalCount - count0);
        const float m0 = float(moment0), m1 = float(totalMoment - moment0);
        // Variance from sums, without dividing for each mean. With 10 pixels at 50 and 10 at 200,
        // j = 50 gives 500 x 10 - 2000 x 10 = -15000, squared and divided by 100: 2250000.
        const float diff = m0 * w1 - m1 * w0;
        float q = w1 * w0;
        // One class is empty. The difference is then 0 too, so any nonzero divisor gives 0 and
        // avoids 0 / 0.
        if (q == 0)
            q = 1;
        const float sigma = diff * diff / q;
        // Being strict, this keeps the first of equal splits: in the example above 50 to 199 all
        // tie and 50 is returned. An image of a single level returns 0.
        if (sigma > best) {
            best = sigma;
            result = j;
        }
    }
    d->lastThreshold = result;
    return result;
}

// The same separation as getThresholdOTSU(), but limited to a range, which is clamped to 0..255.
// When no split leaves pixels on both sides, the result is 127.
int ImageHistogram::getThreshold(int first, int last)
{
    const int s = std::max(std::min(first, 255), 0);
    const int e = std::max(std::min(last, 255), 0);
    int result = 127;
    if (d->bins && s <= e) {
        const int n = e - s;
        double W[256], A[256];
        double w = 0, a = 0;
        for (int k = 0; k <= n; ++k) {
            w += d->bins[s + k].value;
            // Moments are relative to s. The offset cancels in the difference of the two means and
            // is added back in the result.
            a += k * d->bins[s + k].value;
            W[k] = w;
            A[k] = a;
        }
        const double N = W[n], M = A[n];
        double best = 0;
        for (int k = 0; k < n; ++k) {
            if (!(W[k] > 0 && W[k] < N))
                continue;
            const double diff = A[k] / W[k] - (M - A[k]) / (N - W[k]);
            const double sigma = diff * diff * W[k] * (N - W[k]);
            if (sigma > best) {
                best = sigma;
                result = s + k;
            }
        }
    }
    d->lastThreshold = result;
    return result;
}

// Finds the first valley of a smoothed value channel. Smoothing works on a local copy, so the
// histogram itself is unchanged. Without bins the copy is all zero, no valley exists and the
// result is 127.
int ImageHistogram::getThresholdOptimal(int, int)
{
    double_packet local[256];
    if (d->bins)
        std::copy_n(d->bins, 256, local);
    smooth_mean(local, 0, 255);
    int result = 127;
    // Equality is accepted on the left only, so a flat valley floor yields its last bin: in 5, 3,
    // 3, 4 the second 3 is chosen.
    for (int i = 2; i <= 253; ++i)
        if (local[i - 1].value >= local[i].value && local[i + 1].value > local[i].value) {
            result = i;
            break;
        }
    d->lastThreshold = result;
    return result;
}

// Finds the levels at which about the given fraction of the pixels has been passed from each end.
// Channel 4 stands for the value channel.
void ImageHistogram::fitinrange(int channel, int first, int last, double fraction, int* low, int* high) const
{
    if (!low || !high)
        return;
    if (channel == 4)
        channel = Value;
    if (!rangeValid(channel, first, last))
        return;
    const double n = getCount(channel, first, last);
    const double_packet* h = d->bins;
    double sum = 0;
    for (int j = first; j < last; ++j) {
        sum += h[j][channel];
        // Stops once the next bin would take the share further from the fraction. For counts 5,
        // 90, 5 and 0.05, the first bin fits exactly, so low becomes 1, and high becomes 1 from
        // the other side. An output whose walk never stops keeps the caller's value, as with an
        // empty range.
        if (std::abs((sum + h[j + 1][channel]) / n - fraction) > std::abs(sum / n - fraction)) {
            *low = j + 1;
            break;
        }
    }
    sum = 0;
    for (int i = last; i > first; --i) {
        sum += h[i][channel];
        if (std::abs((sum + h[i - 1][channel]) / n - fraction) > std::abs(sum / n - fraction)) {
            *high = i - 1;
            break;
        }
    }
}

// The target must have room for getHistogramSegments() bins, which is 65536 in 16-bit mode.
void ImageHistogram::getCopy(double_packet* target) const
{
    if (target && d->bins)
        std::copy_n(d->bins, d->binCount, target);
}

// Copies all bins, then divides the chosen channel within the range by its stored maximum, so the
// other channels remain counts. The histogram is not changed.
void ImageHistogram::getNormalized(int channel, int first, int last, double_packet* target) const
{
    if (!target || !d->bins)
        return;
    getCopy(target);
    auto divide = [&](int c) {
        const double m = getMaximum(c);
        if (m <= 0 || !rangeValid(c, first, last))
            return; // no stored maximum (16-bit mode, empty image): bins left as counted
        for (int i = first; i <= last; ++i)
            target[i][c] /= m;
    };
    forChannels(channel, divide);
}

// Averages each bin with its direct neighbours, in place; the two end bins have only one
// neighbour. For 0, 9, 0 the result is 4.5, 3, 4.5.
void ImageHistogram::smooth(int channel, int first, int last)
{
    if (!rangeValid(channel, first, last) || first >= last)
        return;
    double_packet* h = d->bins;
    double before = h[first][channel];
    h[first][channel] = (h[first][channel] + h[first + 1][channel]) / 2;
    for (int k = first + 1; k < last; ++k) {
        // The original count is kept for the next bin, whose left neighbour has been overwritten
        // by then.
        const double here = h[k][channel];
        h[k][channel] = (before + here + h[k + 1][channel]) / 3;
        before = here;
    }
    h[last][channel] = (before + h[last][channel]) / 2;
}

// Touches only the value channel. The window is limited to 0..255 and not to the range given, so
// the array must hold 256 bins.
void ImageHistogram::smooth_mean(double_packet* bins, int first, int last) const
{
    if (!bins || first >= last || first < 0)
        return;
    for (int k = first; k < last; ++k) {
        double sum = 0;
        for (int j = std::max(k - 15, 0); j <= std::min(k + 15, 255); ++j)
            sum += bins[j].value;
        bins[k].value = sum / 31;
    }
}

// Works on the counts, not on the levels: a bin whose count lies outside low..high gets the
// replacement. With limits 10 and 100, a count of 5 is replaced while 10 and 100 stay.
void ImageHistogram::threshold(int channel, int first, int last, float low, float high, float replacement)
{
    auto clip = [&](int c) {
        if (!rangeValid(c, first, last))
            return;
        for (int i = first; i <= last; ++i) {
            const float v = float(d->bins[i][c]);
            if (v < low || v > high)
                d->bins[i][c] = replacement;
        }
    };
    forChannels(channel, clip);
}

// Rescales the bins in place so that the range adds up to the size of scale: a sum of 200 and a
// scale of 1 give a factor of 0.005. The sign of scale is dropped.
void ImageHistogram::normalized(int channel, int first, int last, float scale)
{
    auto scaleTo = [&](int c) {
        const float count = float(getCount(c, first, last));
        if (!rangeValid(c, first, last) || count == 0)
            return; // an empty range has no sum to scale
        const float factor = std::abs(scale / count);
        for (int i = first; i <= last; ++i)
            d->bins[i][c] *= factor;
    };
    forChannels(channel, scaleTo);
}

// Builds lookup tables from the running share of pixels up to each level; the bins are only read.
// Entries outside first..last, other than 256, keep their old content.
void ImageHistogram::equalize(int channel, int first, int last, IPPLUTS* luts, double_packet* cumulative) const
{
    if (!luts || !d->has8bitBins() || first < 0 || last > 255 || first > last)
        return;
    const double n = double(quint32(d->width * d->height));
    if (n <= 0)
        return;
    auto run = [&](int c, std::initializer_list<int> tables) {
        double sum = 0;
        for (int k = first; k <= last; ++k) {
            sum += d->bins[k][c];
            const double share = sum / n;
            // Truncated, not rounded: half of the pixels gives 127.5 and an entry of 127.
            for (int t : tables)
                luts->tables[t][k] = int(share * 255);
            if (cumulative)
                cumulative[k][c] = share;
        }
        // Entry 256 lies past the last level, so each table needs 257 entries.
        for (int t : tables)
            luts->tables[t][256] = 256;
    };
    // The value channel drives all four tables, while a colour channel fills only its own. Other
    // numbers equalise the three colours separately and leave the levels of table 6 alone.
    switch (channel) {
    case Value: run(Value, {0, 2, 4, 6}); break;
    case Blue: run(Blue, {0}); break;
    case Green: run(Green, {2}); break;
    case Red: run(Red, {4}); break;
    default:
        run(Red, {4});
        run(Green, {2});
        run(Blue, {0});
        luts->tables[6][256] = 256;
    }
}

void ImageHistogram::specify(int, int, int, double_packet*, double_packet*)
{
    // Histogram matching is not offered: the bins and both arrays stay as they are.
}

#pragma once

#include "pixelorglobal.h"

#include <QThread>

#include <memory>

struct IPPLUTS;

// One histogram bin: the counts of the value (largest of the three colour components), blue,
// green and red channels. Channel numbers 0..3 index it in that order.
struct double_packet
{
    double value = 0;
    double blue = 0;
    double green = 0;
    double red = 0;

    double& operator[](int channel) { return this->*fields[channel]; }
    double operator[](int channel) const { return this->*fields[channel]; }

private:
    static constexpr double double_packet::*fields[4] = {&double_packet::value, &double_packet::blue,
                                                        &double_packet::green, &double_packet::red};
};
static_assert(sizeof(double_packet) == 4 * sizeof(double));

// Four-channel histogram of a pixel buffer, counted on a thread of its own, with statistics,
// thresholds and transformations of the bins.
//
// Protocol: the owner keeps the pixels named by setup() alive and unchanged until the count has
// ended, and calls the queries and transformations only while no count runs (after
// calculationFinished, or before calculateInThread). stopCalculation() ends a running count
// early; a stopped count is not valid and reports nothing, and the next start counts afresh.
// 8-bit pixels are 4 bytes (B, G, R, unused); 16-bit pixels four 16-bit values (R, G, B, unused).
class PIXELOR_EXPORT ImageHistogram : public QThread
{
    Q_OBJECT

public:
    explicit ImageHistogram(QObject* parent = nullptr);
    ~ImageHistogram() override;

    // lineLength: bytes per row in 8-bit mode, 16-bit values per row in 16-bit mode.
    void setup(const uchar* data, uint width, uint height, uint lineLength, bool smooth, bool sixteenBit);
    void setSmooth(bool smooth);
    void invalidateCache();
    void calculateInThread();
    void calculate();
    void stopCalculation();
    bool isCalculating() const;
    bool isValid() const;
    bool isSixteenBit() const;
    int getHistogramSegments() const;
    int getMaxSegmentIndex() const;
    uint getMaxHeight() const;
    int getLastThreshold() const;

    double getCount(int channel, int first, int last) const;
    double getValue(int channel, int level) const;
    double getPixels() const;
    double getMaximum(int channel) const;
    double getMaximum(int channel, int first, int last) const;
    double getMean(int channel, int first, int last) const;
    int getMedian(int channel, int first, int last) const;
    double getStdDev(int channel, int first, int last) const;
    double getWeightedAverage(int channel, int first, int last, double power) const;
    bool getBlackAndExpo(double stop, double& black, double& expo) const;
    int getThresholdOTSU(int first, int last);
    int getThreshold(int first, int last);
    int getThresholdOptimal(int first, int last);
    void fitinrange(int channel, int first, int last, double fraction, int* low, int* high) const;
    void getCopy(double_packet* target) const;
    void getNormalized(int channel, int first, int last, double_packet* target) const;

    void smooth(int channel, int first, int last);
    void smooth_mean(double_packet* bins, int first, int last) const;
    void threshold(int channel, int first, int last, float low, float high, float replacement);
    void normalized(int channel, int first, int last, float scale);
    void equalize(int channel, int first, int last, IPPLUTS* luts, double_packet* cumulative) const;
    void specify(int, int, int, double_packet* target, double_packet* reference);

signals:
    void calculationStarted(const ImageHistogram* histogram);
    void calculationFinished(const ImageHistogram* histogram, bool success);

protected:
    void run() override;

private:
    struct Private;
    void count();
    bool rangeValid(int channel, int first, int last) const;
    std::unique_ptr<Private> d;
};

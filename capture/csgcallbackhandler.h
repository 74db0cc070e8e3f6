#pragma once

#include <atomic>

class QtCallBack;

// Stands between the capture thread and the frame callback: counts taken and refused frames and
// measures the rate. The counters are atomics: the capture thread writes them while the caller
// reads or zeroes them.
class CSGCallbackHandler
{
public:
    explicit CSGCallbackHandler(QtCallBack *callback) : m_callback(callback) {}
    virtual ~CSGCallbackHandler() = default;

    // One frame with its time in seconds; false when the callback refused it or there is none.
    bool SampleCB(double sampleTime, unsigned char *buffer, long length);
    // The same without counting taken or refused frames.
    bool BufferCB(double sampleTime, unsigned char *buffer, long length);

    QtCallBack *callback() const { return m_callback; }
    // Only while no frame flows.
    void setCallback(QtCallBack *callback) { m_callback = callback; }
    void resetCounters(double fps);

    std::atomic<int> delivered{0};
    std::atomic<int> refused{0};
    std::atomic<double> measuredFps{1.0};

private:
    void measure(double t);

    QtCallBack *m_callback;
    std::atomic<double> m_firstSampleTime{0.0};
};

#pragma once

#include <QtGlobal>

#include <array>

// Thins a stream out to a target rate: a frame is taken when that brings the running average
// interval closer to the target period. Times are milliseconds from any steady origin.
class FrameRateLimiter
{
public:
    // True when the frame due at nowMs should be shown; fps must be above 0.
    bool accept(int fps, qint32 nowMs);

private:
    void record(qint32 nowMs);

    static constexpr int kRing = 80;
    bool m_started = false;
    qint32 m_lastAccepted = 0;
    std::array<qint32, kRing> m_intervals{};
    qint64 m_sum = 0;
    qint32 m_count = 0;
    qint32 m_index = 0;
    double m_lastDeviation = 0;
    bool m_full = false;
};

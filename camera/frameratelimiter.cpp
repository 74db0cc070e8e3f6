#include "frameratelimiter.h"

#include <cmath>
#include <limits>

bool FrameRateLimiter::accept(int fps, qint32 nowMs)
{
    const bool first = !m_started;
    if (first) {
        m_started = true;
        m_lastAccepted = nowMs;
        m_lastDeviation = std::numeric_limits<double>::max();
    }
    const double period = 1000.0 / fps;
    const qint32 delta = nowMs - m_lastAccepted;

    if (!m_full && m_index < 4) {
        if (first || delta >= period) {
            record(nowMs);
            return true;
        }
        return false;
    }

    // Deviation of the average interval from the period, with and without this frame.
    const double devWith = std::abs(period - double(delta + m_sum) / (m_count + 1));
    const double devWithout = std::abs(period - double(m_sum) / m_count);
    if (delta > 0.5 * period && (devWithout > devWith || devWith > m_lastDeviation || delta >= period)) {
        m_lastDeviation = std::numeric_limits<double>::max();
        record(nowMs);
        return true;
    }
    m_lastDeviation = devWith;
    return false;
}

void FrameRateLimiter::record(qint32 nowMs)
{
    if (m_full)
        m_sum -= m_intervals[size_t(m_index)];
    m_intervals[size_t(m_index)] = nowMs - m_lastAccepted;
    m_sum += m_intervals[size_t(m_index)];
    m_index = (m_index + 1) % kRing;
    if (m_index == 0)
        m_full = true;
    m_lastAccepted = nowMs;
    m_count = m_full ? kRing : m_index;
}

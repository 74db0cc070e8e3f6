#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// End time of a recording. Times are counts of 100 ns on a monotonic clock, so setting the
// system clock (or a daylight-saving change) neither shortens nor stretches a recording.
// The clock is injectable for tests; a clock that cannot be read gives -1 from checkAlarm().
class DurationAlarmClass
{
public:
    using Ticks = std::int64_t;
    using Clock = std::function<std::optional<Ticks>()>;
    static constexpr Ticks ticksPerSecond = 10'000'000;

    DurationAlarmClass() = default;
    explicit DurationAlarmClass(Clock clock) : m_clock(std::move(clock)) {}
    virtual ~DurationAlarmClass() = default;

    static std::optional<Ticks> steadyNow()
    {
        using HundredNs = std::chrono::duration<Ticks, std::ratio<1, ticksPerSecond>>;
        return std::chrono::duration_cast<HundredNs>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Sets the end time to now plus the given span and returns it. Without a readable clock
    // the span is counted from 0, which checkAlarm() then reports as -1.
    Ticks setAlarm(int days, int hours, int minutes, int seconds, int milliseconds)
    {
        const Ticks span = ((Ticks(hours) * 3600 + Ticks(days) * 86400 + Ticks(minutes) * 60 + seconds) * 1000
                            + milliseconds) * 10'000;
        alarmTime = now().value_or(0) + span;
        return alarmTime;
    }

    // -1: clock unreadable; 1: end time reached or passed; 2: end time within the next second;
    // 0: otherwise.
    int checkAlarm() const
    {
        const std::optional<Ticks> t = now();
        if (!t)
            return -1;
        if (*t >= alarmTime)
            return 1;
        if (alarmTime <= *t + ticksPerSecond)
            return 2;
        return 0;
    }

    int reset()
    {
        alarmTime = 0;
        return 0;
    }

    std::optional<Ticks> now() const { return m_clock ? m_clock() : steadyNow(); }

    // Public: the camera plug-in sets the end time directly.
    Ticks alarmTime = 0;

private:
    Clock m_clock;
};

#pragma once

#include "linkaroglobal.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

// Runs Function once on a thread of its own with a cooperative stop flag. Function ends
// itself when IsStopping turns true. The destructor always waits for a thread still running,
// even after a Stop whose time-out expired, so Function never runs on a destroyed object.
class LINKARO_EXPORT ThreadWrapper
{
public:
    ThreadWrapper() = default;
    ThreadWrapper(const ThreadWrapper&) = delete;
    ThreadWrapper& operator=(const ThreadWrapper&) = delete;
    virtual ~ThreadWrapper();

    // Only once: after a Stop, also one before any Start, nothing starts again.
    void Start();
    // Asks the thread to end and waits up to timeout milliseconds.
    void Stop(quint32 timeout);
    // Priorities run from -15 (lowest) to 15 (highest) and map onto the thread's nice value.
    // Stored before Start and applied when the thread begins; GetPriority gives 0 then.
    void SetPriority(int priority);
    int GetPriority() const;
    bool IsDone() const;
    quint32 GetReturnValue() const { return m_return; }

protected:
    virtual quint32 Function() { return 0; }
    // Waits for the thread without limit. A derived class whose Function uses its own members
    // calls this in its destructor: by the time the base destructor waits, they are gone.
    void Join();
    bool IsStopping() const { return m_stopping; }
    static quint32 Link(void* object);

private:
    enum class State { None, Running, Stopped };
    static void* entry(void* object);
    void join();

    State m_state = State::None;
    pthread_t m_thread{};
    bool m_joinable = false;
    std::atomic<quint32> m_tid{0};
    std::atomic<quint32> m_return{0};
    std::atomic<bool> m_stopping{false};
    int m_priority = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_doneChanged;
    bool m_done = false;
};

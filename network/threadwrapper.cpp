/*
 * Runs the virtual Function once on a pthread and lets the owner start, stop, prioritise and join
 * it. Start creates the thread and blocks until entry has published the thread id; entry then
 * calls Function through Link and finally sets m_done. One condition variable announces both the
 * id and the end, under m_lock. The state and the joinable flag are plain members that the new
 * thread never touches; they belong to the controlling side.
 */
#include "threadwrapper.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// On Linux setpriority takes a thread id here and changes that thread alone. Priority 5 becomes
// nice -5, and -15 becomes nice 15.
void applyPriority(quint32 tid, int priority)
{
    // Higher priority is a lower nice value; raising it needs privileges and may be refused.
    const int nice = qBound(-20, -priority, 19);
    ::setpriority(PRIO_PROCESS, tid, nice);
}
} // namespace

ThreadWrapper::~ThreadWrapper()
{
    // The flag must be set before joining: a Function that loops until IsStopping would otherwise
    // never end and the join would hang.
    m_stopping = true;
    join();
}

quint32 ThreadWrapper::Link(void* object)
{
    auto* self = static_cast<ThreadWrapper*>(object);
    const quint32 r = self->Function();
    self->m_return = r;
    return r;
}

void* ThreadWrapper::entry(void* object)
{
    auto* self = static_cast<ThreadWrapper*>(object);
    {
        std::lock_guard<std::mutex> g(self->m_lock);
        self->m_tid = quint32(::syscall(SYS_gettid));
        if (self->m_priority != 0)
            applyPriority(self->m_tid, self->m_priority);
    }
    self->m_doneChanged.notify_all();
    Link(object);
    {
        std::lock_guard<std::mutex> g(self->m_lock);
        self->m_done = true;
    }
    self->m_doneChanged.notify_all();
    return nullptr;
}

void ThreadWrapper::Start()
{
    if (m_state != State::None)
        return;
    // On failure the state stays None, so Start may be tried again.
    if (::pthread_create(&m_thread, nullptr, &ThreadWrapper::entry, this) != 0)
        return;
    m_joinable = true;
    m_state = State::Running;
    // The id is known before Start returns, so IsDone never mistakes a new thread for none.
    std::unique_lock<std::mutex> g(m_lock);
    m_doneChanged.wait(g, [this] { return m_tid != 0; });
}

void ThreadWrapper::Stop(quint32 timeout)
{
    if (m_state == State::Stopped)
        return;
    m_stopping = true;
    if (m_state == State::Running) {
        bool done;
        {
            std::unique_lock<std::mutex> g(m_lock);
            // The predicate also covers a thread that finished before this wait began, whose
            // notification is already past.
            done = m_doneChanged.wait_for(g, std::chrono::milliseconds(timeout),
                                          [this] { return m_done; });
        }
        if (done)
            join();
        // Otherwise the thread runs on and the destructor joins it.
    }
    m_state = State::Stopped;
    // From here on IsDone answers true, even when the wait expired and the thread still runs.
    m_tid = 0;
}

void ThreadWrapper::Join()
{
    join();
}

void ThreadWrapper::join()
{
    // A pthread may be joined only once, but Stop, Join and the destructor can all come here; the
    // flag turns repeats into no-ops.
    if (m_joinable) {
        ::pthread_join(m_thread, nullptr);
        m_joinable = false;
    }
}

void ThreadWrapper::SetPriority(int priority)
{
    if (m_state == State::Stopped)
        return;
    std::lock_guard<std::mutex> g(m_lock);
    m_priority = priority;
    // The id of an ended thread may be given to another one, so a finished thread is left alone.
    if (m_state == State::Running && !m_done && m_tid != 0)
        applyPriority(m_tid, priority);
}

int ThreadWrapper::GetPriority() const
{
    return m_state == State::Running ? m_priority : 0;
}

bool ThreadWrapper::IsDone() const
{
    if (m_state != State::Running || m_tid == 0)
        return true;
    std::lock_guard<std::mutex> g(m_lock);
    return m_done;
}

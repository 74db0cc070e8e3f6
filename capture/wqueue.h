/*
 * Passes values between threads in arrival order, with push, pop, clear and size taking turns on
 * one mutex.
 */
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

// A first-in first-out queue guarded by its own lock; pop on an empty queue gives T{}.
template <typename T>
class WQueue
{
public:
    WQueue() = default;
    virtual ~WQueue() { clear(); }
    WQueue(const WQueue &) = delete;
    WQueue &operator=(const WQueue &) = delete;

    void push(T value)
    {
        std::lock_guard guard(m_lock);
        m_items.push_back(value);
    }
    // Does not wait for an item. A queued T{} looks the same as an empty queue, so push values
    // that differ from it.
    T pop()
    {
        std::lock_guard guard(m_lock);
        if (m_items.empty())
            return T{};
        T v = m_items.front();
        m_items.pop_front();
        return v;
    }
    void clear()
    {
        std::lock_guard guard(m_lock);
        m_items.clear();
    }
    size_t size() const
    {
        std::lock_guard guard(m_lock);
        return m_items.size();
    }

private:
    mutable std::mutex m_lock;
    std::deque<T> m_items;
};

#pragma once

#include <utility>

// A host program's plain function with the context it asked to get back, as its last argument,
// on every call.
template <typename Function>
struct HostCallback
{
    Function function = nullptr;
    void *context = nullptr;

    explicit operator bool() const { return function != nullptr; }

    template <typename... Args>
    auto operator()(Args &&...args) const
    {
        return function(std::forward<Args>(args)..., context);
    }
};

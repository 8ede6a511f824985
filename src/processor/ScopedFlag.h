#pragma once

#include <atomic>

// Raises a flag for the life of the scope and then puts back what it found, so scopes can nest.
class ScopedFlag
{
public:
    explicit ScopedFlag (std::atomic<bool>& flagToRaise)
        : flag (flagToRaise), before (flagToRaise.load (std::memory_order_relaxed))
    {
        flag.store (true, std::memory_order_relaxed);
    }

    ~ScopedFlag() { flag.store (before, std::memory_order_relaxed); }

    ScopedFlag (const ScopedFlag&) = delete;
    ScopedFlag& operator= (const ScopedFlag&) = delete;

private:
    std::atomic<bool>& flag;
    const bool before;
};

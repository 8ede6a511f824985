#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

// The last values the plug-in itself sent the host on one parameter, each dated by the audio clock (samples
// processed, modulo 2^31). A host sends each of them back to the plug-in, possibly late and after newer
// ones: a change carrying one of them within the echo window is that echo. Written by the thread making the
// plug-in's own edits (the message thread, or the audio thread doing link work), read on any thread;
// lock-free and allocation-free.
class SentValues
{
public:
    void note (float normalised, uint32_t clock) noexcept
    {
        const auto i = next.fetch_add (1, std::memory_order_relaxed) % kSize;
        entries[i].store ((uint64_t) bitsOf (normalised) << 32 | kNoted | (clock & kClockMask), std::memory_order_relaxed);
    }

    bool holds (float normalised, uint32_t clock, uint32_t window) const noexcept
    {
        const auto bits = bitsOf (normalised);
        for (const auto& entry : entries)
        {
            const auto e = entry.load (std::memory_order_relaxed);
            if ((e & kNoted) != 0 && (uint32_t) (e >> 32) == bits && ((clock - (uint32_t) e) & kClockMask) <= window)
                return true;
        }
        return false;
    }

    // Whether the newest value noted is this one; the writer's question.
    bool lastIs (float normalised) const noexcept
    {
        const auto e = entries[(next.load (std::memory_order_relaxed) + kSize - 1) % kSize].load (std::memory_order_relaxed);
        return (e & kNoted) != 0 && (uint32_t) (e >> 32) == bitsOf (normalised);
    }

private:
    // Over half a second of mirrors at the fastest rate the message thread applies them.
    static constexpr uint32_t kSize = 64;
    static constexpr uint64_t kNoted = uint64_t { 1 } << 31;
    static constexpr uint32_t kClockMask = 0x7fffffffu;

    static uint32_t bitsOf (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    std::array<std::atomic<uint64_t>, kSize> entries {};
    std::atomic<uint32_t> next { 0 }; // the writers' count; kSize divides 2^32, so its wrap keeps the order
};

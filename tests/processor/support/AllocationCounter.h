#pragma once

// Counts the heap allocations a piece of code makes on the calling thread. The C library's allocation
// entry points are interposed, so operator new, JUCE's HeapBlock and plain malloc are all seen.
// The definitions below are global: include this header in exactly one source file of a test binary.

#include <cstddef>
#include <cstdlib>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace alloccount
{
// Non-null while a count is running on this thread; plain pointer, so reading it never allocates.
inline thread_local int* activeCount = nullptr;

inline void note()
{
    if (activeCount != nullptr)
        ++*activeCount;
}

// Counts every allocation on this thread between construction and destruction.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() { activeCount = &count; }
    ~ScopedAllocationCount() { activeCount = nullptr; }

    int allocations() const { return count; }

private:
    int count = 0;
};
} // namespace alloccount

extern "C"
{
void* malloc (std::size_t size) noexcept
{
    alloccount::note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    alloccount::note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    alloccount::note();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    alloccount::note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    alloccount::note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}
}

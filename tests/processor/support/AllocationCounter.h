#pragma once

// Counts the heap allocations a piece of code makes on the calling thread. The C library's allocation
// entry points are interposed, so operator new, JUCE's HeapBlock and plain malloc are all seen.
// The definitions below are global: include this header in exactly one source file of a test binary.

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ZB_ALLOCATIONS_VIA_SANITIZER_HOOKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ZB_ALLOCATIONS_VIA_SANITIZER_HOOKS 1
 #endif
#endif

#if ZB_ALLOCATIONS_VIA_SANITIZER_HOOKS
 #include <sanitizer/allocator_interface.h>
#else
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}
#endif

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

#if ZB_ALLOCATIONS_VIA_SANITIZER_HOOKS
// A sanitizer owns the allocator and must see every block, so it reports allocations through its hooks instead.
namespace alloccount
{
inline void onSanitizerAllocation (const volatile void*, std::size_t) { note(); }
inline void onSanitizerFree (const volatile void*) {}
inline const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerFree);
} // namespace alloccount
#else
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
#endif

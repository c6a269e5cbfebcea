/*
 * Stands in for malloc, calloc and realloc across the whole test program: each passes its size to
 * note() and then forwards to glibc. The maximum lives in one process-wide atomic that note()
 * updates only while armed is set, so requests from other threads count too, and a second scope
 * opened inside a first would reset its maximum and disarm it on closing. Under a sanitizer the
 * replacements are left out.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KORVA_ALLOCATION_PROBE 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define KORVA_ALLOCATION_PROBE 0
 #endif
#endif

#ifndef KORVA_ALLOCATION_PROBE
 #define KORVA_ALLOCATION_PROBE 1
#endif

namespace
{
std::atomic<bool> armed { false };
std::atomic<std::size_t> largestRequest { 0 };

[[maybe_unused]] void note (std::size_t bytes) noexcept
{
    if (! armed.load (std::memory_order_relaxed))
        return;

    // A failed exchange reloads seen, so a request of 300 against a stored 100 retries until 300
    // is in or another thread has stored at least that.
    for (auto seen = largestRequest.load (std::memory_order_relaxed); bytes > seen;)
        if (largestRequest.compare_exchange_weak (seen, bytes, std::memory_order_relaxed))
            break;
}
} // namespace

#if KORVA_ALLOCATION_PROBE
// glibc's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (std::size_t) noexcept;
extern "C" void* __libc_calloc (std::size_t, std::size_t) noexcept;
extern "C" void* __libc_realloc (void*, std::size_t) noexcept;

extern "C" void* malloc (std::size_t size) noexcept
{
    note (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    note (count * size);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* block, std::size_t size) noexcept
{
    note (size);
    return __libc_realloc (block, size);
}
#endif

namespace korva::statetest
{
LargestAllocationScope::LargestAllocationScope()
{
    // Reset before arming: the other way round, a request noted in between would be wiped.
    largestRequest.store (0);
    armed.store (true);
}

LargestAllocationScope::~LargestAllocationScope() { armed.store (false); }

bool LargestAllocationScope::isAvailable() noexcept { return KORVA_ALLOCATION_PROBE != 0; }

std::size_t LargestAllocationScope::largest() const noexcept { return largestRequest.load(); }
} // namespace korva::statetest

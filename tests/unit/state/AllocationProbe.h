#pragma once

#include <cstddef>

/** Records the largest heap request made while a scope is open, by standing in front of
    the C library's allocator. Only in plain builds: the sanitizers bring allocators of
    their own, and there the probe reports itself unavailable. */
namespace korva::statetest
{

class LargestAllocationScope
{
public:
    LargestAllocationScope();
    ~LargestAllocationScope();

    static bool isAvailable() noexcept;
    std::size_t largest() const noexcept;
};

} // namespace korva::statetest

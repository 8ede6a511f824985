#pragma once

#include <utility>

namespace zblv2
{
// Runs one LV2 entry point; whatever it throws stays in the plug-in and the host gets `failed`.
template <typename Result, typename Function>
Result guarded (Result failed, Function&& function) noexcept
{
    try
    {
        return std::forward<Function> (function)();
    }
    catch (...)
    {
        return failed;
    }
}

template <typename Function>
void guarded (Function&& function) noexcept
{
    try
    {
        std::forward<Function> (function)();
    }
    catch (...)
    {
    }
}
} // namespace zblv2

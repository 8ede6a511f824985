#pragma once

#include <stdexcept>

namespace zbrender
{
// A failure reported to the user; the message names the file, option or value at fault.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A command line that cannot be understood; reported together with a pointer to --help.
struct UsageError : RenderError
{
    using RenderError::RenderError;
};
} // namespace zbrender

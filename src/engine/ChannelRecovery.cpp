#include "engine/Channel.h"

#include <type_traits>

namespace zbs
{

bool Channel::recoverIfNonFinite()
{
    // x - x is 0 for every finite x and NaN for an infinity or a NaN, so one sum tells.
    double sum = 0.0;
    forEachCarried ([this, &sum] (Carrier, auto member) {
        if constexpr (std::is_same_v<decltype (member), Biquad Channel::*>)
        {
            const Biquad& f = this->*member;
            sum += (f.s1 - f.s1) + (f.s2 - f.s2);
        }
        else
            sum += this->*member - this->*member;
    });

    if (sum == 0.0)
        return false;

    reset (sampleRate);
    return true;
}

} // namespace zbs

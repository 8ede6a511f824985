#include "engine/blockpath/BlockPath.h"
#include "engine/UnitRest.h"

#include <type_traits>

namespace zbs
{
namespace blockpath
{
namespace
{

const Table& chooseTable()
{
#if ZB_BLOCK_PATH_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return avx2::table;
#endif
    return baseline::table;
}

// Chosen when the library loads, so the audio thread never waits on a first-use guard.
const Table& chosen = chooseTable();

} // namespace

const Table& table()
{
    return chosen;
}

} // namespace blockpath

template <typename Sample>
void runUnits (Channel& a, Channel& b, const UnitStreams<Sample>& streams)
{
    UnitRest::FullPath<Sample> full;
    if constexpr (std::is_same_v<Sample, float>)
        full = blockpath::table().runFloat;
    else
        full = blockpath::table().runDouble;

    if (streams.rest != nullptr)
        streams.rest->run (a, b, streams, full);
    else
        full (a, b, streams);
}

template void runUnits (Channel&, Channel&, const UnitStreams<float>&);
template void runUnits (Channel&, Channel&, const UnitStreams<double>&);

} // namespace zbs

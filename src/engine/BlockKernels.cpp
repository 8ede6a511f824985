#include "engine/BlockKernels.h"

namespace zbs::kernels
{
namespace
{

const Table& chooseTable()
{
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return avx2 ? avx2::table : baseline::table;
}

// Chosen when the library loads, so the audio thread never waits on a first-use guard.
const Table& chosen = chooseTable();

} // namespace

const Table& table()
{
    return chosen;
}

} // namespace zbs::kernels

// The block path for any processor of the architecture, built for its baseline instruction set:
// on x86-64 with glibc's two-wide vector functions, elsewhere with the C library's, value by value
// (see VectorFunctions.h).
#include "engine/blockpath/BlockPath.h"
#include "engine/blockpath/BlockPathStages.h"
#include "engine/blockpath/Schedule.h"

namespace zbs::blockpath::baseline
{

const Table table { run<float>, run<double>, stages };

} // namespace zbs::blockpath::baseline

// The block path for processors with AVX2 and FMA (this file is compiled for them and only called
// on them), with glibc's four-wide AVX2 vector functions (see VectorFunctions.h).
#include "engine/blockpath/BlockPath.h"
#include "engine/blockpath/BlockPathStages.h"
#include "engine/blockpath/Schedule.h"

namespace zbs::blockpath::avx2
{

const Table table { run<float>, run<double>, stages };

} // namespace zbs::blockpath::avx2

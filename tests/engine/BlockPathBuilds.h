#pragma once

#include "engine/blockpath/BlockPath.h"

#include <gtest/gtest.h>

namespace enginetest
{

// Each build of the block path this processor can run: the baseline one always, AVX2 where the
// architecture has that build and the processor the instructions.
class EachBlockPathBuild : public ::testing::TestWithParam<bool>
{
protected:
    const zbs::blockpath::Table& build() const
    {
#if ZB_BLOCK_PATH_AVX2
        if (GetParam())
            return zbs::blockpath::avx2::table;
#endif
        return zbs::blockpath::baseline::table;
    }

    void SetUp() override
    {
        if (GetParam() && ! avx2Here())
            GTEST_SKIP() << "no AVX2 here";
    }

private:
    static bool avx2Here()
    {
#if ZB_BLOCK_PATH_AVX2
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }
};

inline std::string blockPathBuildName (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Avx2" : "Baseline";
}

} // namespace enginetest

#pragma once

#include "engine/BlockPath.h"

#include <gtest/gtest.h>

namespace enginetest
{

// Each build of the block path this processor can run: the baseline one always, AVX2 where present.
class EachBlockPathBuild : public ::testing::TestWithParam<bool>
{
protected:
    const zbs::blockpath::Table& build() const
    {
        return GetParam() ? zbs::blockpath::avx2::table : zbs::blockpath::baseline::table;
    }

    void SetUp() override
    {
        __builtin_cpu_init();
        if (GetParam() && ! (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
            GTEST_SKIP() << "no AVX2 here";
    }
};

inline std::string blockPathBuildName (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Avx2" : "Baseline";
}

} // namespace enginetest

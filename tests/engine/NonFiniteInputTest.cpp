// A NaN or an infinity in the input must not leave a unit broken: the block that carried it may be
// lost, but the unit recovers at the end of that block, keeping its settings, and both paths agree
// from the next block on. Extreme but finite levels never get there.

#include "UnitDriver.h"
#include "engine/UnitBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace enginetest;

namespace
{

constexpr double kFs = 96000.0;
constexpr size_t kBlock = 256;

double tone (size_t i, double amplitude)
{
    const double t = (double) i / kFs;
    return amplitude * (0.7 * std::sin (2.0 * kPi * 97.0 * t) + 0.3 * std::sin (2.0 * kPi * 5100.0 * t));
}

// Both units, driven block by block as the processor does: configure, run, recover, publish.
struct Units
{
    zbs::Channel a, b;
    bool fast;
    bool recoveredA = false, recoveredB = false;

    Units (const zbs::ChannelSettings& s, bool fastPath) : fast (fastPath)
    {
        a.reset (kFs);
        b.reset (kFs);
        settings = s;
    }

    void block (std::vector<double>& left, std::vector<double>& right)
    {
        a.configure (settings);
        b.configure (settings);
        const zbs::UnitStreams<double> streams { left.data(), right.data(), zbs::LinkRoute::crossed, nullptr, nullptr, left.size() };
        if (fast)
            zbs::runUnits (a, b, streams);
        else
            zbs::runUnitsPerSample (a, b, streams);
        recoveredA = a.recoverIfNonFinite();
        recoveredB = b.recoverIfNonFinite();
        a.publishMeters();
        b.publishMeters();
    }

    zbs::ChannelSettings settings;
};

bool allFinite (const std::vector<double>& x)
{
    for (double v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

struct Case
{
    int ratioIndex, audioMode, detectorMode;
};

class NonFiniteInput : public ::testing::TestWithParam<Case>
{
};

TEST_P (NonFiniteInput, UnitsRecoverFromTheNextBlockAndPathsAgree)
{
    const Case c = GetParam();
    auto s = plainSettings (c.ratioIndex, c.audioMode, c.detectorMode);
    s.input = 7.0f;
    s.attack = 3.0f;

    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
    {
        Units reference (s, false), fast (s, true);
        size_t position = 0;

        for (int block = 0; block < 16; ++block)
        {
            std::vector<double> left (kBlock), right (kBlock);
            for (size_t i = 0; i < kBlock; ++i)
            {
                left[i] = tone (position + i, 0.8);
                right[i] = tone (position + i + 31, 0.5);
            }
            position += kBlock;
            if (block == 5)
                left[100] = bad; // unit A only; B may hear it through the link

            auto fastLeft = left, fastRight = right;
            reference.block (left, right);
            fast.block (fastLeft, fastRight);

            for (Units* u : { &reference, &fast })
            {
                SCOPED_TRACE (u->fast ? "block path" : "per-sample path");
                EXPECT_EQ (u->recoveredA, block == 5) << "block " << block;
                EXPECT_TRUE (u->a.settings == s);
                EXPECT_TRUE (std::isfinite (u->a.grMeter.load()));
            }

            if (block == 5)
            {
                EXPECT_EQ (reference.recoveredB, fast.recoveredB);
                continue;
            }

            ASSERT_TRUE (allFinite (left) && allFinite (right)) << "block " << block;
            ASSERT_TRUE (allFinite (fastLeft) && allFinite (fastRight)) << "block " << block;
            for (size_t i = 0; i < kBlock; ++i)
            {
                ASSERT_NEAR (fastLeft[i], left[i], 1e-9 * std::abs (left[i]) + 1e-11) << "block " << block << " sample " << i;
                ASSERT_NEAR (fastRight[i], right[i], 1e-9 * std::abs (right[i]) + 1e-11) << "block " << block << " sample " << i;
            }
        }

        // Recovered units compress again.
        EXPECT_GT (reference.a.grMeter.load(), 1.0f);
        EXPECT_GT (fast.a.grMeter.load(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, NonFiniteInput,
                          ::testing::Values (Case { 1, 0, 4 }, Case { 3, 1, 5 }, Case { 5, 5, 7 }, Case { 7, 2, 6 },
                                             Case { 6, 4, 0 }, Case { 2, 3, 3 }));

// Levels of +-1000 at the hottest input and output settings: nothing overflows, nothing to recover.
TEST (ExtremeInput, FiniteLevelsStayFinite)
{
    for (int ratio = 0; ratio < 8; ++ratio)
        for (int audio : { 0, 3, 5 })
        {
            auto s = plainSettings (ratio, audio, 7);
            s.input = 10.5f;
            s.output = 10.5f;
            for (bool fastPath : { false, true })
            {
                Units u (s, fastPath);
                for (int block = 0; block < 8; ++block)
                {
                    std::vector<double> left (kBlock), right (kBlock);
                    for (size_t i = 0; i < kBlock; ++i)
                    {
                        left[i] = (i / 16) % 2 == 0 ? 1000.0 : -1000.0;
                        right[i] = tone (i, 1000.0);
                    }
                    u.block (left, right);
                    ASSERT_FALSE (u.recoveredA || u.recoveredB) << "ratio " << ratio << " audio " << audio;
                    ASSERT_TRUE (allFinite (left) && allFinite (right)) << "ratio " << ratio << " audio " << audio;
                }
            }
        }
}

} // namespace

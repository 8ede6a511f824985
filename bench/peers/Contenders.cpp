#include "Contenders.h"

namespace zbbench
{

std::vector<Contender> contenders (const std::string& ourUri, const std::string& passThroughUri)
{
    constexpr float thresholdDb = -24.0f;
    constexpr float thresholdGain = 0.0631f; // -24 dB
    constexpr float ratio = 6.0f;

    Contender ours { "KQ-Zerbane default", ourUri, Origin::ours, {}, {}, {}, MeterScale::none };

    // The heaviest setting: opto ratio, third-harmonic drive with low cut, linked detector with
    // high-pass and band emphasis, units connected.
    Contender heavy { "KQ-Zerbane heavy", ourUri, Origin::ours, {}, {}, {}, MeterScale::none };

    for (const std::string unit : { "a_", "b_" })
        heavy.controls.insert (heavy.controls.end(), { { unit + "ratio", 5.0f }, { unit + "audio", 5.0f }, { unit + "det", 7.0f } });

    heavy.controls.push_back ({ "cables", 0.0f });

    return {
        ours,
        heavy,
        { "LSP Compressor LR", "http://lsp-plug.in/plugins/lv2/compressor_lr", Origin::installed,
          { { "al_l", thresholdGain }, { "al_r", thresholdGain }, { "cr_l", ratio }, { "cr_r", ratio },
            { "at_l", 10.0f }, { "at_r", 10.0f }, { "rt_l", 100.0f }, { "rt_r", 100.0f } },
          {}, { "rlm_l", "rlm_r" }, MeterScale::linearGain },
        { "Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor", Origin::installed,
          { { "threshold", thresholdGain }, { "ratio", ratio }, { "attack", 10.0f }, { "release", 100.0f } },
          {}, { "compression" }, MeterScale::linearGain },
        // darc's ratio is the slope above threshold: 0 is 1:1, 1 limits; 1 - 1/6 is 6:1.
        { "x42 darc stereo", "http://gareus.org/oss/lv2/darc#stereo", Origin::installed,
          { { "threshold", thresholdDb }, { "Ratio", 1.0f - 1.0f / ratio }, { "attack", 0.01f }, { "release", 0.1f } },
          {}, { "gain_min" }, MeterScale::gainDb },
        { "SWH SC4", "http://plugin.org.uk/swh-plugins/sc4", Origin::installed,
          { { "threshold", thresholdDb }, { "ratio", ratio }, { "attack", 10.0f }, { "release", 100.0f } },
          {}, { "gain_red" }, MeterScale::gainDb },
        { "framework pass-through", passThroughUri, Origin::passThrough, {}, {}, {}, MeterScale::none },
    };
}

} // namespace zbbench

#include "MusicSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zbbench
{

namespace
{
    constexpr double kTwoPi = 6.283185307179586;

    // A fixed-seed generator, so every run hears the same noise.
    class Noise
    {
    public:
        double next()
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
        }

    private:
        uint64_t state = 0x5eed;
    };

    double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

MusicSignal::MusicSignal (double rate, double seconds)
    : sampleRate (rate), channels (2, std::vector<float> ((size_t) (rate * seconds)))
{
    const double beat = 0.5; // 120 bpm
    const int roots[] { 33, 29, 36, 31 }; // one bass note per bar: A, F, C, G
    const int triad[] { 0, 4, 7 };
    Noise noise;
    double hatState = 0.0, snareState = 0.0, bassPhase = 0.0;
    double peak = 0.0;

    for (size_t i = 0; i < numSamples(); ++i)
    {
        const double t = (double) i / rate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);
        const double inEighth = std::fmod (t, beat / 2);
        const int root = roots[(beatIndex / 4) % 4];

        // Kick on every beat: a falling sine with a fast decay.
        const double kickHz = 50.0 + 70.0 * std::exp (-inBeat * 30.0);
        const double kick = std::sin (kTwoPi * kickHz * inBeat) * std::exp (-inBeat * 9.0);

        // Snare on beats two and four: band-limited noise over a short tone.
        const double white = noise.next();
        snareState += 0.35 * (white - snareState);
        const double snare = beatIndex % 2 == 1
                                 ? (0.7 * (white - snareState) + 0.3 * std::sin (kTwoPi * 190.0 * inBeat)) * std::exp (-inBeat * 18.0)
                                 : 0.0;

        // Hi-hat on every eighth: the top of the noise, very short.
        const double hatNoise = noise.next();
        const double hat = (hatNoise - hatState) * std::exp (-inEighth * 80.0);
        hatState = hatNoise;

        // Bass: a few harmonics of the bar's root, plucked on every eighth.
        bassPhase += midiToHz (root) / rate;
        double bass = 0.0;

        for (int h = 1; h <= 6; ++h)
            bass += std::sin (kTwoPi * h * bassPhase) / h;

        bass *= 0.5 * (0.4 + 0.6 * std::exp (-inEighth * 6.0));

        // Pad: the root's triad two octaves up, slightly detuned between the sides.
        double padL = 0.0, padR = 0.0;

        for (const int step : triad)
        {
            const double hz = midiToHz (root + 24 + step);
            padL += std::sin (kTwoPi * hz * t);
            padR += std::sin (kTwoPi * hz * 1.003 * t + 0.5);
        }

        const double tremolo = 0.8 + 0.2 * std::sin (kTwoPi * 0.5 * t);
        const bool loud = ((int) (t / sectionSeconds)) % 2 == 0;
        const double level = loud ? 1.0 : 0.16; // about 16 dB down

        const double left = level * (0.9 * kick + 0.55 * snare + 0.15 * hat + 0.6 * bass + 0.12 * tremolo * padL);
        const double right = level * (0.9 * kick + 0.40 * snare + 0.25 * hat + 0.6 * bass + 0.12 * tremolo * padR);

        channels[0][i] = (float) left;
        channels[1][i] = (float) right;
        peak = std::max ({ peak, std::abs (left), std::abs (right) });
    }

    const double gain = 0.89 / peak; // -1 dBFS

    for (auto& channel : channels)
        for (auto& x : channel)
            x = (float) (x * gain);
}

} // namespace zbbench

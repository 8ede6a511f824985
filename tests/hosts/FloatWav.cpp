#include "FloatWav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zbtest
{

namespace
{
    constexpr uint16_t kFormatFloat = 3;
    constexpr uint16_t kFormatExtensible = 0xfffe;

    template <typename T>
    void put (std::string& out, T value)
    {
        char bytes[sizeof (T)];
        std::memcpy (bytes, &value, sizeof (T)); // the test machines are little-endian, like WAV
        out.append (bytes, sizeof (T));
    }

    template <typename T>
    T get (const std::string& in, size_t offset)
    {
        T value {};
        std::memcpy (&value, in.data() + offset, sizeof (T));
        return value;
    }
} // namespace

void writeFloatWav (const std::string& path, const FloatWav& wav)
{
    const auto numChannels = (uint16_t) wav.channels.size();
    const auto dataBytes = (uint32_t) (wav.numSamples() * numChannels * sizeof (float));

    std::string out = "RIFF";
    put<uint32_t> (out, 4 + 8 + 16 + 8 + dataBytes);
    out += "WAVEfmt ";
    put<uint32_t> (out, 16);
    put<uint16_t> (out, kFormatFloat);
    put<uint16_t> (out, numChannels);
    put<uint32_t> (out, (uint32_t) wav.sampleRate);
    put<uint32_t> (out, (uint32_t) wav.sampleRate * numChannels * (uint32_t) sizeof (float));
    put<uint16_t> (out, (uint16_t) (numChannels * sizeof (float)));
    put<uint16_t> (out, 32);
    out += "data";
    put<uint32_t> (out, dataBytes);

    for (size_t i = 0; i < wav.numSamples(); ++i)
        for (const auto& channel : wav.channels)
            put<float> (out, channel.at (i));

    std::ofstream file (path, std::ios::binary);
    file.write (out.data(), (std::streamsize) out.size());

    if (! file)
        throw std::runtime_error ("cannot write " + path);
}

FloatWav readFloatWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);

    if (! file)
        throw std::runtime_error ("cannot open " + path);

    const std::string in { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };

    if (in.size() < 12 || in.compare (0, 4, "RIFF") != 0 || in.compare (8, 4, "WAVE") != 0)
        throw std::runtime_error (path + " is not a WAV file");

    FloatWav wav;
    uint16_t numChannels = 0;
    bool isFloat32 = false;

    for (size_t pos = 12; pos + 8 <= in.size();)
    {
        const auto id = in.substr (pos, 4);
        const auto size = (size_t) get<uint32_t> (in, pos + 4);
        const auto body = pos + 8;

        if (body + size > in.size())
            throw std::runtime_error (path + " is truncated");

        if (id == "fmt " && size >= 16)
        {
            auto tag = get<uint16_t> (in, body);

            if (tag == kFormatExtensible && size >= 26)
                tag = get<uint16_t> (in, body + 24); // the first two bytes of the sub-format GUID

            numChannels = get<uint16_t> (in, body + 2);
            wav.sampleRate = get<uint32_t> (in, body + 4);
            isFloat32 = tag == kFormatFloat && get<uint16_t> (in, body + 14) == 32;
        }
        else if (id == "data")
        {
            if (! isFloat32 || numChannels == 0)
                throw std::runtime_error (path + " is not a 32-bit float WAV file");

            const auto frames = size / (numChannels * sizeof (float));
            wav.channels.assign (numChannels, std::vector<float> (frames));

            for (size_t i = 0; i < frames; ++i)
                for (size_t c = 0; c < numChannels; ++c)
                    wav.channels[c][i] = get<float> (in, body + (i * numChannels + c) * sizeof (float));

            return wav;
        }

        pos = body + size + (size & 1);
    }

    throw std::runtime_error (path + " has no audio data");
}

} // namespace zbtest

#include "render/InputLength.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace zbrender
{
namespace
{
constexpr uint32_t fourCC (const char (&id)[5])
{
    return (uint32_t) (uint8_t) id[0] | (uint32_t) (uint8_t) id[1] << 8 | (uint32_t) (uint8_t) id[2] << 16 | (uint32_t) (uint8_t) id[3] << 24;
}

// Where the sample data of a RIFF/RF64 or AIFF file starts, and how many bytes its header gives it
// (-1 when the header leaves the size open); start -1 when no data chunk was found.
struct DataChunk
{
    juce::int64 start = -1;
    juce::int64 declaredBytes = -1;
};

// Calls visit (id, position of the chunk's data, its length field) for each chunk of a RIFF or RF64 WAVE
// stream until visit returns true; `rf64` tells which of the two it is. False when it is neither.
template <typename Visit>
bool walkWav (juce::InputStream& in, bool& rf64, Visit&& visit)
{
    const auto kind = (uint32_t) in.readInt();
    in.readInt();
    rf64 = kind == fourCC ("RF64");
    if ((kind != fourCC ("RIFF") && ! rf64) || (uint32_t) in.readInt() != fourCC ("WAVE"))
        return false;

    for (auto position = in.getPosition(); position + 8 <= in.getTotalLength();)
    {
        in.setPosition (position);
        const auto id = (uint32_t) in.readInt();
        const auto length = (uint32_t) in.readInt();
        if (visit (id, position + 8, length))
            break;
        position += 8 + (juce::int64) length + (length & 1);
    }
    return true;
}

DataChunk findWavData (juce::InputStream& in)
{
    DataChunk data;
    juce::int64 rf64Bytes = -1;
    bool rf64 = false;
    walkWav (in, rf64, [&] (uint32_t id, juce::int64 start, uint32_t length)
    {
        if (id == fourCC ("ds64") && length >= 16)
        {
            in.readInt64();
            rf64Bytes = in.readInt64();
        }
        if (id != fourCC ("data"))
            return false;
        data.start = start;
        data.declaredBytes = rf64 ? (rf64Bytes > 0 ? rf64Bytes : -1) : (length == 0xFFFFFFFFu ? -1 : (juce::int64) length);
        return true;
    });
    return data;
}

DataChunk findAiffData (juce::InputStream& in)
{
    if ((uint32_t) in.readIntBigEndian() != juce::ByteOrder::bigEndianInt ("FORM"))
        return {};
    in.readIntBigEndian();
    const auto kind = (uint32_t) in.readIntBigEndian();
    if (kind != juce::ByteOrder::bigEndianInt ("AIFF") && kind != juce::ByteOrder::bigEndianInt ("AIFC"))
        return {};

    for (auto position = in.getPosition(); position + 16 <= in.getTotalLength(); )
    {
        in.setPosition (position);
        const auto id = (uint32_t) in.readIntBigEndian();
        const auto length = (uint32_t) in.readIntBigEndian();
        if (id == juce::ByteOrder::bigEndianInt ("SSND"))
        {
            const auto offset = (uint32_t) in.readIntBigEndian();
            return { position + 16 + (juce::int64) offset, (juce::int64) length - 8 - (juce::int64) offset };
        }
        position += 8 + (juce::int64) length + (length & 1);
    }
    return {};
}

// Decodes the whole FLAC stream, counting the frames of each block; -1 when it cannot be opened.
juce::int64 countFlacFrames (const juce::File& file)
{
    struct Count
    {
        juce::int64 frames = 0;
    } count;

    const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                                  &FLAC__stream_decoder_delete);
    if (decoder == nullptr)
        return -1;

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        static_cast<Count*> (data)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    if (FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), write, nullptr, error, &count)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return -1;
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    FLAC__stream_decoder_finish (decoder.get());
    return count.frames;
}

std::string frames (juce::int64 n) { return std::to_string (n) + (n == 1 ? " frame" : " frames"); }
} // namespace

std::string wavHeaderFault (const juce::File& file)
{
    juce::FileInputStream in (file);
    std::string fault;
    bool rf64 = false;
    if (in.openedOk())
        walkWav (in, rf64, [&] (uint32_t id, juce::int64 start, uint32_t length)
        {
            // The data may run on (a streamed or cut file); anything else the reader would take in whole.
            if (id != fourCC ("data") && start + (juce::int64) length > in.getTotalLength())
                fault = "its \"" + std::string (reinterpret_cast<const char*> (&id), 4) + "\" chunk runs past the end of the file";
            if (id == fourCC ("fmt ") && length >= 4)
            {
                in.readShort();
                if (const int channels = (uint16_t) in.readShort(); channels > 2)
                    fault = "it has " + std::to_string (channels) + " channels; only mono and stereo files are supported";
            }
            return ! fault.empty();
        });
    return fault;
}

PresentLength presentLength (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto believed = reader.lengthInSamples;
    const auto format = reader.getFormatName();

    if (format == "FLAC file")
    {
        const auto decoded = countFlacFrames (file);
        if (decoded < 0 || decoded == believed)
            return { believed, {} };
        return { decoded, "its header gives " + (believed > 0 ? frames (believed) : std::string ("no length")) + ", its data decodes to "
                              + frames (decoded) };
    }

    juce::FileInputStream in (file);
    const auto data = ! in.openedOk() ? DataChunk {} : format == "WAV file" ? findWavData (in) : findAiffData (in);
    const auto bytesPerFrame = (juce::int64) (reader.numChannels * reader.bitsPerSample / 8);
    if (data.start < 0 || bytesPerFrame <= 0)
        return { believed, {} };

    const auto available = juce::jmax<juce::int64> (0, in.getTotalLength() - data.start) / bytesPerFrame;
    if (data.declaredBytes < 0)
        return { available, "its header leaves the length open (a streamed file); reading the " + frames (available) + " present" };
    if (available < believed)
        return { available, "its header gives " + frames (believed) + ", the file holds " + frames (available) };
    return { believed, {} };
}
} // namespace zbrender

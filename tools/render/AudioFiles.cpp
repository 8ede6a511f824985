#include "render/AudioFiles.h"

#include "render/InputLength.h"
#include "render/RenderError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sys/statvfs.h>

namespace zbrender
{
namespace
{
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}

// Why writing failed: the stream's status holds the C library's text for errno, but a write cut short by a
// filling disk returns a count and sets no errno, so a device with no space left is asked as well.
std::string writeFailure (const juce::File& target, const juce::Result& status)
{
    std::string message = "writing output " + quoted (target) + " failed";
    struct statvfs device {};
    const bool full = ::statvfs (target.getParentDirectory().getFullPathName().toRawUTF8(), &device) == 0 && device.f_bavail == 0;
    if (full || status.getErrorMessage() == juce::String (std::strerror (ENOSPC)))
        return message + ": the device is full";
    return status.failed() ? message + ": " + status.getErrorMessage().toStdString() : message;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> openAudioInput (const juce::File& file, const juce::String& role)
{
    const auto what = role.toStdString() + " " + quoted (file);
    if (file.isDirectory())
        throw RenderError (what + " is a folder");
    if (! file.existsAsFile())
        throw RenderError (what + " does not exist");

    if (const auto fault = wavHeaderFault (file); ! fault.empty())
        throw RenderError ("cannot read " + what + ": " + fault);

    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
        throw RenderError ("cannot read " + what + ": not a readable WAV, AIFF or FLAC file");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError (what + " has " + std::to_string (reader->numChannels)
                           + " channels; only mono and stereo files are supported");
    if (reader->sampleRate <= 0)
        throw RenderError (what + " has no valid sample rate");

    // The header is not believed where the file says otherwise: what is there is read, and the user told.
    const auto present = presentLength (file, *reader);
    if (! present.note.empty())
        std::cerr << "kq-zerbane-render: warning: " << what << ": " << present.note << "\n";
    reader->lengthInSamples = present.frames;
    return reader;
}

AudioOutput::AudioOutput (const juce::File& target_, double sampleRate, int numChannels, int bitsPerSample,
                          const juce::Array<juce::File>& inputs)
    : target (target_), temporary (target_, juce::TemporaryFile::useHiddenFile)
{
    const auto what = "output " + quoted (target);
    for (const auto& input : inputs)
        if (sameFile (input, target))
            throw RenderError (what + " is also an input file");
    if (target.isDirectory())
        throw RenderError (what + " is a folder");

    auto* format = formats().findFormatForFileExtension (target.getFileExtension());
    if (format == nullptr)
        throw UsageError (what + ": unknown format \"" + target.getFileExtension().toStdString()
                           + "\" (use .wav, .aiff or .flac)");
    if (! format->getPossibleBitDepths().contains (bitsPerSample))
        throw UsageError (what + ": " + format->getFormatName().toStdString() + " cannot hold "
                           + std::to_string (bitsPerSample) + "-bit samples"
                           + (bitsPerSample == 32 ? " (32-bit float needs a .wav output)" : ""));
    if (! target.getParentDirectory().isDirectory())
        throw RenderError (what + ": the folder does not exist");

    interruption.arm (temporary.getFile());
    auto file = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! file->openedOk())
        throw RenderError ("cannot write " + what + ": " + file->getStatus().getErrorMessage().toStdString());

    writer.reset (format->createWriterFor (file.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write " + what + " with " + std::to_string (numChannels) + " channels at "
                           + std::to_string ((int) sampleRate) + " Hz");
    stream = file.release();
}

void AudioOutput::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples > 0 && ! writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples))
        throw RenderError (writeFailure (target, stream->getStatus()));
}

void AudioOutput::commit (juce::int64 expectedSamples)
{
    writer->flush();
    const auto status = stream->getStatus();
    writer.reset(); // completes the file's header
    stream = nullptr;

    // Read the finished file back, so a short or damaged file never takes the target's place.
    std::unique_ptr<juce::AudioFormatReader> check (formats().createReaderFor (temporary.getFile()));
    if (status.failed() || check == nullptr || check->lengthInSamples != expectedSamples)
        throw RenderError (writeFailure (target, status));
    check.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot move the finished output into place at " + quoted (target));
}
} // namespace zbrender

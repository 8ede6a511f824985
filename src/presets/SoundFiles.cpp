#include "presets/SoundFiles.h"

#include "processor/SafeXml.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kqpresets
{
namespace
{
const char* const kTag = "KQSUONO";
const char* const kExtension = ".kqsuono";

// The alphabet of the framework's memory-block text form (not RFC 4648 base-64).
const char* const kBlockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Decodes the exact form MemoryBlock::toBase64Encoding writes (a decimal byte count, a full stop and one
// character per 6 bits), wherever a writer or an editor broke its lines. The framework's decoder trusts
// the count (a negative or huge one asks for an enormous block), so the text is checked against it first.
SoundProblem decodePayload (const juce::String& text, juce::MemoryBlock& state)
{
    auto compact = text.toStdString();
    compact.erase (std::remove_if (compact.begin(), compact.end(), [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }),
                   compact.end());

    const auto dot = compact.find ('.');
    const auto count = compact.substr (0, dot);
    if (dot == std::string::npos || dot == 0 || dot > 10 || count.find_first_not_of ("0123456789") != std::string::npos
        || std::stoll (count) < 1)
        return SoundProblem::badCount;

    if (compact.find_first_not_of (kBlockAlphabet, dot + 1) != std::string::npos)
        return SoundProblem::badCharacters;
    if ((long long) (compact.size() - dot - 1) != (std::stoll (count) * 8 + 5) / 6)
        return SoundProblem::wrongLength;

    return state.fromBase64Encoding (compact) ? SoundProblem::none : SoundProblem::badCount;
}

// Reads a regular file of at most kMaxSoundFileBytes whole. Opened without waiting (a FIFO would block
// for ever) and judged by what was opened, so nothing swapped in after a check is read.
SoundProblem readRegularFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? SoundProblem::missing : SoundProblem::unreadable;

    struct stat info {};
    auto problem = ::fstat (fd, &info) != 0 ? SoundProblem::unreadable
                 : ! S_ISREG (info.st_mode)  ? SoundProblem::notRegularFile
                 : info.st_size > kMaxSoundFileBytes ? SoundProblem::tooLarge
                                                     : SoundProblem::none;

    // One byte more than the limit is asked for, so a file that grew since fstat is still caught.
    bytes.setSize ((size_t) kMaxSoundFileBytes + 1);
    size_t got = 0;
    while (problem == SoundProblem::none && got < bytes.getSize())
    {
        const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = SoundProblem::unreadable;
        if (n <= 0)
            break;
        got += (size_t) n;
    }
    ::close (fd);

    if (problem == SoundProblem::none && got > (size_t) kMaxSoundFileBytes)
        problem = SoundProblem::tooLarge;
    bytes.setSize (problem == SoundProblem::none ? got : 0);
    return problem;
}

// Whether `state` is a state the processor takes in: where the processor writes the framework's binary
// XML, the state must decode as such, with the same root element (in any case).
SoundProblem checkState (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    const auto ownXml = zbxml::parseBlob (own.getData(), own.getSize()).xml;
    if (ownXml == nullptr)
        return SoundProblem::none;

    const auto stored = zbxml::parseBlob (state.getData(), state.getSize());
    switch (stored.problem)
    {
        case zbxml::BlobProblem::wrongMagic: return SoundProblem::stateWrongMagic;
        case zbxml::BlobProblem::badLength: return SoundProblem::stateBadLength;
        case zbxml::BlobProblem::badXml: return SoundProblem::stateNotThisPlugin;
        case zbxml::BlobProblem::none: break;
    }
    return stored.xml->getTagName().equalsIgnoreCase (ownXml->getTagName()) ? SoundProblem::none
                                                                             : SoundProblem::stateNotThisPlugin;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// Writes `text` as `file` through a temporary file beside it, so a failed write leaves any earlier sound
// as it was. 0, or the errno of the step that failed.
int replaceFile (const juce::File& file, const juce::String& text)
{
    // A fresh hidden name beside the target; created with the usual mode (mkstemp's would be private).
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        temporary = (file.getParentDirectory().getFullPathName() + "/.kqsuono-"
                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())).toStdString();
        fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;

    const char* data = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();
    int error = 0;
    while (left > 0 && error == 0)
    {
        const auto n = ::write (fd, data, left);
        if (n < 0 && errno != EINTR)
            error = errno;
        if (n > 0)
        {
            data += n;
            left -= (size_t) n;
        }
    }
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    if (::close (fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename (temporary.c_str(), file.getFullPathName().toRawUTF8()) != 0)
        error = errno;
    if (error != 0)
        ::unlink (temporary.c_str());
    return error;
}
// Keyed by the processor's address; lives for the whole process, so a name outlives the editor.
std::map<const juce::AudioProcessor*, juce::String>& currentNames()
{
    static std::map<const juce::AudioProcessor*, juce::String> names;
    return names;
}
} // namespace

const char* describe (SoundProblem problem)
{
    switch (problem)
    {
        case SoundProblem::none: return "loads";
        case SoundProblem::missing: return "the file does not exist";
        case SoundProblem::notRegularFile: return "it is not a regular file";
        case SoundProblem::tooLarge: return "it is far larger than any sound file";
        case SoundProblem::unreadable: return "it cannot be read";
        case SoundProblem::notXml: return "it is not a well-formed XML document, or it nests too deeply";
        case SoundProblem::notASound: return "it is not a sound (a KQSUONO element holding only text)";
        case SoundProblem::badCount: return "its payload does not start with a byte count and a full stop";
        case SoundProblem::badCharacters: return "its payload holds characters outside its alphabet";
        case SoundProblem::wrongLength: return "its payload is truncated or longer than its byte count says";
        case SoundProblem::stateWrongMagic: return "the state it holds does not start with the state header";
        case SoundProblem::stateBadLength: return "the state it holds has an invalid length";
        case SoundProblem::stateNotThisPlugin: return "the state it holds is not a state of this plug-in";
    }
    return "";
}

juce::String& currentName (juce::AudioProcessor& processor)
{
    return currentNames()[&processor];
}

void forgetCurrentName (const juce::AudioProcessor& processor)
{
    currentNames().erase (&processor);
}

juce::File soundFile (const juce::String& pluginName, const juce::String& name)
{
    if (name.containsAnyOf ("/\\"))
        return {};

    // Joined by hand: getChildFile would read a leading "~" as a home folder and "..." segments as steps up.
    const auto folder = folderFor (pluginName);
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + kExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray soundNames (const juce::String& pluginName)
{
    juce::StringArray names;

    for (const auto& file : folderFor (pluginName).findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension))
        if (isRegularFile (file))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

int saveSound (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name)
{
    // A name with nothing left after legalising would give a nameless hidden file.
    const auto fileName = juce::File::createLegalFileName (name);
    const auto file = soundFile (pluginName, fileName);

    if (fileName.trim().isEmpty() || file == juce::File())
        return EINVAL;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::XmlElement sound (kTag);
    sound.setAttribute ("plugin", pluginName);
    sound.setAttribute ("name", name);
    sound.addTextElement (state.toBase64Encoding());

    folderFor (pluginName).createDirectory();
    return replaceFile (file, sound.toString());
}

bool save (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name)
{
    return saveSound (processor, pluginName, name) == 0;
}

SoundProblem readSound (const juce::File& file, juce::MemoryBlock& state)
{
    juce::MemoryBlock bytes;
    if (const auto problem = readRegularFile (file, bytes); problem != SoundProblem::none)
        return problem;

    const auto sound = zbxml::parseDocument (static_cast<const char*> (bytes.getData()), bytes.getSize(), (size_t) kMaxSoundFileBytes);
    if (sound == nullptr)
        return SoundProblem::notXml;

    // The payload is the element's only content: text, however split by comments or CDATA sections.
    bool onlyText = sound->getTagName().equalsIgnoreCase (kTag);
    for (const auto* child : sound->getChildIterator())
        onlyText = onlyText && child->isTextElement();
    if (! onlyText)
        return SoundProblem::notASound;

    return decodePayload (sound->getAllSubText(), state);
}

SoundProblem loadSound (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    auto problem = readSound (file, state);
    if (problem == SoundProblem::none)
        problem = checkState (processor, state);
    if (problem != SoundProblem::none)
        return problem;

    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.updateHostDisplay();
    return SoundProblem::none;
}

bool load (juce::AudioProcessor& processor, const juce::String& pluginName, const juce::String& name)
{
    const auto file = soundFile (pluginName, name);
    return file != juce::File() && loadSound (processor, file) == SoundProblem::none;
}
} // namespace kqpresets

#include "presets/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kqpresets
{
namespace
{
juce::File trashFolder()
{
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (dataHome.startsWithChar ('/'))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

// Joined by hand: getChildFile would read a name starting with "~" as a home folder.
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

// The trash folders are private to the user.
bool makePrivateFolder (const juce::File& folder)
{
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

// Percent-encodes everything but the unreserved characters and the separators, byte by byte of UTF-8.
juce::String encodePath (const juce::String& path)
{
    juce::String encoded;

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

        if (alphanumeric || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            encoded << (char) c;
        else
            encoded << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}

// Claims a name in the trash by creating its record exclusively, so two deletions never pick the same one.
bool claimRecord (const juce::File& record, const juce::String& contents)
{
    const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

    if (fd < 0)
        return false;

    const auto* text = contents.toRawUTF8();
    const auto size = (ssize_t) contents.getNumBytesAsUTF8();
    const bool written = ::write (fd, text, (size_t) size) == size;

    if (::close (fd) != 0 || ! written)
    {
        record.deleteFile();
        return false;
    }

    return true;
}
} // namespace

bool moveToTrash (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto trash = trashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    trash.getParentDirectory().createDirectory();

    if (! (makePrivateFolder (trash) && makePrivateFolder (files) && makePrivateFolder (info)))
        return false;

    const auto contents = "[Trash Info]\nPath=" + encodePath (file.getFullPathName())
                          + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        const auto name = attempt == 1 ? file.getFileName() : stem + " " + juce::String (attempt) + extension;
        const auto target = childOf (files, name);
        const auto record = childOf (info, name + ".trashinfo");

        if (target.exists())
            continue;

        if (! claimRecord (record, contents))
        {
            if (record.exists())
                continue;

            return false;
        }

        if (file.moveFileTo (target))
            return true;

        record.deleteFile();
        return false;
    }

    return false;
}
} // namespace kqpresets

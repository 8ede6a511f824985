#include "presets/SoundFolder.h"

#include "presets/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kqpresets
{
namespace
{
const char* const kExtension = ".kqsuono";

enum class Move
{
    done,
    nameTaken,
    failed
};

// Copies into a name claimed exclusively, for a folder on another file system; the source goes
// only once its copy is complete on disk.
Move copyThenRemove (const juce::File& from, const juce::File& to)
{
    const int out = ::open (to.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (out < 0)
        return errno == EEXIST ? Move::nameTaken : Move::failed;

    juce::MemoryBlock bytes;
    bool ok = from.loadFileAsData (bytes);

    for (size_t written = 0; ok && written < bytes.getSize();)
    {
        const auto n = ::write (out, static_cast<const char*> (bytes.getData()) + written, bytes.getSize() - written);
        ok = n > 0;
        written += ok ? (size_t) n : 0;
    }

    ok = ::fsync (out) == 0 && ok;
    ok = ::close (out) == 0 && ok;

    if (! ok)
    {
        ::unlink (to.getFullPathName().toRawUTF8());
        return Move::failed;
    }

    ::unlink (from.getFullPathName().toRawUTF8());
    return Move::done;
}

// A hard link never replaces an existing name, unlike a rename.
Move moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (::link (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
    {
        ::unlink (from.getFullPathName().toRawUTF8());
        return Move::done;
    }

    if (errno == EEXIST)
        return Move::nameTaken;

    return errno == EXDEV || errno == EPERM || errno == EMLINK ? copyThenRemove (from, to) : Move::failed;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

juce::File oldFolderFor (const juce::String& pluginName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("KQ")
        .getChildFile (pluginName + " Suoni");
}

int moveOldSounds (const juce::File& oldFolder, const juce::File& folder)
{
    if (! oldFolder.isDirectory() || oldFolder == folder)
        return 0;

    const auto sounds = oldFolder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension,
                                                  juce::File::FollowSymlinks::no);
    int moved = 0;

    if (! sounds.isEmpty() && ! folder.createDirectory())
        return 0;

    for (const auto& sound : sounds)
    {
        if (! isRegularFile (sound))
            continue;

        const auto stem = sound.getFileNameWithoutExtension();

        for (int copy = 1; copy < 1000; ++copy)
        {
            const auto name = copy == 1 ? stem : stem + " (" + juce::String (copy) + ")";
            const auto result = moveWithoutReplacing (sound, folder.getChildFile (name + kExtension));

            if (result != Move::nameTaken)
            {
                moved += result == Move::done ? 1 : 0;
                break;
            }
        }
    }

    // rmdir removes only empty folders: anything else the user kept there stays.
    const auto configHome = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    for (auto dir = oldFolder; dir.isAChildOf (configHome); dir = dir.getParentDirectory())
        if (::rmdir (dir.getFullPathName().toRawUTF8()) != 0)
            break;

    return moved;
}

juce::File folderFor (const juce::String& pluginName)
{
    const auto folder = userDataHome().getChildFile ("KQ").getChildFile (pluginName + " Suoni");

    // Once per folder and process: later look-ups (every menu) cost nothing.
    static std::set<juce::String> checked;
    if (checked.insert (folder.getFullPathName()).second)
        moveOldSounds (oldFolderFor (pluginName), folder);

    return folder;
}
} // namespace kqpresets

#include "editor/ZoomSetting.h"

#include "presets/UserFolders.h"

#include <algorithm>
#include <sys/stat.h>

namespace zbui
{
namespace
{
const char* const kZoomKey = "zoom=";

// A real file holds one short line; anything larger is not ours to read.
constexpr juce::int64 kMaxFileBytes = 4096;

bool isStep (int percent)
{
    return std::find (kZoomSteps.begin(), kZoomSteps.end(), percent) != kZoomSteps.end();
}
} // namespace

juce::File zoomSettingsFile()
{
    return kqpresets::userConfigHome().getChildFile ("KQ").getChildFile ("KQ-Zerbane.conf");
}

int savedZoom()
{
    const auto file = zoomSettingsFile();

    // Only a regular file is read: a pipe or a device in its place would block or never end.
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > kMaxFileBytes)
        return kZoomSteps.front();

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        const auto value = line.trim().fromFirstOccurrenceOf (kZoomKey, false, false);

        if (line.trim().startsWith (kZoomKey) && value.containsOnly ("0123456789") && value.length() <= 3
            && isStep (value.getIntValue()))
            return value.getIntValue();
    }

    return kZoomSteps.front();
}

bool saveZoom (int percent)
{
    if (! isStep (percent))
        return false;

    const auto file = zoomSettingsFile();

    if (! file.getParentDirectory().createDirectory())
        return false;

    // Written beside the file and renamed over it.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (kZoomKey + juce::String (percent) + "\n", false, false, nullptr))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace zbui

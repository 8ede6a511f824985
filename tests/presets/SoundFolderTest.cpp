#include "TemporaryHome.h"

#include "presets/SoundFiles.h"
#include "presets/SoundFolder.h"

#include <gtest/gtest.h>

namespace
{
const juce::String kPlugin ("KQ-Zerbane");

class SoundFolder : public testing::Test
{
protected:
    juce::File oldFolder() const { return home.root.getChildFile (".config/Application Support/KQ/KQ-Zerbane Suoni"); }
    juce::File newFolder() const { return home.root.getChildFile (".local/share/KQ/KQ-Zerbane Suoni"); }

    static void write (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    TemporaryHome home;
};
} // namespace

TEST_F (SoundFolder, FollowsTheDataHomeVariableWhenItHoldsAnAbsolutePath)
{
    const struct
    {
        juce::String value;
        juce::String expected;
    } cases[] {
        { home.root.getFullPathName() + "/dati", home.root.getFullPathName() + "/dati/KQ/KQ-Zerbane Suoni" },
        { "relative/dati", home.root.getFullPathName() + "/.local/share/KQ/KQ-Zerbane Suoni" },
        { "", home.root.getFullPathName() + "/.local/share/KQ/KQ-Zerbane Suoni" },
    };

    for (const auto& c : cases)
    {
        home.setVariable ("XDG_DATA_HOME", c.value);
        EXPECT_EQ (kqpresets::folderFor (kPlugin).getFullPathName(), c.expected) << c.value;
    }
}

TEST_F (SoundFolder, OldSoundsMoveOnceWithoutReplacingAnything)
{
    EXPECT_EQ (kqpresets::oldFolderFor (kPlugin), oldFolder());

    write (oldFolder().getChildFile ("Basso.kqsuono"), "old bass");
    write (oldFolder().getChildFile ("Voce.kqsuono"), "old voice");
    write (oldFolder().getChildFile ("Cassa.kqsuono"), "old kick");
    write (newFolder().getChildFile ("Voce.kqsuono"), "new voice");
    write (newFolder().getChildFile ("Voce (2).kqsuono"), "new voice 2");

    EXPECT_EQ (kqpresets::moveOldSounds (oldFolder(), newFolder()), 3);

    EXPECT_EQ (kqpresets::soundNames (kPlugin), juce::StringArray ({ "Basso", "Cassa", "Voce", "Voce (2)", "Voce (3)" }));
    EXPECT_EQ (newFolder().getChildFile ("Basso.kqsuono").loadFileAsString(), "old bass");
    EXPECT_EQ (newFolder().getChildFile ("Voce.kqsuono").loadFileAsString(), "new voice");
    EXPECT_EQ (newFolder().getChildFile ("Voce (2).kqsuono").loadFileAsString(), "new voice 2");
    EXPECT_EQ (newFolder().getChildFile ("Voce (3).kqsuono").loadFileAsString(), "old voice");

    // The emptied old folders go; the configuration folder itself stays.
    EXPECT_FALSE (home.root.getChildFile (".config/Application Support").exists());
    EXPECT_TRUE (home.root.getChildFile (".config").isDirectory());

    EXPECT_EQ (kqpresets::moveOldSounds (oldFolder(), newFolder()), 0);
    EXPECT_EQ (home.allFiles().size(), 5);
}

TEST_F (SoundFolder, FilesThatAreNotSoundsStayInTheOldFolder)
{
    write (oldFolder().getChildFile ("Basso.kqsuono"), "old bass");
    write (oldFolder().getChildFile ("appunti.txt"), "notes");
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (oldFolder().getChildFile ("Nulla.kqsuono"), false));

    // The first look-up of the folder in this process moves the sounds.
    EXPECT_EQ (kqpresets::folderFor (kPlugin), newFolder());

    EXPECT_EQ (newFolder().getChildFile ("Basso.kqsuono").loadFileAsString(), "old bass");
    EXPECT_FALSE (newFolder().getChildFile ("Nulla.kqsuono").exists());
    EXPECT_EQ (oldFolder().getChildFile ("appunti.txt").loadFileAsString(), "notes");
    EXPECT_TRUE (oldFolder().getChildFile ("Nulla.kqsuono").isSymbolicLink());
    EXPECT_FALSE (oldFolder().getChildFile ("Basso.kqsuono").exists());
}

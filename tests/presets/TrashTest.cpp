#include "TemporaryHome.h"

#include "presets/Trash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct Record
{
    juce::String path;
    juce::Time deletionDate;
    bool wellFormed = false;
};

// Reads a .trashinfo record as a file manager would.
Record readRecord (const juce::File& file)
{
    const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
    Record record;

    if (lines.size() != 3 || lines[0] != "[Trash Info]" || ! lines[1].startsWith ("Path=") || ! lines[2].startsWith ("DeletionDate="))
        return record;

    record.path = lines[1].fromFirstOccurrenceOf ("=", false, false);
    const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);

    // YYYY-MM-DDThh:mm:ss, local time.
    const bool shaped = date.length() == 19 && date[4] == '-' && date[7] == '-' && date[10] == 'T' && date[13] == ':'
                        && date[16] == ':' && date.removeCharacters ("-T:").containsOnly ("0123456789");

    if (! shaped)
        return record;

    record.deletionDate = juce::Time (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                                      date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                                      date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue(), 0, true);
    record.wellFormed = true;
    return record;
}

juce::File makeFile (const juce::File& folder, const juce::String& name, const juce::String& contents)
{
    folder.createDirectory();
    const juce::File file (folder.getFullPathName() + "/" + name);
    file.replaceWithText (contents);
    return file;
}

int permissions (const juce::File& folder)
{
    struct stat info {};
    return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

class Trash : public testing::Test
{
protected:
    TemporaryHome home;
    juce::File sounds = home.root.getChildFile ("Suoni");
};
} // namespace

TEST_F (Trash, MovesTheFileIntoTheHomeTrashWithItsRecord)
{
    const auto file = makeFile (sounds, juce::String::fromUTF8 ("Voce calda \xc3\xa8 100%.kqsuono"), "contenuto");
    const auto before = juce::Time::getCurrentTime();

    ASSERT_TRUE (kqpresets::moveToTrash (file));
    EXPECT_FALSE (file.exists());

    // No XDG_DATA_HOME: the trash is ~/.local/share/Trash, created private to the user.
    const auto trash = home.root.getChildFile (".local/share/Trash");
    const auto trashed = trash.getChildFile ("files").getChildFile (file.getFileName());
    ASSERT_TRUE (trashed.existsAsFile());
    EXPECT_EQ (trashed.loadFileAsString(), "contenuto");
    EXPECT_EQ (permissions (trash), 0700);
    EXPECT_EQ (permissions (trash.getChildFile ("files")), 0700);
    EXPECT_EQ (permissions (trash.getChildFile ("info")), 0700);

    const auto record = readRecord (trash.getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo"));
    ASSERT_TRUE (record.wellFormed);
    EXPECT_EQ (record.path, sounds.getFullPathName() + "/Voce%20calda%20%C3%A8%20100%25.kqsuono");
    EXPECT_EQ (juce::URL::removeEscapeChars (record.path), file.getFullPathName());

    // The record holds whole seconds of local time.
    EXPECT_GE (record.deletionDate.toMilliseconds(), before.toMilliseconds() - 1000);
    EXPECT_LE (record.deletionDate.toMilliseconds(), juce::Time::getCurrentTime().toMilliseconds());
}

TEST_F (Trash, FollowsAnAbsoluteXdgDataHomeAndIgnoresARelativeOne)
{
    home.setVariable ("XDG_DATA_HOME", home.root.getChildFile ("dati").getFullPathName());
    ASSERT_TRUE (kqpresets::moveToTrash (makeFile (sounds, "Uno.kqsuono", "1")));
    EXPECT_TRUE (home.root.getChildFile ("dati/Trash/files/Uno.kqsuono").existsAsFile());
    EXPECT_TRUE (home.root.getChildFile ("dati/Trash/info/Uno.kqsuono.trashinfo").existsAsFile());

    home.setVariable ("XDG_DATA_HOME", "relativo");
    ASSERT_TRUE (kqpresets::moveToTrash (makeFile (sounds, "Due.kqsuono", "2")));
    EXPECT_TRUE (home.root.getChildFile (".local/share/Trash/files/Due.kqsuono").existsAsFile());
    EXPECT_FALSE (home.work.getChildFile ("relativo").exists());
}

TEST_F (Trash, SameNamesGetUniqueEntriesAndExistingOnesStay)
{
    const auto trash = home.root.getChildFile (".local/share/Trash");
    ASSERT_TRUE (kqpresets::moveToTrash (makeFile (sounds, "Basso.kqsuono", "primo")));

    // A record left without its file still owns its name.
    makeFile (trash.getChildFile ("info"), "Basso 2.kqsuono.trashinfo", "vecchio");
    ASSERT_TRUE (kqpresets::moveToTrash (makeFile (sounds, "Basso.kqsuono", "secondo")));

    EXPECT_EQ (trash.getChildFile ("files/Basso.kqsuono").loadFileAsString(), "primo");
    EXPECT_EQ (trash.getChildFile ("info/Basso 2.kqsuono.trashinfo").loadFileAsString(), "vecchio");
    EXPECT_EQ (trash.getChildFile ("files/Basso 3.kqsuono").loadFileAsString(), "secondo");

    const auto record = readRecord (trash.getChildFile ("info/Basso 3.kqsuono.trashinfo"));
    ASSERT_TRUE (record.wellFormed);
    EXPECT_EQ (record.path, sounds.getFullPathName() + "/Basso.kqsuono");
}

TEST_F (Trash, AMissingFileOrAnUnusableTrashLeavesEverythingAsItWas)
{
    EXPECT_FALSE (kqpresets::moveToTrash (sounds.getChildFile ("Assente.kqsuono")));
    EXPECT_FALSE (home.root.getChildFile (".local/share/Trash").exists());

    // A plain file where the trash folder should be: the sound stays where it is and no record is left.
    makeFile (home.root.getChildFile (".local/share"), "Trash", "non una cartella");
    const auto file = makeFile (sounds, "Resta.kqsuono", "x");
    EXPECT_FALSE (kqpresets::moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (home.allFiles(), juce::StringArray (".local/share/Trash", "Suoni/Resta.kqsuono"));
}

#include "FakeOpener.h"
#include "MenuText.h"
#include "StateRecorder.h"
#include "TemporaryHome.h"
#include "../support/ScopedTmpfs.h"

#include "presets/SoundButton.h"
#include "presets/SoundFiles.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

namespace
{
const juce::String kPlugin ("KQ-Zerbane");

juce::MemoryBlock bytes (std::initializer_list<uint8_t> list) { return juce::MemoryBlock (list.begin(), list.size()); }

class SoundButton : public testing::Test
{
protected:
    // The menu exactly as a click would build it now.
    juce::StringArray menuNow() { return menuLines (kqpresets::Button::buildMenu (kqpresets::currentName (processor), names())); }

    juce::StringArray names() { return kqpresets::soundNames (kPlugin); }

    void saveSound (const juce::String& name, std::initializer_list<uint8_t> state)
    {
        StateRecorder source (state);
        ASSERT_TRUE (kqpresets::save (source, kPlugin, name));
    }

    // Picks the listed sound `name` from the menu.
    void pick (const juce::String& name)
    {
        const auto list = names();
        ASSERT_TRUE (list.contains (name));
        button->handleMenuResult (100 + list.indexOf (name), list, kqpresets::currentName (processor));
    }

    // What a button told the user, instead of showing it.
    static juce::StringArray& toldBy (kqpresets::Button& b, juce::StringArray& told)
    {
        b.tellUser = [&told] (const juce::String& message) { told.add (message); };
        return told;
    }

    TemporaryHome home;
    StateRecorder processor;
    std::unique_ptr<kqpresets::Button> button = std::make_unique<kqpresets::Button> (processor, kPlugin);
    juce::StringArray told;
};
} // namespace

TEST_F (SoundButton, ShowsItsTextAndTooltip)
{
    EXPECT_EQ (button->getButtonText(), "SUONI");
    EXPECT_EQ (button->getTooltip(), "Salva il suono o richiama un suono salvato (vale in tutte le sessioni)");
}

TEST_F (SoundButton, MenuWithoutSounds)
{
    EXPECT_EQ (menuNow(), juce::StringArray ("## I miei suoni",
                                             "1: Salva come nuovo suono...",
                                             "---",
                                             "-1: Nessun suono salvato [off]",
                                             "---",
                                             "4: Apri la cartella dei suoni"));
}

TEST_F (SoundButton, MenuNamesTheCurrentSoundAndListsSoundsInNaturalOrder)
{
    saveSound ("Voce calda", { 1 });
    saveSound ("Voce 10", { 2 });
    saveSound ("voce 2", { 3 });
    saveSound ("Basso", { 4 });
    pick ("Voce calda");

    EXPECT_EQ (menuNow(), juce::StringArray ("## Suono: Voce calda",
                                             "1: Salva come nuovo suono...",
                                             "2: Sovrascrivi \"Voce calda\"",
                                             "3: Elimina \"Voce calda\"",
                                             "---",
                                             "100: Basso",
                                             "101: voce 2",
                                             "102: Voce 10",
                                             "103: Voce calda [x]",
                                             "---",
                                             "4: Apri la cartella dei suoni"));
}

TEST_F (SoundButton, MenuOffersNoOverwriteOrDeleteWhenTheCurrentSoundIsNotListed)
{
    saveSound ("Voce calda", { 1 });
    saveSound ("Basso", { 2 });
    pick ("Voce calda");
    ASSERT_TRUE (kqpresets::soundFile (kPlugin, "Voce calda").deleteFile());

    const juce::StringArray expected ("## Suono: Voce calda",
                                      "1: Salva come nuovo suono...",
                                      "---",
                                      "100: Basso",
                                      "---",
                                      "4: Apri la cartella dei suoni");
    EXPECT_EQ (menuNow(), expected);

    // The match is exact: a name differing only in case is another sound.
    saveSound ("voce calda", { 3 });
    EXPECT_EQ (menuLines (kqpresets::Button::buildMenu ("Voce calda", names()))[2], "---");
}

TEST_F (SoundButton, PickingASoundLoadsItAndMakesItCurrent)
{
    saveSound ("Basso", { 4, 5 });
    int loadedCalls = 0;
    button->onSoundLoaded = [&] { ++loadedCalls; };

    pick ("Basso");

    ASSERT_EQ (processor.restored.size(), 1u);
    EXPECT_EQ (processor.restored[0], bytes ({ 4, 5 }));
    EXPECT_EQ (kqpresets::currentName (processor), "Basso");
    EXPECT_EQ (loadedCalls, 1);
}

TEST_F (SoundButton, ASoundThatFailsToLoadOrAStrayIdChangesNothing)
{
    saveSound ("Buono", { 1 });
    pick ("Buono");
    processor.events.clear();

    kqpresets::soundFile (kPlugin, "Rotto").replaceWithText ("<KQSUONO>0.</KQSUONO>");
    bool loaded = false;
    button->onSoundLoaded = [&] { loaded = true; };

    toldBy (*button, told);
    const auto list = names();
    for (int id : { 100 + list.indexOf ("Rotto"), 0, -1, 5, 99, 100 + list.size() })
        button->handleMenuResult (id, list, "Buono");

    EXPECT_EQ (told, juce::StringArray (juce::String::fromUTF8 (
                         "Impossibile caricare il suono \"Rotto\": il file è danneggiato o non è un suono di KQ-Zerbane.")));
    EXPECT_TRUE (processor.events.isEmpty());
    EXPECT_FALSE (loaded);
    EXPECT_EQ (kqpresets::currentName (processor), "Buono");
    EXPECT_EQ (names(), juce::StringArray ("Buono", "Rotto"));
}

TEST_F (SoundButton, OverwriteRewritesTheCurrentSoundWithThePresentState)
{
    saveSound ("Voce calda", { 1, 1 });
    saveSound ("Basso", { 2, 2 });
    pick ("Voce calda");

    processor.setState ({ 7, 7, 7 });
    button->handleMenuResult (2, names(), "Voce calda");

    StateRecorder check;
    ASSERT_TRUE (kqpresets::load (check, kPlugin, "Voce calda"));
    EXPECT_EQ (check.restored[0], bytes ({ 7, 7, 7 }));
    ASSERT_TRUE (kqpresets::load (check, kPlugin, "Basso"));
    EXPECT_EQ (check.restored[1], bytes ({ 2, 2 }));
    EXPECT_EQ (kqpresets::currentName (processor), "Voce calda");
}

TEST_F (SoundButton, DeleteMovesTheSoundToTheTrashAndForgetsTheName)
{
    saveSound ("Voce calda", { 1 });
    saveSound ("Basso", { 2 });
    pick ("Voce calda");

    button->handleMenuResult (3, names(), "Voce calda");

    EXPECT_EQ (names(), juce::StringArray ("Basso"));
    const auto trash = home.root.getChildFile (".local/share/Trash");
    EXPECT_TRUE (trash.getChildFile ("files/Voce calda.kqsuono").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Voce calda.kqsuono.trashinfo").existsAsFile());
    EXPECT_EQ (kqpresets::currentName (processor), "");
    EXPECT_EQ (menuNow()[0], "## I miei suoni");

    // Deleting a sound that is already gone still forgets the name.
    kqpresets::currentName (processor) = "Voce calda";
    button->handleMenuResult (3, names(), "Voce calda");
    EXPECT_EQ (kqpresets::currentName (processor), "");
    EXPECT_EQ (names(), juce::StringArray ("Basso"));
}

TEST_F (SoundButton, OpenFolderCreatesTheFolderAndHandsItToTheOpener)
{
    FakeOpener opener (home);
    opener.release.create();
    const auto folder = kqpresets::folderFor (kPlugin);
    ASSERT_FALSE (folder.exists());

    button->handleMenuResult (4, {}, {});

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (opener.waitForArguments(), juce::StringArray ("1", folder.getFullPathName()));
}

TEST_F (SoundButton, AMenuResultArrivingAfterTheButtonIsGoneDoesNothing)
{
    saveSound ("Basso", { 2 });
    const auto list = names();

    auto whileAlive = button->menuResultHandler (list, {});
    whileAlive (100);
    EXPECT_EQ (processor.restored.size(), 1u);
    EXPECT_EQ (kqpresets::currentName (processor), "Basso");

    auto late = button->menuResultHandler (list, "Basso");
    button.reset();

    // Load, overwrite and delete would each leave a trace here.
    for (int id : { 100, 2, 3 })
        late (id);

    EXPECT_EQ (processor.restored.size(), 1u);
    EXPECT_EQ (kqpresets::currentName (processor), "Basso");
    EXPECT_EQ (names(), list);

    StateRecorder check;
    ASSERT_TRUE (kqpresets::load (check, kPlugin, "Basso"));
    EXPECT_EQ (check.restored[0], bytes ({ 2 }));
}

TEST_F (SoundButton, CurrentNameOutlivesTheButtonAndBelongsToItsProcessor)
{
    saveSound ("Basso", { 2 });
    pick ("Basso");
    button.reset();

    StateRecorder other;
    EXPECT_EQ (menuNow()[0], "## Suono: Basso");
    EXPECT_EQ (menuLines (kqpresets::Button::buildMenu (kqpresets::currentName (other), names()))[0], "## I miei suoni");
}

namespace
{
struct Placement
{
    juce::Rectangle<int> laidOut, anchor, button;
};
} // namespace

TEST_F (SoundButton, DocksToTheRightEndOfItsAnchor)
{
    juce::Component editor, box;
    editor.setBounds (0, 0, 1170, 594);
    editor.addAndMakeVisible (box);
    box.setBounds (420, 14, 240, 32);

    button->attachTo (box, 80);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (420, 14, 154, 32));
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (580, 14, 80, 32));
    EXPECT_EQ (button->getParentComponent(), &editor);
    EXPECT_EQ (editor.getIndexOfChildComponent (button.get()), editor.getNumChildComponents() - 1);
    EXPECT_TRUE (button->isVisible());

    // Every new layout of the anchor is taken over at once.
    const Placement cases[] = {
        { { 420, 14, 240, 32 }, { 420, 14, 154, 32 }, { 580, 14, 80, 32 } },
        { { 10, 50, 300, 20 }, { 10, 50, 214, 20 }, { 230, 50, 80, 20 } },
        { { 0, 0, 200, 41 }, { 0, 0, 114, 41 }, { 120, 4, 80, 32 } },
        { { 5, 5, 100, 30 }, { 5, 5, 44, 30 }, { 55, 5, 50, 30 } },
        { { 5, 5, 12, 30 }, { 5, 5, 0, 30 }, { 11, 5, 6, 30 } },
        { { 5, 5, 13, 30 }, { 5, 5, 1, 30 }, { 12, 5, 6, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.laidOut.toString().toStdString());
        box.setBounds (c.laidOut);
        EXPECT_EQ (box.getBounds(), c.anchor);
        EXPECT_EQ (button->getBounds(), c.button);
    }
}

TEST_F (SoundButton, FollowsTheAnchorsVisibilityAndParent)
{
    juce::Component editor, other, box;
    editor.addAndMakeVisible (box);
    box.setBounds (420, 14, 240, 32);
    button->attachTo (box, 80);

    box.setVisible (false);
    EXPECT_FALSE (button->isVisible());
    box.setVisible (true);
    EXPECT_TRUE (button->isVisible());

    other.addAndMakeVisible (box);
    box.setBounds (20, 20, 240, 32);
    EXPECT_EQ (button->getParentComponent(), &other);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (180, 20, 80, 32));

    // The listener goes with the button: later moves of the anchor reach nothing.
    button.reset();
    box.setBounds (0, 0, 240, 32);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 240, 32));
}

TEST_F (SoundButton, WaitsForAnAnchorWithoutParent)
{
    juce::Component editor, box;
    box.setBounds (420, 14, 240, 32);
    button->attachTo (box, 80);
    EXPECT_EQ (button->getParentComponent(), nullptr);
    EXPECT_EQ (box.getWidth(), 240);

    editor.addAndMakeVisible (box);
    EXPECT_EQ (button->getParentComponent(), &editor);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (420, 14, 154, 32));
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (580, 14, 80, 32));
}

// A sound whose state the processor refuses is neither loaded nor ticked, and the user hears why.
TEST_F (SoundButton, ASoundWhoseStateIsRefusedIsNotReportedAsLoaded)
{
    ZBProcessor compressor;
    kqpresets::Button compressorButton (compressor, kPlugin);
    toldBy (compressorButton, told);
    kqpresets::currentName (compressor) = "Prima";

    juce::MemoryBlock state;
    compressor.getStateInformation (state);
    state[0] = 'X'; // no longer the framework's binary XML
    kqpresets::folderFor (kPlugin).createDirectory();
    ASSERT_TRUE (kqpresets::soundFile (kPlugin, "Rifiutato").replaceWithText ("<KQSUONO>" + state.toBase64Encoding() + "</KQSUONO>"));
    bool loaded = false;
    compressorButton.onSoundLoaded = [&] { loaded = true; };

    compressorButton.handleMenuResult (100, names(), "Prima");

    EXPECT_FALSE (loaded);
    EXPECT_EQ (kqpresets::currentName (compressor), "Prima");
    EXPECT_EQ (told, juce::StringArray (juce::String::fromUTF8 (
                         "Impossibile caricare il suono \"Rifiutato\": il file è danneggiato o non è un suono di KQ-Zerbane.")));
    kqpresets::forgetCurrentName (compressor);
}

// Overwriting on a full or read-only disk saves nothing and says why; the earlier sound stays.
TEST_F (SoundButton, AFailedSaveTellsTheUserWhy)
{
    toldBy (*button, told);
    const auto folder = kqpresets::folderFor (kPlugin);
    const std::pair<ScopedTmpfs::Mode, const char*> cases[] = {
        { ScopedTmpfs::Mode::writable, "Impossibile salvare il suono \"Voce\": il disco è pieno." },
        { ScopedTmpfs::Mode::readOnly, "Impossibile salvare il suono \"Voce\": la cartella dei suoni è di sola lettura." },
    };

    for (const auto& [mode, message] : cases)
    {
        SCOPED_TRACE (message);
        told.clear();
        ScopedTmpfs disk (folder, 64, mode);
        if (! disk.mounted())
            GTEST_SKIP() << "this machine gives no right to mount a small file system";
        if (mode == ScopedTmpfs::Mode::writable)
        {
            saveSound ("Voce", { 1, 1 });
            ASSERT_TRUE (disk.fill());
        }

        processor.setState ({ 7, 7, 7 });
        button->handleMenuResult (2, names(), "Voce");
        EXPECT_EQ (told, juce::StringArray (juce::String::fromUTF8 (message)));

        StateRecorder check;
        EXPECT_EQ (kqpresets::load (check, kPlugin, "Voce"), mode == ScopedTmpfs::Mode::writable);
        if (! check.restored.empty())
        {
            EXPECT_EQ (check.restored[0], bytes ({ 1, 1 }));
        }
    }
}

#include "ParameterSnapshot.h"
#include "StateRecorder.h"
#include "TemporaryHome.h"
#include "../support/ScopedTmpfs.h"

#include "presets/SoundFiles.h"
#include "processor/SafeXml.h"
#include "processor/ZBProcessor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String kPlugin ("KQ-Zerbane");

juce::File folder() { return kqpresets::folderFor (kPlugin); }

void writeSoundFile (const juce::String& fileName, const juce::String& contents)
{
    folder().createDirectory();
    ASSERT_TRUE (juce::File (folder().getFullPathName() + "/" + fileName).replaceWithText (contents, false, false, nullptr));
}

juce::MemoryBlock bytes (std::initializer_list<uint8_t> list) { return juce::MemoryBlock (list.begin(), list.size()); }

class SoundFiles : public testing::Test
{
protected:
    TemporaryHome home;
};
} // namespace

TEST_F (SoundFiles, FolderLiesInTheUserDataFolderAndIsNotCreatedByLookingItUp)
{
    // Without XDG_DATA_HOME the user's data folder is ~/.local/share.
    EXPECT_EQ (folder().getFullPathName(), home.root.getFullPathName() + "/.local/share/KQ/KQ-Zerbane Suoni");
    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (kqpresets::soundNames (kPlugin).isEmpty());
    EXPECT_FALSE (folder().exists());
}

TEST_F (SoundFiles, SaveWritesTheDocumentExactlyAndKeepsTheNameAsTyped)
{
    StateRecorder processor ({ 1, 2, 3 });
    ASSERT_TRUE (kqpresets::save (processor, kPlugin, "Voce/calda"));

    // The slash is dropped from the file name only. The state is in the memory-block text form
    // (RFC base-64 of these bytes would be "AQID").
    const auto file = folder().getChildFile ("Vocecalda.kqsuono");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<KQSUONO plugin=\"KQ-Zerbane\" name=\"Voce/calda\">3.AHv.</KQSUONO>\r\n");

    EXPECT_EQ (kqpresets::soundNames (kPlugin), juce::StringArray ("Vocecalda"));
    EXPECT_EQ (home.allFiles(), juce::StringArray (".local/share/KQ/KQ-Zerbane Suoni/Vocecalda.kqsuono"));
}

TEST_F (SoundFiles, SavingUnderAnExistingNameReplacesTheSound)
{
    StateRecorder first ({ 1, 2, 3 });
    StateRecorder second ({ 9, 8, 7, 6 });
    ASSERT_TRUE (kqpresets::save (first, kPlugin, "Basso"));
    ASSERT_TRUE (kqpresets::save (second, kPlugin, "Basso"));

    EXPECT_EQ (kqpresets::soundNames (kPlugin), juce::StringArray ("Basso"));

    StateRecorder target;
    ASSERT_TRUE (kqpresets::load (target, kPlugin, "Basso"));
    ASSERT_EQ (target.restored.size(), 1u);
    EXPECT_EQ (target.restored[0], bytes ({ 9, 8, 7, 6 }));
}

TEST_F (SoundFiles, LoadAcceptsAnyCaseOfTheTagAndSurroundingWhiteSpace)
{
    writeSoundFile ("Minuscolo.kqsuono",
                    "<?xml version=\"1.0\"?>\n<kqsuono plugin=\"altro\" name=\"x\">\n   3.AHv.\n</kqsuono>\n");

    StateRecorder processor;
    ASSERT_TRUE (kqpresets::load (processor, kPlugin, "Minuscolo"));
    ASSERT_EQ (processor.restored.size(), 1u);
    EXPECT_EQ (processor.restored[0], bytes ({ 1, 2, 3 }));
    // The host hears of the change once, after the state is in place.
    EXPECT_EQ (processor.events, juce::StringArray ("restored", "changed (default flags)"));
}

TEST_F (SoundFiles, SoundMovesBetweenTwoProcessorInstances)
{
    ZBProcessor source;
    moveAwayFromDefaults (source);
    source.setCurrentProgram (3);
    moveAwayFromDefaults (source);
    const auto saved = parameterValues (source);

    ASSERT_TRUE (kqpresets::save (source, kPlugin, "Voce calda"));

    ZBProcessor target;
    ASSERT_NE (parameterValues (target), saved);
    ASSERT_TRUE (kqpresets::load (target, kPlugin, "Voce calda"));

    EXPECT_EQ (parameterValues (target), saved);
    EXPECT_EQ (target.getCurrentProgram(), 3);
}

// Every one of these files is in the folder under the right name, yet none holds a sound.
TEST_F (SoundFiles, AFileThatIsNotASoundChangesNothing)
{
    struct Case
    {
        const char* what;
        const char* contents; // nullptr: no file at all
    };

    const Case cases[] = {
        { "missing file", nullptr },
        { "empty file", "" },
        { "malformed XML", "<KQSUONO plugin=\"KQ-Zerbane\" name=\"x\">3.AHv." },
        { "not XML", "3.AHv." },
        { "another tag", "<PARAMS>3.AHv.</PARAMS>" },
        { "empty text", "<KQSUONO plugin=\"KQ-Zerbane\" name=\"x\"></KQSUONO>" },
        { "white space only", "<KQSUONO plugin=\"KQ-Zerbane\" name=\"x\">  \r\n </KQSUONO>" },
        { "RFC base-64, no byte count", "<KQSUONO>AQID</KQSUONO>" },
        { "zero bytes", "<KQSUONO>0.</KQSUONO>" },
        { "negative byte count", "<KQSUONO>-1.AHv.</KQSUONO>" },
        { "byte count beyond the text", "<KQSUONO>2000000000.AHv.</KQSUONO>" },
        { "truncated text", "<KQSUONO>3.AH</KQSUONO>" },
        { "character outside the alphabet", "<KQSUONO>3.AH/.</KQSUONO>" },
        { "text after the data", "<KQSUONO>3.AHv. 3.AHv.</KQSUONO>" },
        { "negative count with data", "<KQSUONO>-5.AAAA</KQSUONO>" },
        { "count of 3000000000", "<KQSUONO>3000000000.AAAA</KQSUONO>" },
        { "count of 4294967295", "<KQSUONO>4294967295.AAAA</KQSUONO>" },
        { "instruction inside the payload", "<KQSUONO>3.A<?pi x?>Hv.</KQSUONO>" },
        { "payload inside a child element", "<KQSUONO><x>3.AHv.</x></KQSUONO>" },
        { "nested 200,000 deep", nullptr },
    };

    ZBProcessor processor;
    moveAwayFromDefaults (processor);
    const auto before = parameterValues (processor);
    const int programBefore = processor.getCurrentProgram();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();

        if (c.contents != nullptr)
            writeSoundFile ("Rotto.kqsuono", c.contents);
        if (juce::String (c.what).startsWith ("nested"))
            writeSoundFile ("Rotto.kqsuono", "<KQSUONO>" + juce::String ("<x>").repeatedString ("<x>", 200000)
                                                 + juce::String ("</x>").repeatedString ("</x>", 200000) + "</KQSUONO>");

        StateRecorder recorder;
        EXPECT_FALSE (kqpresets::load (recorder, kPlugin, "Rotto"));
        EXPECT_TRUE (recorder.events.isEmpty());

        EXPECT_FALSE (kqpresets::load (processor, kPlugin, "Rotto"));
        EXPECT_EQ (parameterValues (processor), before);
        EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    }
}

// Whatever the user types, the sound lands directly in the folder, or nowhere.
TEST_F (SoundFiles, NoNameWritesOutsideTheFolder)
{
    struct Case
    {
        const char* name;
        const char* fileName; // nullptr: refused
    };

    const Case cases[] = {
        { "../fuori", "..fuori.kqsuono" },
        { "..", "...kqsuono" },
        { ".", "..kqsuono" },
        { "~", "~.kqsuono" },
        { "~root", "~root.kqsuono" },
        { "a/../../b", "a....b.kqsuono" },
        { "/etc/passwd", "etcpasswd.kqsuono" },
        { "..\\..\\x", "....x.kqsuono" },
        { "", nullptr },
        { "///", nullptr },
        { "   ", nullptr },
        { "/ \\ /", nullptr },
        // 256 bytes of UTF-8: too long for a file name, so the writer fails.
        { "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8"
          "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8",
          nullptr },
    };

    const auto folderPath = folder().getRelativePathFrom (home.root);

    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        SCOPED_TRACE (name.toStdString());
        folder().deleteRecursively();

        StateRecorder processor;
        const bool saved = kqpresets::save (processor, kPlugin, name);

        if (c.fileName == nullptr)
        {
            EXPECT_FALSE (saved);
            EXPECT_TRUE (home.allFiles().isEmpty()) << home.allFiles().joinIntoString (", ");
            continue;
        }

        ASSERT_TRUE (saved);
        EXPECT_EQ (home.allFiles(), juce::StringArray (folderPath + "/" + c.fileName));

        // Listed under the file's name, that name loads the same file again.
        const auto listed = kqpresets::soundNames (kPlugin);
        ASSERT_EQ (listed.size(), 1);
        EXPECT_EQ (listed[0] + ".kqsuono", c.fileName);

        StateRecorder target;
        EXPECT_TRUE (kqpresets::load (target, kPlugin, listed[0]));
        EXPECT_EQ (target.restored.size(), 1u);
    }
}

// Names handed to load that point anywhere but a file of the folder load nothing, even where
// a valid sound waits at the place they point to.
TEST_F (SoundFiles, NoNameReadsOutsideTheFolder)
{
    const juce::String sound ("<KQSUONO>3.AHv.</KQSUONO>");
    folder().createDirectory();
    ASSERT_TRUE (folder().getSiblingFile ("fuori.kqsuono").replaceWithText (sound));
    ASSERT_TRUE (home.root.getChildFile ("fuori.kqsuono").replaceWithText (sound));
    ASSERT_TRUE (juce::File (home.work.getFullPathName() + "/~.kqsuono").replaceWithText (sound));
    ASSERT_TRUE (folder().getChildFile ("sotto").createDirectory());

    const juce::String outside = home.root.getChildFile ("fuori").getFullPathName();

    for (const auto& name : { juce::String ("../fuori"), juce::String ("../../../../fuori"), juce::String ("sotto/../../fuori"),
                              juce::String ("~/fuori"), outside, juce::String ("..\\fuori"), juce::String ("~") })
    {
        SCOPED_TRACE (name.toStdString());
        StateRecorder processor;
        EXPECT_FALSE (kqpresets::load (processor, kPlugin, name));
        EXPECT_TRUE (processor.events.isEmpty());
    }
}

TEST_F (SoundFiles, EachProcessorHasItsOwnCurrentName)
{
    StateRecorder first;
    StateRecorder second;

    EXPECT_EQ (kqpresets::currentName (first), "");
    kqpresets::currentName (first) = "Voce calda";
    EXPECT_EQ (kqpresets::currentName (second), "");

    auto& secondName = kqpresets::currentName (second);
    secondName = "Basso";

    // Other processors joining the map leave the names, and the references to them, as they were.
    std::vector<std::unique_ptr<StateRecorder>> others;
    for (int i = 0; i < 50; ++i)
        kqpresets::currentName (*others.emplace_back (std::make_unique<StateRecorder>())) = juce::String (i);

    EXPECT_EQ (kqpresets::currentName (first), "Voce calda");
    EXPECT_EQ (secondName, "Basso");
    EXPECT_EQ (&kqpresets::currentName (second), &secondName);

    // Saving and loading leave the names to the caller.
    ASSERT_TRUE (kqpresets::save (first, kPlugin, "Altro"));
    ASSERT_TRUE (kqpresets::load (second, kPlugin, "Altro"));
    EXPECT_EQ (kqpresets::currentName (first), "Voce calda");
    EXPECT_EQ (kqpresets::currentName (second), "Basso");
}

TEST_F (SoundFiles, AForgottenNameIsNotHandedToTheNextInstance)
{
    StateRecorder processor;
    kqpresets::currentName (processor) = "Voce calda";
    kqpresets::forgetCurrentName (processor);
    EXPECT_EQ (kqpresets::currentName (processor), "");

    // The allocator readily hands a freed processor's address to the next one.
    auto gone = std::make_unique<StateRecorder>();
    kqpresets::currentName (*gone) = "Vecchio";
    gone.reset();
    const auto next = std::make_unique<StateRecorder>();
    EXPECT_EQ (kqpresets::currentName (*next), "");
}

// Sound files as other writers and hand edits shape them: every one holds the bytes 1, 2, 3.
TEST_F (SoundFiles, WellFormedVariantsOfASoundLoad)
{
    const char* const variants[] = {
        "<!-- mio suono -->\r\n<KQSUONO>3.AHv.</KQSUONO>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KQSUONO>3.AHv.</KQSUONO>",
        "<KQSUONO plugin=\"KQ-Zerbane\">\n  3.A\r\n  Hv.\n</KQSUONO>",
        "<KQSUONO>3.A<!-- a metà -->Hv.</KQSUONO>",
        "<?xml version=\"1.0\"?><?editor x?><KQSUONO><![CDATA[3.AH]]>v&#46;</KQSUONO><!-- fine -->",
    };

    for (const auto* text : variants)
    {
        SCOPED_TRACE (text);
        writeSoundFile ("Variante.kqsuono", juce::String::fromUTF8 (text));
        StateRecorder processor;
        ASSERT_TRUE (kqpresets::load (processor, kPlugin, "Variante"));
        ASSERT_EQ (processor.restored.size(), 1u);
        EXPECT_EQ (processor.restored[0], bytes ({ 1, 2, 3 }));
    }
}

// A sound file whose payload decodes, but to a state the processor would refuse, does not count as loaded.
TEST_F (SoundFiles, AStateTheProcessorRefusesIsNotLoaded)
{
    ZBProcessor source;
    moveAwayFromDefaults (source);
    juce::MemoryBlock good;
    source.getStateInformation (good);

    const auto edited = [&] (size_t offset, std::initializer_list<uint8_t> replacement)
    {
        juce::MemoryBlock blob (good);
        for (auto b : replacement)
            blob[offset++] = (char) b;
        return blob;
    };
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("ALTRO"), otherRoot);

    const std::pair<const char*, juce::MemoryBlock> states[] = {
        { "wrong magic number", edited (0, { 'V', 'C', '3', '!' }) },
        { "negative length", edited (4, { 0, 0, 0, 0x80 }) },
        { "zero length", edited (4, { 0, 0, 0, 0 }) },
        { "another root element", otherRoot },
        { "text cut inside the XML", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
    };

    for (const auto& [what, state] : states)
    {
        SCOPED_TRACE (what);
        writeSoundFile ("Rifiutato.kqsuono", "<KQSUONO>" + state.toBase64Encoding() + "</KQSUONO>");
        ZBProcessor processor;
        const auto before = parameterValues (processor);
        EXPECT_FALSE (kqpresets::load (processor, kPlugin, "Rifiutato"));
        EXPECT_EQ (parameterValues (processor), before);
    }

    writeSoundFile ("Buono.kqsuono", "<KQSUONO>" + good.toBase64Encoding() + "</KQSUONO>");
    ZBProcessor processor;
    EXPECT_TRUE (kqpresets::load (processor, kPlugin, "Buono"));
    EXPECT_EQ (parameterValues (processor), parameterValues (source));
}

// Only regular files are sounds: a link to one is, a link to a device, a FIFO or a folder is not; nothing
// blocks or reads without end, and a file far larger than any sound is refused.
TEST_F (SoundFiles, OnlyRegularFilesAreListedAndLoaded)
{
    folder().createDirectory();
    const auto path = [] (const char* name) { return (folder().getFullPathName() + "/" + name).toStdString(); };
    ASSERT_TRUE (folder().getChildFile ("Vero.kqsuono").replaceWithText ("<KQSUONO>3.AHv.</KQSUONO>"));
    ASSERT_EQ (::symlink (path ("Vero.kqsuono").c_str(), path ("Collegato.kqsuono").c_str()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("Zero.kqsuono").c_str()), 0);
    ASSERT_EQ (::mkfifo (path ("Tubo.kqsuono").c_str(), 0644), 0);
    ASSERT_TRUE (folder().getChildFile ("Cartella.kqsuono").createDirectory());

    // Far larger than any sound, yet it would decode: a valid sound padded with spaces.
    juce::MemoryOutputStream big;
    big << "<KQSUONO>3.AHv.";
    big.writeRepeatedByte (' ', (size_t) kqpresets::kMaxSoundFileBytes);
    big << "</KQSUONO>";
    ASSERT_TRUE (folder().getChildFile ("Enorme.kqsuono").replaceWithData (big.getData(), big.getDataSize()));

    EXPECT_EQ (kqpresets::soundNames (kPlugin), juce::StringArray ("Collegato", "Enorme", "Vero"));

    for (const auto* name : { "Zero", "Tubo", "Cartella", "Enorme" })
    {
        SCOPED_TRACE (name);
        StateRecorder processor;
        EXPECT_FALSE (kqpresets::load (processor, kPlugin, name));
        EXPECT_TRUE (processor.events.isEmpty());
    }
    EXPECT_EQ (kqpresets::loadSound (*std::make_unique<StateRecorder>(), folder().getChildFile ("Tubo.kqsuono")),
               kqpresets::SoundProblem::notRegularFile);
    EXPECT_EQ (kqpresets::loadSound (*std::make_unique<StateRecorder>(), folder().getChildFile ("Enorme.kqsuono")),
               kqpresets::SoundProblem::tooLarge);

    StateRecorder processor;
    EXPECT_TRUE (kqpresets::load (processor, kPlugin, "Collegato"));
}

// A save that fails says why (as the errno of the failed step) and leaves the earlier sound of that name whole.
TEST_F (SoundFiles, AFailedSaveSaysWhyAndKeepsTheEarlierSound)
{
    StateRecorder processor ({ 4, 5, 6 });
    EXPECT_EQ (kqpresets::saveSound (processor, kPlugin, juce::String::repeatedString ("\xe2\x82\xac", 100)), ENAMETOOLONG);
    EXPECT_EQ (kqpresets::saveSound (processor, kPlugin, "///"), EINVAL);

    {
        ScopedTmpfs disk (folder(), 64);
        if (! disk.mounted())
            GTEST_SKIP() << "this machine gives no right to mount a small file system";
        StateRecorder earlier ({ 1, 2, 3 });
        ASSERT_EQ (kqpresets::saveSound (earlier, kPlugin, "Pieno"), 0);
        ASSERT_TRUE (disk.fill());
        EXPECT_EQ (kqpresets::saveSound (processor, kPlugin, "Pieno"), ENOSPC);

        StateRecorder target;
        ASSERT_TRUE (kqpresets::load (target, kPlugin, "Pieno"));
        EXPECT_EQ (target.restored.at (0), bytes ({ 1, 2, 3 }));
        EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, ".kqsuono-*").size(), 0);
    }

    ScopedTmpfs readOnly (folder(), 64, ScopedTmpfs::Mode::readOnly);
    ASSERT_TRUE (readOnly.mounted());
    EXPECT_EQ (kqpresets::saveSound (processor, kPlugin, "Nuovo"), EROFS);
}

// The largest state a session takes in still loads once saved as a sound, whose text form is longer.
TEST_F (SoundFiles, ASoundOfTheLargestStateLoads)
{
    ZBProcessor source;
    juce::MemoryBlock state;
    source.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    xml->setAttribute ("note", juce::String::repeatedString ("x", zbxml::kMaxDocumentBytes - 2000));
    juce::MemoryBlock large;
    juce::AudioProcessor::copyXmlToBinary (*xml, large);

    ZBProcessor big;
    big.setStateInformation (large.getData(), (int) large.getSize());
    juce::MemoryBlock written;
    big.getStateInformation (written);
    ASSERT_GT (written.getSize(), (size_t) zbxml::kMaxDocumentBytes - 2000) << "the large state was refused";

    ASSERT_TRUE (kqpresets::save (big, kPlugin, "Grande"));
    ZBProcessor target;
    EXPECT_TRUE (kqpresets::load (target, kPlugin, "Grande"));
}

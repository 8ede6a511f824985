#include "StateRecorder.h"
#include "TemporaryHome.h"

#include "presets/SoundButton.h"
#include "presets/SoundFiles.h"

#include <gtest/gtest.h>

// These tests show the real menu and dialog, so they need a display (they run under xvfb-run).
namespace
{
const juce::String kPlugin ("KQ-Zerbane");

void settle (int milliseconds = 200) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

class SoundButtonOnScreen : public testing::Test
{
protected:
    SoundButtonOnScreen()
    {
        editor.setBounds (100, 100, 1170, 594);
        editor.addAndMakeVisible (box);
        box.setBounds (420, 14, 240, 32);
        editor.addToDesktop (0);
        editor.setVisible (true);
        button->attachTo (box, 80);

        // A menu closes at once when none of the application's windows has the focus, as when the user
        // switches to another program; with no window manager here, the window takes it itself.
        editor.setWantsKeyboardFocus (true);
        settle (50);
        editor.grabKeyboardFocus();
        settle (50);
    }

    juce::AlertWindow* dialog() const
    {
        return modalCount() == 1 ? dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0))
                                 : nullptr;
    }

    juce::TextButton* dialogButton (const juce::String& text) const
    {
        for (auto* child : dialog()->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    // Types a key into the dialog the way its window receives it.
    void press (int keyCode) { dialog()->getPeer()->handleKeyPress (juce::KeyPress (keyCode)); }

    TemporaryHome home;
    StateRecorder processor { 5, 6, 7 };
    juce::Component editor;
    juce::ComboBox box;
    std::unique_ptr<kqpresets::Button> button = std::make_unique<kqpresets::Button> (processor, kPlugin);
};
} // namespace

TEST_F (SoundButtonOnScreen, ClickOpensTheMenuAtTheButtonAndDismissingItChangesNothing)
{
    StateRecorder source;
    ASSERT_TRUE (kqpresets::save (source, kPlugin, "Basso"));
    kqpresets::currentName (processor) = "Basso";

    ASSERT_TRUE (editor.hasKeyboardFocus (true));
    button->triggerClick();
    settle();

    ASSERT_EQ (modalCount(), 1);
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_TRUE (menu->isOnDesktop());
    const auto menuArea = menu->getScreenBounds();
    const auto buttonArea = button->getScreenBounds();
    EXPECT_TRUE (menuArea.getY() >= buttonArea.getBottom() - 1 || menuArea.getBottom() <= buttonArea.getY() + 1);
    EXPECT_TRUE (menuArea.getX() < buttonArea.getRight() && menuArea.getRight() > buttonArea.getX());

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    settle();

    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (processor.events.isEmpty());
    EXPECT_EQ (kqpresets::currentName (processor), "Basso");
    EXPECT_EQ (kqpresets::soundNames (kPlugin), juce::StringArray ("Basso"));
}

TEST_F (SoundButtonOnScreen, SaveAsNewAsksForANameStartingFromTheCurrentOne)
{
    kqpresets::currentName (processor) = "Voce calda";
    button->handleMenuResult (1, {}, "Voce calda");
    settle (50);

    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "Salva suono");
    EXPECT_EQ (dialog()->getTextEditorContents ("name"), "Voce calda");
    EXPECT_EQ (dialog()->getNumButtons(), 2);

    auto* saveButton = dialogButton ("SALVA");
    auto* cancelButton = dialogButton ("Annulla");
    ASSERT_NE (saveButton, nullptr);
    ASSERT_NE (cancelButton, nullptr);
    EXPECT_TRUE (saveButton->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (cancelButton->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));

    // Escape cancels: nothing saved, the name stays, and the dialog goes away.
    const juce::Component::SafePointer<juce::AlertWindow> shown (dialog());
    press (juce::KeyPress::escapeKey);
    settle();

    EXPECT_EQ (shown, nullptr);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (kqpresets::soundNames (kPlugin).isEmpty());
    EXPECT_EQ (kqpresets::currentName (processor), "Voce calda");
}

TEST_F (SoundButtonOnScreen, ReturnSavesUnderTheTrimmedName)
{
    struct Case
    {
        const char* typed;
        const char* listedAs;   // nullptr: nothing is saved
        const char* nameInFile;
    };

    const Case cases[] = {
        { "  Voce calda \t", "Voce calda", "Voce calda" },
        { "Voce/calda", "Vocecalda", "Voce/calda" },
        { "   ", nullptr, nullptr },
        { "", nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        kqpresets::folderFor (kPlugin).deleteRecursively();
        kqpresets::currentName (processor) = "Prima";

        button->handleMenuResult (1, {}, "Prima");
        settle (50);
        ASSERT_NE (dialog(), nullptr);
        const juce::Component::SafePointer<juce::AlertWindow> shown (dialog());
        dialog()->getTextEditor ("name")->setText (c.typed);
        press (juce::KeyPress::returnKey);
        settle();

        EXPECT_EQ (shown, nullptr);
        EXPECT_EQ (modalCount(), 0);

        if (c.listedAs == nullptr)
        {
            EXPECT_TRUE (kqpresets::soundNames (kPlugin).isEmpty());
            EXPECT_EQ (kqpresets::currentName (processor), "Prima");
            continue;
        }

        EXPECT_EQ (kqpresets::soundNames (kPlugin), juce::StringArray (c.listedAs));
        EXPECT_EQ (kqpresets::currentName (processor), c.listedAs);

        const auto document = juce::parseXML (kqpresets::soundFile (kPlugin, c.listedAs));
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getStringAttribute ("name"), c.nameInFile);

        StateRecorder check;
        ASSERT_TRUE (kqpresets::load (check, kPlugin, c.listedAs));
        EXPECT_EQ (check.restored[0], processor.state);
    }
}

TEST_F (SoundButtonOnScreen, ClosingTheEditorWithTheDialogOpenSavesNothing)
{
    button->handleMenuResult (1, {}, {});
    settle (50);
    ASSERT_NE (dialog(), nullptr);
    const juce::Component::SafePointer<juce::AlertWindow> shown (dialog());
    dialog()->getTextEditor ("name")->setText ("Voce calda");

    button.reset();
    EXPECT_EQ (shown, nullptr);
    settle();

    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (kqpresets::soundNames (kPlugin).isEmpty());
    EXPECT_EQ (kqpresets::currentName (processor), "");
}

TEST_F (SoundButtonOnScreen, ClosingTheEditorWithTheMenuOpenLoadsNothing)
{
    StateRecorder source;
    ASSERT_TRUE (kqpresets::save (source, kPlugin, "Basso"));
    ASSERT_TRUE (editor.hasKeyboardFocus (true));
    button->showMenu();
    settle();
    ASSERT_EQ (modalCount(), 1);

    button.reset();
    settle();
    juce::PopupMenu::dismissAllActiveMenus();
    settle();

    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (processor.events.isEmpty());
    EXPECT_EQ (kqpresets::currentName (processor), "");
}

TEST_F (SoundButtonOnScreen, TheDialogTakesTheKeyboardAtOnce)
{
    button->handleMenuResult (1, {}, {});
    settle (50);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "Salva suono");
    EXPECT_TRUE (dialog()->getTextEditor ("name")->hasKeyboardFocus (false));

    // Keys typed straight away land in the name field, and Return saves under that name.
    for (const auto c : juce::String ("Basso 2"))
        dialog()->getPeer()->handleKeyPress (juce::KeyPress (c, {}, c));
    EXPECT_EQ (dialog()->getTextEditorContents ("name"), "Basso 2");

    press (juce::KeyPress::returnKey);
    settle();

    EXPECT_EQ (modalCount(), 0);
    EXPECT_TRUE (kqpresets::soundFile (kPlugin, "Basso 2").existsAsFile());
    EXPECT_EQ (kqpresets::currentName (processor), "Basso 2");
}

#include "EditorFixture.h"

#include <gtest/gtest.h>

// The window on a real (virtual) display: resting the mouse on a control shows its tooltip inside
// the window. Runs under xvfb-run.
using namespace editortest;

namespace
{
template <typename Condition>
bool dispatchUntil (Condition&& condition, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && ! condition(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

class TooltipsOnScreen : public EditorFixture
{
protected:
    TooltipsOnScreen()
    {
        editor->setTopLeftPosition (50, 50);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // Tooltips show only while the application is active; with no window manager the window
        // takes the focus itself.
        editor->setWantsKeyboardFocus (true);
        dispatchUntil ([] { return false; }, 100);
        editor->grabKeyboardFocus();
        dispatchUntil ([] { return false; }, 100);
    }

    juce::TooltipWindow& tooltips() { return childOf<juce::TooltipWindow> (surface(), numNamedChildren); }
};
} // namespace

TEST_F (TooltipsOnScreen, RestingOnAControlShowsItsTipInsideTheWindow)
{
    struct Case
    {
        juce::Component* control;
        const char* tip;
    };

    const Case cases[] {
        { &linkButton(), "Muovendo un comando di un'unità si muove lo stesso comando dell'altra. All'accensione B copia A" },
        { &copyBtoA(), "Copia le impostazioni di B su A" },
        { &knobOf (unitB(), 4), "Quantità di segnale compresso rispetto all'originale (compressione parallela)" },
    };

    ASSERT_TRUE (editor->hasKeyboardFocus (true));
    auto& look = editor->getLookAndFeel();

    for (const auto& c : cases)
    {
        const auto tip = juce::String::fromUTF8 (c.tip);
        SCOPED_TRACE (c.tip);
        juce::Desktop::setMousePosition (c.control->getScreenBounds().getCentre());

        auto& window = tooltips();
        const auto expectedSize = look.getTooltipBounds (tip, {}, { 0, 0, 4000, 4000 }).getWidth();
        // Generous: on a loaded machine (sanitizers, parallel tests) the tooltip timer runs late.
        EXPECT_TRUE (dispatchUntil ([&] { return window.isVisible() && window.getWidth() == expectedSize; }, 15000));
        EXPECT_EQ (window.getTipFor (*c.control), tip);

        // The tip stays inside the window and is drawn with its look.
        EXPECT_FALSE (window.isOnDesktop());
        EXPECT_TRUE (editor->getLocalBounds().contains (window.getBounds())) << window.getBounds().toString();
        EXPECT_EQ (window.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xff111215));

        // Leaving the window hides the tip.
        juce::Desktop::setMousePosition ({ 1500, 900 });
        EXPECT_TRUE (dispatchUntil ([&] { return ! window.isVisible(); }, 15000));
    }
}

TEST_F (TooltipsOnScreen, TheMixTipNeverCoversItsValuePopUp)
{
    auto& mix = knobOf (unitA(), 4);
    auto& window = tooltips();
    juce::Desktop::setMousePosition (mix.getScreenBounds().getCentre());

    // Resting on the knob: its value first, the tip only once the value has gone, and never both.
    bool popUpSeen = false, tipSeen = false, both = false;
    const auto end = juce::Time::getMillisecondCounter() + 6000;
    while (juce::Time::getMillisecondCounter() < end && ! (popUpSeen && tipSeen))
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        const bool popUp = mix.getCurrentPopupDisplay() != nullptr;
        popUpSeen = popUpSeen || popUp;
        tipSeen = tipSeen || window.isVisible();
        both = both || (popUp && window.isVisible());
    }

    EXPECT_TRUE (popUpSeen);
    EXPECT_TRUE (tipSeen);
    EXPECT_FALSE (both);

    // A small move brings the value back and sends the tip away at once.
    juce::Desktop::setMousePosition (mix.getScreenBounds().getCentre() + juce::Point<int> (3, 0));
    EXPECT_TRUE (dispatchUntil ([&] { return mix.getCurrentPopupDisplay() != nullptr; }, 3000));
    EXPECT_FALSE (window.isVisible());
    juce::Desktop::setMousePosition ({ 1500, 900 });
}

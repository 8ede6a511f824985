#include "EditorFixture.h"

#include "editor/Knob.h"
#include "editor/LedGroup.h"

using namespace editortest;

namespace
{
using Keyboard = EditorFixture;

juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

// The field reports Return and Escape through a posted message.
void pressInField (juce::TextEditor& field, int code)
{
    field.keyPressed (key (code));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Every control that Tab reaches inside the window, in the order it reaches them.
std::vector<juce::Component*> tabOrder (juce::Component& window)
{
    std::vector<juce::Component*> order;
    auto traverser = window.createKeyboardFocusTraverser();

    for (auto* c = traverser->getDefaultComponent (&window); c != nullptr && order.size() < 100; c = traverser->getNextComponent (c))
        order.push_back (c);

    return order;
}
} // namespace

TEST_F (Keyboard, TabGoesThroughEveryControlInReadingOrder)
{
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    auto& sound = childOf<juce::Component> (surface(), soundButtonChild);
    std::vector<juce::Component*> expected { &programBox(), &sound, &copyAtoB(), &copyBtoA(), &linkButton(), &cablesBox() };

    for (auto* panel : { &unitA(), &unitB() })
    {
        auto& p = *panel;
        const auto nth = [&p] (int i) { return p.getChildComponent (i); };
        // Panel children: input, attack, release, output, mix, IN, detector, audio, ratio, meter.
        for (int i : { 5, 0, 1, 6, 7, 8, 2, 3, 4 })
            expected.push_back (nth (i));
    }

    EXPECT_EQ (tabOrder (*editor), expected);

    // A locked unit drops out of the order.
    unitB().setLocked ("mono");
    EXPECT_EQ (tabOrder (*editor).size(), expected.size() - 9);
}

TEST_F (Keyboard, KeysStepTheKnobsAsHostGestures)
{
    struct Case
    {
        int knob;
        const char* id;
        juce::KeyPress press;
        float from, to;
    };

    const auto shift = juce::ModifierKeys::shiftModifier;
    const Case cases[] {
        { 0, "a_in", key (juce::KeyPress::upKey), 5.0f, 5.1f },
        { 0, "a_in", key (juce::KeyPress::rightKey), 5.0f, 5.1f },
        { 0, "a_in", key (juce::KeyPress::downKey), 5.0f, 4.9f },
        { 1, "a_att", key (juce::KeyPress::upKey, shift), 5.0f, 5.01f },
        { 1, "a_att", key (juce::KeyPress::leftKey, shift), 5.0f, 4.99f },
        { 2, "a_rel", key (juce::KeyPress::pageUpKey), 5.0f, 6.0f },
        { 2, "a_rel", key (juce::KeyPress::pageUpKey), 10.0f, 10.5f },
        { 3, "a_out", key (juce::KeyPress::pageDownKey), 0.5f, 0.0f },
        { 3, "a_out", key (juce::KeyPress::endKey), 2.0f, 10.5f },
        { 3, "a_out", key (juce::KeyPress::homeKey), 2.0f, 0.0f },
        { 4, "a_mix", key (juce::KeyPress::upKey), 50.0f, 51.0f },
        { 4, "a_mix", key (juce::KeyPress::downKey, shift), 50.0f, 49.9f },
        { 4, "a_mix", key (juce::KeyPress::pageDownKey), 50.0f, 40.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.press.getTextDescription() + " on " + c.id);
        session.edit (c.id, c.from);
        session.host.clear();

        EXPECT_TRUE (knobOf (unitA(), c.knob).keyPressed (c.press));
        EXPECT_NEAR (plain (c.id), c.to, 1.0e-4f);
        EXPECT_EQ (session.host.trace (c.id), "[+]");
    }

    // Keys that are not the knob's go on to the window; a locked knob takes none.
    EXPECT_FALSE (knobOf (unitA(), 0).keyPressed (key ('x')));
    unitB().setLocked ("mono");
    session.host.clear();
    EXPECT_FALSE (knobOf (unitB(), 0).keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_TRUE (session.host.touched().isEmpty());
}

TEST_F (Keyboard, TypedValuesAreReadAndClampedLikeTheParametersText)
{
    auto& input = dynamic_cast<Knob&> (knobOf (unitA(), 0));
    auto& mix = dynamic_cast<Knob&> (knobOf (unitA(), 4));

    const struct
    {
        Knob* knob;
        const char* typed;
        std::optional<double> value;
    } cases[] {
        { &input, "7.3", 7.3 },   { &input, " 7,25 ", 7.25 }, { &input, "12", 10.5 },  { &input, "-3", 0.0 },
        { &input, "+2", 2.0 },    { &input, "10.5", 10.5 },   { &input, "abc", {} },   { &input, "", {} },
        { &input, "1.2.3", {} },  { &input, "5-", {} },       { &input, "1e3", {} },   { &input, "nan", {} },
        { &mix, "50%", 50.0 },    { &mix, "33,3 %", 33.3 },   { &mix, "250", 100.0 },  { &mix, "%", {} },
    };

    for (const auto& c : cases)
    {
        const auto v = c.knob->valueFromText (c.typed);
        ASSERT_EQ (v.has_value(), c.value.has_value()) << c.typed;
        if (v.has_value())
        {
            EXPECT_NEAR (*v, *c.value, 1.0e-4) << c.typed;
        }
    }
}

TEST_F (Keyboard, ReturnOpensAFieldForAnExactValue)
{
    auto& input = dynamic_cast<Knob&> (knobOf (unitA(), 0));
    session.edit ("a_in", 5.0f);
    session.host.clear();

    // Return opens the field over the knob with the parameter's own text.
    EXPECT_TRUE (input.keyPressed (key (juce::KeyPress::returnKey)));
    ASSERT_TRUE (input.isShowingValueEntry());
    auto& field = input.getValueEntry();
    EXPECT_EQ (field.getText(), "5.0");
    EXPECT_TRUE (input.getLocalBounds().contains (field.getBounds()));
    EXPECT_EQ (input.getTooltip(), "");

    // Return applies the typed value as one gesture.
    field.setText ("7,25");
    pressInField (field, juce::KeyPress::returnKey);
    EXPECT_FALSE (input.isShowingValueEntry());
    EXPECT_NEAR (plain ("a_in"), 7.25f, 1.0e-4f);
    EXPECT_EQ (session.host.trace ("a_in"), "[+]");

    // Escape, and a value that is no number, change nothing.
    for (const auto& [typed, code] : { std::pair { "3", juce::KeyPress::escapeKey }, std::pair { "tre", juce::KeyPress::returnKey } })
    {
        session.host.clear();
        input.keyPressed (key (juce::KeyPress::returnKey));
        field.setText (typed);
        pressInField (field, code);
        EXPECT_FALSE (input.isShowingValueEntry()) << typed;
        EXPECT_NEAR (plain ("a_in"), 7.25f, 1.0e-4f) << typed;
        EXPECT_TRUE (session.host.touched().isEmpty()) << typed;
    }

    // A Ctrl-click opens the field too, without moving the knob.
    input.mouseDown (mouseAt (input, { 68.0f, 73.0f }, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (input.isShowingValueEntry());
    EXPECT_NEAR (plain ("a_in"), 7.25f, 1.0e-4f);
}

TEST_F (Keyboard, ArrowsAndSpaceMoveTheSelectorsChoice)
{
    auto& ratio = childOf<LedGroup> (unitA(), 8);
    session.edit ("a_ratio", 4.0f);

    const struct
    {
        int code;
        float to;
    } steps[] { { juce::KeyPress::upKey, 5.0f },    { juce::KeyPress::rightKey, 6.0f }, { juce::KeyPress::downKey, 5.0f },
                { juce::KeyPress::leftKey, 4.0f },  { juce::KeyPress::endKey, 4.0f } };

    for (const auto& s : steps)
    {
        ratio.keyPressed (key (s.code));
        EXPECT_EQ (plain ("a_ratio"), s.to) << s.code;
    }

    // The arrows stop at the ends; Space and Return step on and wrap around as the title plate does.
    session.edit ("a_ratio", 7.0f);
    EXPECT_TRUE (ratio.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_EQ (plain ("a_ratio"), 7.0f);
    session.host.clear();
    EXPECT_TRUE (ratio.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (plain ("a_ratio"), 0.0f);
    EXPECT_EQ (session.host.trace ("a_ratio"), "[+]");
    EXPECT_TRUE (ratio.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (plain ("a_ratio"), 1.0f);
}

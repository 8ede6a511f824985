#include "editor/Knob.h"

#include "editor/Style.h"

using namespace zbui;

namespace
{
constexpr int kEntryWidth = 72;
constexpr int kEntryHeight = 26;
} // namespace

Knob::Knob()
{
    setWantsKeyboardFocus (true);

    entry.setJustification (juce::Justification::centred);
    entry.setFont (uiFont (15.0f, true));
    entry.setSelectAllWhenFocused (true);
    entry.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff111215));
    entry.setColour (juce::TextEditor::textColourId, kInk);
    entry.setColour (juce::TextEditor::outlineColourId, kAccent);
    entry.setColour (juce::TextEditor::focusedOutlineColourId, kAccent);
    entry.setColour (juce::TextEditor::highlightColourId, kAccent.withAlpha (0.5f));
    entry.setColour (juce::CaretComponent::caretColourId, kInk);
    entry.setInputRestrictions (16, "0123456789.,+-% ");
    entry.onReturnKey = [this] { closeValueEntry (true); };
    entry.onEscapeKey = [this] { closeValueEntry (false); };
    entry.onFocusLost = [this] { closeValueEntry (false); };
    addChildComponent (entry);
}

Knob::~Knob() = default;

std::optional<double> Knob::valueFromText (const juce::String& text) const
{
    auto number = text.trim().replaceCharacter (',', '.');
    if (number.endsWithChar ('%'))
        number = number.dropLastCharacters (1).trim();

    const bool plainDecimal = number.containsOnly ("+-0123456789.") && number.containsAnyOf ("0123456789")
                           && number.lastIndexOfAnyOf ("+-") <= 0 && number.indexOfChar ('.') == number.lastIndexOfChar ('.');
    if (! plainDecimal)
        return std::nullopt;

    if (parameter == nullptr)
        return juce::jlimit (getMinimum(), getMaximum(), number.getDoubleValue());

    // The parameter's own conversion clamps into its range on the way to 0..1.
    return (double) parameter->convertFrom0to1 (parameter->getValueForText (number));
}

void Knob::showValueEntry()
{
    if (! isEnabled())
        return;

    entry.setText (parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String (getValue()), false);
    entry.setVisible (true);
    entry.toFront (false);
    entry.grabKeyboardFocus();
    entry.selectAll();
}

void Knob::closeValueEntry (bool apply)
{
    if (! entry.isVisible())
        return;

    const auto typed = valueFromText (entry.getText());
    const bool hadFocus = entry.hasKeyboardFocus (false);
    entry.setVisible (false);

    if (apply && typed.has_value())
        setAsGesture (*typed);

    if (hadFocus)
        grabKeyboardFocus();
}

void Knob::setAsGesture (double newValue)
{
    // The attachment only passes the value on; a drag's start and end frame it for the host, and a
    // key or a typed value gets the same frame here.
    if (parameter != nullptr)
        parameter->beginChangeGesture();

    setValue (juce::jlimit (getMinimum(), getMaximum(), newValue), juce::sendNotificationSync);

    if (parameter != nullptr)
        parameter->endChangeGesture();
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    // Steps follow the parameter's own resolution: 0.1 on the 0..10.5 knobs, 1 % on the mix.
    const auto interval = getInterval() > 0.0 ? getInterval() : (getMaximum() - getMinimum()) / 1000.0;
    const auto mods = key.getModifiers();
    const auto step = mods.isShiftDown() ? interval : 10.0 * interval;
    const auto code = key.getKeyCode();

    if (mods.isCommandDown() || mods.isAltDown())
        return false;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        setAsGesture (getValue() + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        setAsGesture (getValue() + -step);
    else if (code == juce::KeyPress::pageUpKey)
        setAsGesture (getValue() + 10.0 * step);
    else if (code == juce::KeyPress::pageDownKey)
        setAsGesture (getValue() + -10.0 * step);
    else if (code == juce::KeyPress::homeKey)
        setAsGesture (getMinimum());
    else if (code == juce::KeyPress::endKey)
        setAsGesture (getMaximum());
    else if (code == juce::KeyPress::returnKey)
        showValueEntry();
    else
        return false;

    return true;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    openedByClick = e.mods.isCommandDown() && ! e.mods.isAltDown() && ! e.mods.isPopupMenu();

    if (openedByClick)
        showValueEntry();
    else
        juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! openedByClick)
        juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! openedByClick)
        juce::Slider::mouseUp (e);
}

void Knob::mouseMove (const juce::MouseEvent& e)
{
    // The framework sends a still mouse a made-up move whenever a window appears under it, the
    // tooltip included: that must not bring the pop-up back over the tooltip.
    if (e.position == lastMove)
        return;

    lastMove = e.position;
    juce::Slider::mouseMove (e);

    if (getCurrentPopupDisplay() == nullptr)
        return;

    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* tooltips = dynamic_cast<juce::TooltipWindow*> (child))
                tooltips->hideTip();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    lastMove.reset();
    juce::Slider::mouseExit (e);
}

juce::String Knob::getTooltip()
{
    return getCurrentPopupDisplay() != nullptr || entry.isVisible() ? juce::String() : juce::Slider::getTooltip();
}

void Knob::resized()
{
    juce::Slider::resized();
    entry.setBounds (getLocalBounds().withSizeKeepingCentre (kEntryWidth, kEntryHeight));
}

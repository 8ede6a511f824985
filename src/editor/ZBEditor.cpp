#include "editor/ZBEditor.h"

#include "editor/Style.h"
#include "editor/ZoomSetting.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterTable.h"
#include "processor/ZBProcessor.h"

#include <algorithm>

using namespace zbui;

namespace
{
constexpr int kTimerMs = 33;
constexpr int kHeaderHeight = 92;
constexpr int kSoundButtonWidth = 80;

// A design length at a zoom in percent, halves rounded up.
int zoomedSize (int designLength, int percent)
{
    return (designLength * percent + 50) / 100;
}

const juce::CharPointer_UTF8 kMonoLock ("Traccia mono: lavora solo l'unità A");
} // namespace

ZBEditor::ZBEditor (ZBProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      unitA (p, 0),
      unitB (p, 1)
{
    setLookAndFeel (&look);

    // Bare parts of the surface let clicks through to the window, whose header holds the menu.
    surface.setInterceptsMouseClicks (false, true);
    surface.setSize (designWidth, designHeight);
    addAndMakeVisible (surface);

    surface.addAndMakeVisible (unitA);
    surface.addAndMakeVisible (unitB);

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        programBox.addItem (processor.getProgramName (i), i + 1);
    programBox.setTextWhenNothingSelected ("Preset");
    programBox.onChange = [this] { programChosen(); };
    surface.addAndMakeVisible (programBox);

    descriptionLabel.setFont (uiFont (12.5f, false));
    descriptionLabel.setColour (juce::Label::textColourId, kInkDim);
    descriptionLabel.setJustificationType (juce::Justification::centredLeft);
    surface.addAndMakeVisible (descriptionLabel);

    linkButton.setClickingTogglesState (true);
    linkButton.setTooltip (juce::CharPointer_UTF8 ("Muovendo un comando di un'unità si muove lo stesso comando "
                                                   "dell'altra. All'accensione B copia A"));
    surface.addAndMakeVisible (linkButton);
    linkAttachment = std::make_unique<ButtonAttachment> (processor.apvts, zbparams::kLinkParameter.id, linkButton);

    copyAtoB.onClick = [this] { processor.copyUnit (0, 1); };
    copyBtoA.onClick = [this] { processor.copyUnit (1, 0); };
    copyAtoB.setTooltip ("Copia le impostazioni di A su B");
    copyBtoA.setTooltip ("Copia le impostazioni di B su A");
    surface.addAndMakeVisible (copyAtoB);
    surface.addAndMakeVisible (copyBtoA);

    for (size_t i = 0; i < std::size (zbparams::kCablesMenuTexts); ++i)
        cablesBox.addItem (zbparams::kCablesMenuTexts[i], (int) i + 1);
    cablesBox.setTooltip (juce::CharPointer_UTF8 ("Cosa arriva al Link In quando il Detector è in LINK"));
    surface.addAndMakeVisible (cablesBox);
    cablesAttachment = std::make_unique<ComboBoxAttachment> (processor.apvts, zbparams::kCablesParameter.id, cablesBox);

    // Hosts that resize plug-in windows may offer any size of the same shape between the zoom steps.
    setResizable (true, false);
    setResizeLimits (designWidth * kZoomSteps.front() / 100, designHeight * kZoomSteps.front() / 100,
                     designWidth * kZoomSteps.back() / 100, designHeight * kZoomSteps.back() / 100);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    zoom = savedZoom();
    fitZoom();

    refreshPresetBox();
    startTimer (kTimerMs);

    surface.addAndMakeVisible (logo);
    if (logo.getImage().isValid())
    {
        logo.placeIn (designWidth, designHeight);
        logo.toFront (false);
    }

    // Docking adds the button to the surface and takes its width from the program box.
    soundButton = std::make_unique<kqpresets::Button> (processor, processor.getName());
    soundButton->attachTo (programBox, kSoundButtonWidth);

    // Tab goes through the header from left to right, then through unit A and unit B.
    const std::array<juce::Component*, 8> readingOrder { &programBox, soundButton.get(), &copyAtoB, &copyBtoA,
                                                         &linkButton, &cablesBox, &unitA, &unitB };
    for (size_t i = 0; i < readingOrder.size(); ++i)
        readingOrder[i]->setExplicitFocusOrder ((int) i + 1);
}

ZBEditor::~ZBEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    setLookAndFeel (nullptr);

    // The button unregisters from the program box, which must still exist.
    soundButton.reset();
}

void ZBEditor::refreshPresetBox()
{
    // A restored session may carry any number; the box shows the row the processor plays.
    shownProgram = processor.getCurrentProgram();
    const int program = clampPresetIndex (shownProgram);

    programBox.setSelectedId (program + 1, juce::dontSendNotification);
    descriptionLabel.setText (juce::String::fromUTF8 (kPresets[(size_t) program].description),
                              juce::dontSendNotification);
}

void ZBEditor::programChosen()
{
    const int id = programBox.getSelectedId();

    // Choosing the program that is already current keeps the knobs as the user left them.
    if (id > 0 && id - 1 != clampPresetIndex (processor.getCurrentProgram()))
        processor.setCurrentProgram (id - 1);

    refreshPresetBox();
}

std::function<void (juce::PopupMenu&)>& ZBEditor::applicationMenuItems()
{
    static std::function<void (juce::PopupMenu&)> items;
    return items;
}

void ZBEditor::setZoom (int percent)
{
    zoom = percent;
    saveZoom (percent);
    fitZoom();
}

void ZBEditor::fitZoom()
{
    setSize (zoomedSize (designWidth, zoom), zoomedSize (designHeight, zoom));
}

juce::PopupMenu ZBEditor::buildMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Dimensione della finestra");

    // The tick follows the window's size, which a host may have changed since.
    const auto shownPercent = juce::roundToInt (100.0 * getWidth() / designWidth);

    for (const int step : kZoomSteps)
        menu.addItem ("Zoom " + juce::String (step) + " %", true, step == shownPercent,
                      [window = juce::Component::SafePointer<ZBEditor> (this), step]
                      {
                          if (window != nullptr)
                              window->setZoom (step);
                      });

    if (auto& addItems = applicationMenuItems())
    {
        menu.addSeparator();
        addItems (menu);
    }

    return menu;
}

void ZBEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto onSurface = surface.getLocalPoint (this, e.position);

    if (! e.mods.isPopupMenu() || onSurface.y >= (float) kHeaderHeight)
        return;

    // The surface as target scales the menu with the zoom; it opens at the mouse.
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&surface).withTargetScreenArea (
        juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition())));
}

bool ZBEditor::keyPressed (const juce::KeyPress& key)
{
    // The framework's buttons take only Return; Space presses them as well.
    if (key == juce::KeyPress::spaceKey)
    {
        auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());

        if (button == nullptr || ! isParentOf (button) || ! button->isEnabled())
            return false;

        button->triggerClick();
        return true;
    }

    // Ctrl + and Ctrl - step through the zoom, Ctrl 0 returns to 100 %.
    if (! key.getModifiers().isCommandDown())
        return false;

    const auto* current = std::find (kZoomSteps.begin(), kZoomSteps.end(), zoom);
    const auto index = current == kZoomSteps.end() ? 0 : (int) (current - kZoomSteps.begin());
    const auto c = key.getTextCharacter();
    const auto code = key.getKeyCode();

    int next = -1;
    if (c == '+' || c == '=' || code == '+' || code == '=')
        next = juce::jmin (index + 1, (int) kZoomSteps.size() - 1);
    else if (c == '-' || code == '-')
        next = juce::jmax (index - 1, 0);
    else if (c == '0' || code == '0')
        next = 0;
    else
        return false;

    setZoom (kZoomSteps[(size_t) next]);
    return true;
}

void ZBEditor::globalFocusChanged (juce::Component*)
{
    // The focus mark is painted over the controls, so any move of the focus repaints the window.
    repaint();
}

void ZBEditor::paintOverChildren (juce::Graphics& g)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || ! surface.isParentOf (focused) || dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return;

    g.addTransform (surface.getTransform());
    g.setColour (kAccent);
    g.drawRoundedRectangle (surface.getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (2.5f), 5.0f, 2.0f);
}

void ZBEditor::paint (juce::Graphics& g)
{
    g.addTransform (surface.getTransform());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d0d10), 0.0f, 0.0f, juce::Colour (0xff050506), 0.0f,
                                             (float) designHeight, false));
    g.fillRect (0, 0, designWidth, designHeight);

    g.setFont (titleFont (40.0f));
    g.setColour (kInkDim);
    g.drawText ("KQ-", juce::Rectangle<int> (22, 12, 70, 46), juce::Justification::centredLeft, true);
    g.setColour (kAccent);
    g.drawText ("ZERBANE", juce::Rectangle<int> (86, 12, 330, 46), juce::Justification::centredLeft, true);

    g.setFont (uiFont (11.5f, true));
    g.setColour (kInkDim);
    g.drawText ("DUAL MONO COMPRESSOR  -  KQ", juce::Rectangle<int> (24, 58, 360, 18), juce::Justification::centredLeft,
                true);
}

void ZBEditor::resized()
{
    // At a step's own size the scale is the step exactly; a host may size the window between the
    // steps, and then the surface keeps its shape and fills it.
    const bool atStep = getWidth() == zoomedSize (designWidth, zoom) && getHeight() == zoomedSize (designHeight, zoom);
    const auto scale = atStep ? (float) zoom / 100.0f
                              : juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
    surface.setTransform (juce::AffineTransform::scale (scale));
    layOut();
}

void ZBEditor::layOut()
{
    auto bounds = surface.getLocalBounds();
    auto header = bounds.removeFromTop (kHeaderHeight).reduced (20, 14);

    header.removeFromLeft (400); // the title, painted
    auto row = header.removeFromTop (32);

    programBox.setBounds (row.removeFromLeft (240));
    row.removeFromLeft (14);
    cablesBox.setBounds (row.removeFromRight (190));
    row.removeFromRight (14);
    linkButton.setBounds (row.removeFromRight (120));
    row.removeFromRight (6);
    copyBtoA.setBounds (row.removeFromRight (62));
    row.removeFromRight (6);
    copyAtoB.setBounds (row.removeFromRight (62));

    header.removeFromTop (6);
    descriptionLabel.setBounds (header.removeFromTop (22));

    auto body = bounds.reduced (10, 0);
    unitA.setBounds (body.removeFromTop (240));
    body.removeFromTop (10);
    unitB.setBounds (body.removeFromTop (240));

    if (logo.getImage().isValid())
    {
        logo.placeIn (designWidth, designHeight);
        logo.toFront (false);
    }
}

bool ZBEditor::trackIsStereo() const
{
    // A mono track with a sidechain on "Link In" feeds unit B too.
    return processor.getTotalNumInputChannels() >= 2 || processor.getMainBusNumInputChannels() >= 2;
}

void ZBEditor::timerCallback()
{
    // Programs chosen by the host, a restored session or a loaded sound.
    if (processor.getCurrentProgram() != shownProgram)
        refreshPresetBox();

    unitA.tick();
    unitB.tick();

    const bool stereo = trackIsStereo();
    const bool linked = processor.apvts.getRawParameterValue (zbparams::kLinkParameter.id)->load() > 0.5f && stereo;

    for (auto* panel : { &unitA, &unitB })
    {
        if (panel->linkLit != linked)
        {
            panel->linkLit = linked;
            panel->repaint();
        }
    }

    unitB.setLocked (stereo ? juce::String() : juce::String (kMonoLock));
}

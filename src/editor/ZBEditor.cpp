#include "editor/ZBEditor.h"

#include "editor/Style.h"
#include "processor/FactoryPresets.h"
#include "processor/ZBProcessor.h"

using namespace zbui;

namespace
{
constexpr int kWidth = 1170;
constexpr int kHeight = 594;
constexpr int kTimerMs = 33;
constexpr int kSoundButtonWidth = 80;

const juce::CharPointer_UTF8 kMonoLock ("Traccia mono: lavora solo l'unità A");
} // namespace

ZBEditor::ZBEditor (ZBProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      unitA (p, 0),
      unitB (p, 1)
{
    setLookAndFeel (&look);

    addAndMakeVisible (unitA);
    addAndMakeVisible (unitB);

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        programBox.addItem (processor.getProgramName (i), i + 1);
    programBox.setTextWhenNothingSelected ("Preset");
    programBox.onChange = [this] { programChosen(); };
    addAndMakeVisible (programBox);

    descriptionLabel.setFont (uiFont (12.5f, false));
    descriptionLabel.setColour (juce::Label::textColourId, kInkDim);
    descriptionLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (descriptionLabel);

    linkButton.setClickingTogglesState (true);
    linkButton.setTooltip (juce::CharPointer_UTF8 ("Muovendo un comando di un'unità si muove lo stesso comando "
                                                   "dell'altra. All'accensione B copia A"));
    addAndMakeVisible (linkButton);
    linkAttachment = std::make_unique<ButtonAttachment> (processor.apvts, "link", linkButton);

    copyAtoB.onClick = [this] { processor.copyUnit (0, 1); };
    copyBtoA.onClick = [this] { processor.copyUnit (1, 0); };
    copyAtoB.setTooltip ("Copia le impostazioni di A su B");
    copyBtoA.setTooltip ("Copia le impostazioni di B su A");
    addAndMakeVisible (copyAtoB);
    addAndMakeVisible (copyBtoA);

    cablesBox.addItem ("Cavi link collegati", 1);
    cablesBox.addItem ("Cavi link scollegati", 2);
    cablesBox.addItem ("Link In = sidechain", 3);
    cablesBox.setTooltip (juce::CharPointer_UTF8 ("Cosa arriva al Link In quando il Detector è in LINK"));
    addAndMakeVisible (cablesBox);
    cablesAttachment = std::make_unique<ComboBoxAttachment> (processor.apvts, "cables", cablesBox);

    setSize (kWidth, kHeight);
    refreshPresetBox();
    startTimer (kTimerMs);

    addAndMakeVisible (logo);
    if (logo.getImage().isValid())
    {
        logo.placeIn (getWidth(), getHeight());
        logo.toFront (false);
    }

    // Docking adds the button to this window and takes its width from the program box.
    soundButton = std::make_unique<kqpresets::Button> (processor, processor.getName());
    soundButton->attachTo (programBox, kSoundButtonWidth);
}

ZBEditor::~ZBEditor()
{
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

void ZBEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d0d10), 0.0f, 0.0f, juce::Colour (0xff050506), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();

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
    auto bounds = getLocalBounds();
    auto header = bounds.removeFromTop (92).reduced (20, 14);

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
        logo.placeIn (getWidth(), getHeight());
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
    const bool linked = processor.apvts.getRawParameterValue ("link")->load() > 0.5f && stereo;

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

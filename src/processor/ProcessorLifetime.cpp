#include "processor/ZBProcessor.h"
#include "editor/ZBEditor.h"
#include "presets/SoundFiles.h"

juce::AudioProcessor::BusesProperties ZBProcessor::makeBuses()
{
    // LV2 has no optional ports: a host may leave a disabled bus's ports unconnected, which the LV2
    // wrapper does not guard against, so the sidechain is declared enabled there.
    const bool sidechainEnabled = juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2;

    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Link In", juce::AudioChannelSet::stereo(), sidechainEnabled);
}

ZBProcessor::ZBProcessor()
    : juce::AudioProcessor (makeBuses()),
      apvts (*this, nullptr, "PARAMS", createLayout())
{
    for (int unit = 0; unit < 2; ++unit)
        for (int k = 0; k < kNumLinked; ++k)
        {
            const auto id = unitPrefix (unit) + zbparams::kUnitParameters[(size_t) k].id;
            unitValues[(size_t) unit][(size_t) k] = apvts.getRawParameterValue (id);
            unitParameters[(size_t) unit][(size_t) k] = apvts.getParameter (id);
        }

    linkValue = apvts.getRawParameterValue (zbparams::kLinkParameter.id);
    cablesValue = apvts.getRawParameterValue (zbparams::kCablesParameter.id);

    for (int unit = 0; unit < 2; ++unit)
        for (const auto& p : zbparams::kUnitParameters)
            apvts.addParameterListener (unitPrefix (unit) + p.id, this);

    apvts.addParameterListener (zbparams::kLinkParameter.id, this);

    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    // Other threads park link work in atomics; the message thread polls them, or hands them to the audio
    // thread (posting a message from the audio thread would allocate, lock and write to a pipe).
    startTimer (kLinkPollMs);
}

ZBProcessor::~ZBProcessor()
{
    // An LV2 host destroys the plug-in on a thread of its own while the framework's message thread runs:
    // holding the message loop until every member is gone keeps a link copy, and the parameter state's
    // timer, from running on a processor that is going away.
    teardownLock.emplace();
    closeHostLink();
    stopTimer();

    for (int unit = 0; unit < 2; ++unit)
        for (const auto& p : zbparams::kUnitParameters)
            apvts.removeParameterListener (unitPrefix (unit) + p.id, this);

    apvts.removeParameterListener (zbparams::kLinkParameter.id, this);

    // The sound name map is keyed by address: a later instance at the same address must start unnamed.
    kqpresets::forgetCurrentName (*this);
}

// A wrapper deactivates the processor before it tears down what the processor's notifications reach.
void ZBProcessor::releaseResources()
{
    closeHostLink();
}

const juce::String ZBProcessor::getName() const { return "KQ-Zerbane"; }

double ZBProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZBProcessor::acceptsMidi() const { return false; }
bool ZBProcessor::producesMidi() const { return false; }
bool ZBProcessor::isMidiEffect() const { return false; }

bool ZBProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* ZBProcessor::createEditor()
{
    return new ZBEditor (*this);
}

// The framework's wrappers create the plug-in through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZBProcessor();
}

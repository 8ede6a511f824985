#pragma once

#include "processor/ParameterGesture.h"
#include "processor/ZBProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zbtest
{
// What a host sees of the processor: every parameter notification and gesture begin/end, from any thread.
class HostView : private juce::AudioProcessorListener
{
public:
    explicit HostView (juce::AudioProcessor& p) : processor (&p)
    {
        for (auto* parameter : p.getParameters())
            ids.add (dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID());
        p.addListener (this);
    }

    ~HostView() override
    {
        if (processor != nullptr)
            processor->removeListener (this);
    }

    // The processor was destroyed while this view still watched it.
    void processorGone() { processor = nullptr; }

    // One parameter's history: '[' gesture begin, '+' value notification, ']' gesture end.
    std::string trace (const juce::String& id) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::string result;
        for (const auto& e : events)
            if (e.id == id)
                result += e.mark;
        return result;
    }

    // IDs that were notified or framed in a gesture, in first-seen order.
    juce::StringArray touched() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray result;
        for (const auto& e : events)
            result.addIfNotAlreadyThere (e.id);
        return result;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.clear();
    }

private:
    struct Event
    {
        juce::String id;
        char mark;
    };

    void record (int index, char mark)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back ({ ids[index], mark });
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { record (index, '+'); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { record (index, '['); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { record (index, ']'); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor* processor;
    juce::StringArray ids;
    mutable std::mutex mutex;
    std::vector<Event> events;
};

// A processor driven as a host drives it: edits on the message thread, automation from a second thread,
// and the message loop pumped explicitly.
struct HostSession
{
    std::unique_ptr<ZBProcessor> processor = std::make_unique<ZBProcessor>();
    HostView host { *processor };

    juce::RangedAudioParameter& param (const juce::String& id) const
    {
        auto* p = processor->apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    float plain (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    // A control in the editor: one gesture on the message thread.
    void edit (const juce::String& id, float plainValue) const
    {
        auto& p = param (id);
        zbparams::setAsGesture (p, p.convertTo0to1 (plainValue));
    }

    // Host automation: values written from another thread, one after the other, as a host's wrapper does.
    void automate (const std::vector<std::pair<juce::String, float>>& changes) const
    {
        std::thread automation ([&]
        {
            for (const auto& [id, plainValue] : changes)
            {
                auto& p = param (id);
                const auto normalised = p.convertTo0to1 (plainValue);
                p.setValue (normalised);
                p.sendValueChangedMessageToListeners (normalised);
            }
        });
        automation.join();
    }

    // Switches the link on and lets its copy run, then forgets what the host saw so far.
    void linkOn()
    {
        edit ("link", 1.0f);
        pump();
        host.clear();
    }

    void destroyProcessor()
    {
        processor.reset();
        host.processorGone();
    }

    // Runs the message loop until everything posted so far has been delivered and the processors' link
    // polls have run: the queue is first in, first out, and timers fire in the order they fall due, so once
    // a marker posted now and a timer of two poll periods started now have arrived, so has that work.
    static void pump()
    {
        struct Marker : juce::Timer
        {
            std::atomic<bool> fired { false };
            void timerCallback() override
            {
                stopTimer();
                fired.store (true);
            }
        };

        auto arrived = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
        Marker marker;
        marker.startTimer (2 * ZBProcessor::kLinkPollMs);
        for (int turns = 0; turns < 1000 && ! (arrived->load() && marker.fired.load()); ++turns)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        marker.stopTimer();
    }
};

// Every parameter ID with a unit prefix, A first, in suffix order.
inline juce::StringArray unitIds (int unit)
{
    juce::StringArray ids;
    for (const auto& p : zbparams::kUnitParameters)
        ids.add (ZBProcessor::unitPrefix (unit) + p.id);
    return ids;
}
} // namespace zbtest

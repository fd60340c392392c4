#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <utility>
#include <vector>

// What a host sees of one parameter: its gestures and value changes, in order,
// as "begin", "value 0.5278" and "end".
class ParameterEventLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterEventLog (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }

    ~ParameterEventLog() override
    {
        parameter.removeListener (this);
    }

    // The events so far; take() also forgets them.
    std::vector<juce::String> seen() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return events;
    }

    std::vector<juce::String> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (events, {});
    }

private:
    void parameterValueChanged (int, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back ("value " + juce::String (value, 4));
    }

    void parameterGestureChanged (int, bool starting) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
    mutable std::mutex mutex;
    std::vector<juce::String> events;
};

#pragma once

#include "BrindlecotAudioProcessor.h"
#include "BrindlecotAudioProcessorEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace juce
{
// JUCE's own one-message step of its Linux event loop. The tests run on the
// message thread and are built without modal loops, so they pump with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editortest
{
// Child order of the editor, back to front.
enum Child
{
    title,
    maker,
    materialCaption,
    decayCaption,
    sensitivityCaption,
    materialKnob,
    decayKnob,
    sensitivityKnob,
    numChildren
};

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

inline void pumpFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    pumpUntil ([end] { return juce::Time::getMillisecondCounter() > end; }, ms + 1000);
}

// A processor at its defaults with its editor open, as createEditor makes it.
struct OpenEditor
{
    BrindlecotAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };

    juce::Component& child (int index) const
    {
        return *editor->getChildComponent (index);
    }

    juce::Slider& knob (int index) const
    {
        return dynamic_cast<juce::Slider&> (child (index));
    }

    juce::Label& label (int index) const
    {
        return dynamic_cast<juce::Label&> (child (index));
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        return *processor.parameters.getParameter (id);
    }
};

// The value box of a slider: the label JUCE places inside it.
inline juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* c : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label;
    return nullptr;
}

inline juce::String valueBoxText (juce::Slider& slider)
{
    auto* box = valueBox (slider);
    return box != nullptr ? box->getText() : juce::String ("<no value box>");
}
} // namespace editortest

#pragma once

#include "BrindlecotAudioProcessor.h"
#include "BrindlecotAudioProcessorEditor.h"
#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>

namespace editortest
{
using testsupport::pumpUntil;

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

// What the tests expect of the editor and do not find. Thrown from the
// accessors below, which return references, so that a broken editor fails the
// test that meets it with this message instead of crashing the whole program.
struct MissingPart : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A processor at its defaults with its editor open, as createEditor makes it.
struct OpenEditor
{
    BrindlecotAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };

    OpenEditor()
    {
        if (editor == nullptr)
            throw MissingPart ("createEditor gave no editor");
    }

    juce::Component& child (int index) const
    {
        if (auto* c = editor->getChildComponent (index))
            return *c;
        throw MissingPart ("the editor has no child " + std::to_string (index) + " (it has " +
                           std::to_string (editor->getNumChildComponents()) + ")");
    }

    juce::Slider& knob (int index) const
    {
        return as<juce::Slider> (index, "a slider");
    }

    juce::Label& label (int index) const
    {
        return as<juce::Label> (index, "a label");
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        if (auto* p = processor.parameters.getParameter (id))
            return *p;
        throw MissingPart ("the processor has no parameter " + id.toStdString());
    }

private:
    template <typename Kind>
    Kind& as (int index, const char* kind) const
    {
        if (auto* c = dynamic_cast<Kind*> (&child (index)))
            return *c;
        throw MissingPart ("the editor's child " + std::to_string (index) + " is not " + kind);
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

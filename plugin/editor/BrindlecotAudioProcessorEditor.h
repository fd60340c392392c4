#pragma once

#include "HarrowickLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BrindlecotAudioProcessor;

// The plug-in's fixed 480 x 260 window: a title band with the product and maker
// names, and three captioned knobs bound to the parameters.
class BrindlecotAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit BrindlecotAudioProcessorEditor (BrindlecotAudioProcessor& owner);
    ~BrindlecotAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void setupCaptionLabel (juce::Label& label, const juce::String& text);
    void setupRotarySlider (juce::Slider& slider, const juce::String& suffix, int decimals);

    BrindlecotAudioProcessor& processorRef;

    // Declared before every child, so it outlives all of them.
    HarrowickLookAndFeel lookAndFeel;

    juce::Label titleLabel;
    juce::Label makerLabel;
    juce::Label materialLabel;
    juce::Label decayLabel;
    juce::Label sensitivityLabel;

    juce::Slider materialSlider;
    juce::Slider decaySlider;
    juce::Slider sensitivitySlider;

    // Declared after the sliders, so each goes before the slider it watches.
    std::unique_ptr<SliderAttachment> materialAttachment;
    std::unique_ptr<SliderAttachment> decayAttachment;
    std::unique_ptr<SliderAttachment> sensitivityAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlecotAudioProcessorEditor)
};

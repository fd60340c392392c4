#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BrindlecotAudioProcessor;

class BrindlecotAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit BrindlecotAudioProcessorEditor (BrindlecotAudioProcessor& processor);
    ~BrindlecotAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    BrindlecotAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlecotAudioProcessorEditor)
};

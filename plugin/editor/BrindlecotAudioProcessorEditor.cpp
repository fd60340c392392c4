#include "BrindlecotAudioProcessorEditor.h"

#include "BrindlecotAudioProcessor.h"

BrindlecotAudioProcessorEditor::BrindlecotAudioProcessorEditor (BrindlecotAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
    , processorRef (processor)
{
    setSize (480, 260);
}

BrindlecotAudioProcessorEditor::~BrindlecotAudioProcessorEditor() = default;

void BrindlecotAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a222e));
}

void BrindlecotAudioProcessorEditor::resized()
{
}

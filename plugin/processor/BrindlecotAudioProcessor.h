/*
 * Declares the plug-in processor, which owns the parameter tree, an onset detector and a voice
 * pool. The tree is public so the editor can bind its knobs to it; the detector and pool are
 * reached only through the host's calls.
 */
#pragma once

#include "HitVoicePool.h"
#include "OnsetDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class BrindlecotAudioProcessor final : public juce::AudioProcessor
{
public:
    BrindlecotAudioProcessor();
    ~BrindlecotAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;

private:
    /* Set once in the constructor from the tree's raw values and read at the start of each block. */
    std::atomic<float>* materialValue = nullptr;
    std::atomic<float>* decayValue = nullptr;
    std::atomic<float>* sensitivityValue = nullptr;
    /* Copied into a local at the start of each block and written back after it. */
    OnsetDetector detector;
    /* Keeps its voices between blocks, so hits ring on across block boundaries. */
    HitVoicePool voicePool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlecotAudioProcessor)
};

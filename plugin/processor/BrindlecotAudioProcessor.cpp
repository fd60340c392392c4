/*
 * Runs the plug-in's audio path and its saved state. For each sample, the channels are averaged
 * and the rectified mono value goes to the onset detector. A fired onset starts a pool voice with
 * the current Material and Decay, and the pool's next sample is added to every channel on top of
 * the dry input. prepareToPlay must run before processing so the detector and pool know the sample
 * rate. State is the parameter tree stored as XML, and a restore replaces it only after the stored
 * data passes the checks and sanitising.
 */
#include "BrindlecotAudioProcessor.h"

#include "BrindlecotAudioProcessorEditor.h"
#include "StoredStateChecks.h"

#include <algorithm>
#include <cmath>
#include <memory>

BrindlecotAudioProcessor::BrindlecotAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
    // These pointers into the parameter tree stay valid as long as parameters, a member of this
    // processor, lives; the audio thread reads them without locking.
    materialValue = parameters.getRawParameterValue ("MATERIAL");
    decayValue = parameters.getRawParameterValue ("DECAY");
    sensitivityValue = parameters.getRawParameterValue ("SENSITIVITY");
}

BrindlecotAudioProcessor::~BrindlecotAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrindlecotAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MATERIAL", 1 }, "Material",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f, 1.0f),
                                                             0.5f));

    // Skew 0.35 gives the short end of the 10 to 1500 ms range more of the knob's travel; values
    // snap to 0.1 ms.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "DECAY", 1 }, "Decay", juce::NormalisableRange<float> (10.0f, 1500.0f, 0.1f, 0.35f),
        250.0f));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "SENSITIVITY", 1 }, "Sensitivity",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f, 1.0f),
                                                             0.5f));

    return layout;
}

const juce::String BrindlecotAudioProcessor::getName() const
{
    return "BRINDLECOT";
}

void BrindlecotAudioProcessor::prepareToPlay (double sampleRate, int)
{
    detector.prepare (sampleRate);
    voicePool.prepare (sampleRate);
}

void BrindlecotAudioProcessor::releaseResources()
{
}

void BrindlecotAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Read once per block, so a change takes effect at the next block boundary; a voice already
    // sounding keeps the settings it started with.
    const float material = materialValue->load();
    const float decayMs = decayValue->load();
    const float sensitivity = sensitivityValue->load();

    const auto numChannels = buffer.getNumChannels();
    // Averages rather than sums: a stereo block uses 0.5, so the detector sees |(L + R) / 2|; the
    // max keeps a bus with no channels from dividing by zero.
    const float scale = 1.0f / static_cast<float> (std::max (numChannels, 1));
    const auto thresholds = OnsetDetector::thresholdsFor (sensitivity);
    auto* const* channels = buffer.getArrayOfWritePointers();

    // The detector is followed in a local copy, which the compiler can keep in
    // registers across the pool's calls, and stored back after the block.
    auto follower = detector;

    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int channel = 0; channel < numChannels; ++channel)
            sum = sum + channels[channel][i];

        // The channel sum is taken before this sample's voice output is added, so the detector
        // hears only the dry input.
        const auto onset = follower.process (std::abs (sum * scale), thresholds);

        if (onset.fired)
            voicePool.startVoice (material, decayMs, onset.level);

        const float out = voicePool.renderSample();

        // The same mono hit goes into every channel.
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] += out;
    }

    detector = follower;
}

double BrindlecotAudioProcessor::getTailLengthSeconds() const
{
    // Equal to the longest Decay setting.
    return 1.5;
}

bool BrindlecotAudioProcessor::acceptsMidi() const
{
    return false;
}

bool BrindlecotAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* BrindlecotAudioProcessor::createEditor()
{
    return new BrindlecotAudioProcessorEditor (*this);
}

bool BrindlecotAudioProcessor::hasEditor() const
{
    return true;
}

int BrindlecotAudioProcessor::getNumPrograms()
{
    return 1;
}

int BrindlecotAudioProcessor::getCurrentProgram()
{
    return 0;
}

void BrindlecotAudioProcessor::setCurrentProgram (int)
{
}

const juce::String BrindlecotAudioProcessor::getProgramName (int)
{
    return {};
}

void BrindlecotAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void BrindlecotAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const auto xml = state.createXml();
    copyXmlToBinary (*xml, destData);
}

void BrindlecotAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A failed check returns before anything is parsed, leaving the current state untouched.
    if (!StoredStateChecks::isSafeToRead (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // Unreadable XML, or a root tag other than the tree's own type, also leaves the current state
    // as it was.
    if (xml == nullptr || !xml->hasTagName (parameters.state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    // Stored values pass through the sanitising step before the new tree replaces the live one.
    StoredStateChecks::sanitiseStoredValues (newState, parameters);
    parameters.replaceState (newState);
}

bool BrindlecotAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Only mono or stereo, with the input matching the output; mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrindlecotAudioProcessor();
}

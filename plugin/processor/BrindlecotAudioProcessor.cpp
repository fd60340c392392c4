#include "BrindlecotAudioProcessor.h"

#include "BrindlecotAudioProcessorEditor.h"

#include <memory>

BrindlecotAudioProcessor::BrindlecotAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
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

void BrindlecotAudioProcessor::prepareToPlay (double, int)
{
}

void BrindlecotAudioProcessor::releaseResources()
{
}

void BrindlecotAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
}

double BrindlecotAudioProcessor::getTailLengthSeconds() const
{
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

void BrindlecotAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void BrindlecotAudioProcessor::setStateInformation (const void*, int)
{
}

bool BrindlecotAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrindlecotAudioProcessor();
}

#include "BrindlecotAudioProcessor.h"

#include "BrindlecotAudioProcessorEditor.h"

#include <algorithm>
#include <memory>
#include <string_view>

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

namespace
{
const juce::Identifier parameterIdProperty ("id");
const juce::Identifier parameterValueProperty ("value");

// The text that getXmlFromBinary would parse: up to the length field's end or the first
// zero byte. Empty for a block that it refuses before parsing.
std::string_view framedText (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;

    if (sizeInBytes <= headerBytes)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto* end = text + juce::jmin (sizeInBytes - headerBytes, length);
    return { text, (size_t) (std::find (text, end, '\0') - text) };
}

// JUCE's XML reader mishandles two kinds of text that a save never writes (it escapes
// every character above 127 and writes no processing instructions):
// - a multi-byte UTF-8 sequence cut short, which the reader steps over by its first byte
//   alone, reading past the end of the text;
// - a processing instruction ("<?...?>") inside an element followed by further text,
//   over which the reader loops forever.
// A block with either is ignored like any other unreadable block.
bool isSafeForXmlReader (std::string_view text)
{
    if (!juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return false;

    // The root element starts at the first '<' that opens neither an instruction nor a
    // declaration or comment; no instruction may follow it.
    auto rootStart = text.find ('<');

    while (rootStart != std::string_view::npos && rootStart + 1 < text.size() &&
           (text[rootStart + 1] == '?' || text[rootStart + 1] == '!'))
        rootStart = text.find ('<', rootStart + 1);

    return rootStart == std::string_view::npos || text.find ("<?", rootStart) == std::string_view::npos;
}

// Where a stored number starts, as JUCE's number reader sees it: after leading white
// space and one optional sign.
juce::CharPointer_UTF8 numberStart (const juce::String& text)
{
    auto t = text.getCharPointer().findEndOfWhitespace();

    if (*t == '-' || *t == '+')
        ++t;

    return t;
}

bool isEither (juce::juce_wchar c, char lower, char upper)
{
    return c == (juce::juce_wchar) lower || c == (juce::juce_wchar) upper;
}

// JUCE reads "nan" in any letter case, signed or not, as NaN.
bool readsAsNaN (const juce::String& text)
{
    const auto t = numberStart (text);
    return isEither (t[0], 'n', 'N') && isEither (t[1], 'a', 'A') && isEither (t[2], 'n', 'N');
}

// JUCE's number reader gathers the exponent's digits in an int without a bound, so an
// exponent of ten or more significant digits can overflow it. Any such exponent already
// means infinity or zero, and so does the nine-digit 999999999 it is cut to. Other texts
// come back unchanged.
juce::String withBoundedExponent (const juce::String& text)
{
    constexpr int maxExponentDigits = 9;

    auto t = numberStart (text);
    bool anyDigit = false;
    bool pointSeen = false;

    for (;; ++t)
    {
        if (t.isDigit())
            anyDigit = true;
        else if (*t == '.' && !pointSeen)
            pointSeen = true;
        else
            break;
    }

    if (!anyDigit || (*t != 'e' && *t != 'E'))
        return text;

    ++t;

    if (*t == '-' || *t == '+')
        ++t;

    while (*t == '0')
        ++t;

    const auto digitsStart = t;
    int digits = 0;

    while (t.isDigit())
    {
        ++t;
        ++digits;
    }

    if (digits <= maxExponentDigits)
        return text;

    return juce::String (text.getCharPointer(), digitsStart) + "999999999" + juce::String (t);
}

// A stored "value" that reads as NaN would pass through every range limit unchanged and
// reach the audio thread. Such an entry keeps its parameter at its current value; the
// rest of the block loads as usual. Infinities need nothing: the range limits them.
void sanitiseStoredValues (juce::ValueTree& newState, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : newState)
    {
        const auto* rawValue = parameters.getRawParameterValue (child.getProperty (parameterIdProperty).toString());
        const auto* value = child.getPropertyPointer (parameterValueProperty);

        if (rawValue == nullptr || value == nullptr || !value->isString())
            continue;

        const auto text = value->toString();

        if (readsAsNaN (text))
            child.setProperty (parameterValueProperty, (double) rawValue->load(), nullptr);
        else if (const auto bounded = withBoundedExponent (text); bounded != text)
            child.setProperty (parameterValueProperty, bounded, nullptr);
    }
}
} // namespace

void BrindlecotAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const auto xml = state.createXml();
    copyXmlToBinary (*xml, destData);
}

void BrindlecotAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (!isSafeForXmlReader (framedText (data, sizeInBytes)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || !xml->hasTagName (parameters.state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    sanitiseStoredValues (newState, parameters);
    parameters.replaceState (newState);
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

#include "PluginHost.h"

#include <cmath>
#include <optional>

// The Windows module must sound and save exactly like the Linux one. One fixed
// scenario (parameters set by the host, a burst after silence, 48 kHz blocks of
// 256) is run on both; the Linux host tests write what the host got back to a
// reference file (BRINDLECOT_WRITE_REFERENCE), and the Windows host tests, run
// by ctest in the same test run, compare with it (BRINDLECOT_COMPARE_REFERENCE).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 80;
constexpr int numChannels = 2;
// The two C runtimes' sin and exp may differ in their last bits.
constexpr float outputTolerance = 1.0e-5f;
constexpr const char* referenceMagic = "BRINDLECOT reference 1";

struct Setting
{
    const char* name;
    float normalisedValue;
};
constexpr Setting settings[] = { { "Material", 0.7f }, { "Decay", 0.3f }, { "Sensitivity", 0.8f } };

// Silence, then 60 ms of a 700 Hz tone on a step to 0.4, then silence again; the
// right channel a little quieter, so the two channels differ.
float inputSample (int channel, int index)
{
    constexpr int burstStart = 4800;
    constexpr int burstLength = 2880;
    if (index < burstStart || index >= burstStart + burstLength)
        return 0.0f;
    const auto t = float (index - burstStart) / float (sampleRate);
    const auto gain = channel == 0 ? 1.0f : 0.8f;
    return gain * (0.4f + 0.3f * std::sin (juce::MathConstants<float>::twoPi * 700.0f * t));
}

struct Run
{
    juce::AudioBuffer<float> output { numChannels, numBlocks* blockSize };
    juce::MemoryBlock state;
};

// The scenario's output and saved state; nothing, with a failure, when the
// plug-in cannot be loaded or lacks one of the parameters it sets.
std::optional<Run> runScenario()
{
    auto instance = PluginHost::create (sampleRate, blockSize);
    if (instance == nullptr)
        return std::nullopt;

    instance->prepareToPlay (sampleRate, blockSize);
    for (const auto& s : settings)
    {
        auto* p = PluginHost::findParameter (*instance, s.name);
        if (p == nullptr)
        {
            ADD_FAILURE() << "no parameter " << s.name;
            return std::nullopt;
        }
        p->setValue (s.normalisedValue);
    }

    Run run;

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, inputSample (ch, b * blockSize + i));

        instance->processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            run.output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    for (const auto& s : settings)
        if (auto* p = PluginHost::findParameter (*instance, s.name))
            EXPECT_NEAR (p->getValue(), s.normalisedValue, 1.0e-6f) << s.name;

    instance->getStateInformation (run.state);
    instance->releaseResources();
    return run;
}

void writeReference (const juce::File& file, const Run& run)
{
    juce::MemoryOutputStream out;
    out.writeString (referenceMagic);
    out.writeInt (run.output.getNumChannels());
    out.writeInt (run.output.getNumSamples());
    for (int ch = 0; ch < run.output.getNumChannels(); ++ch)
        for (int i = 0; i < run.output.getNumSamples(); ++i)
            out.writeFloat (run.output.getSample (ch, i));
    out.writeInt ((int) run.state.getSize());
    out.write (run.state.getData(), run.state.getSize());
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())) << file.getFullPathName();
}

std::optional<Run> readReference (const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        return std::nullopt;

    juce::MemoryInputStream in (data, false);
    if (in.readString() != referenceMagic || in.readInt() != numChannels || in.readInt() != numBlocks * blockSize)
        return std::nullopt;

    Run run;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numBlocks * blockSize; ++i)
            run.output.setSample (ch, i, in.readFloat());
    const auto stateSize = in.readInt();
    if (stateSize <= 0 || stateSize != in.getNumBytesRemaining())
        return std::nullopt;
    in.readIntoMemoryBlock (run.state, stateSize);
    return run;
}

juce::File environmentFile (const char* name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (name, {});
    return path.isEmpty() ? juce::File() : juce::File (path);
}

// The reference this build is compared with: the Linux build's when ctest
// hands one over; otherwise, on Linux, a second run of this same build, which
// must give the same bits.
std::optional<Run> reference()
{
    const auto compareWith = environmentFile ("BRINDLECOT_COMPARE_REFERENCE");
    if (compareWith != juce::File())
        return readReference (compareWith);
#if JUCE_WINDOWS
    return std::nullopt;
#else
    return runScenario();
#endif
}

void expectOutputsMatch (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (a)) << "channel " << ch << " sample " << i;
            ASSERT_NEAR (a, expected.getSample (ch, i), outputTolerance) << "channel " << ch << " sample " << i;
        }
    }
}

// The burst fires a hit: the output is more than the dry input, so the
// comparison covers the synthesised sound and not only the dry signal.
float largestHitSample (const juce::AudioBuffer<float>& output)
{
    float largest = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (output.getSample (ch, i) - inputSample (ch, i)));
    return largest;
}
} // namespace

TEST (CrossPlatform, ProcessingAndSavedStateMatchTheReference)
{
    const auto run = runScenario();
    ASSERT_TRUE (run.has_value());
    ASSERT_GT (run->state.getSize(), 0u);
    EXPECT_GT (largestHitSample (run->output), 0.05f);

    const auto writeTo = environmentFile ("BRINDLECOT_WRITE_REFERENCE");
    if (writeTo != juce::File())
    {
        writeReference (writeTo, *run);
        return;
    }

    const auto expected = reference();
    ASSERT_TRUE (expected.has_value())
        << "No reference from the Linux build: run through ctest (scripts/windows-test.sh), which writes it";

    expectOutputsMatch (run->output, expected->output);
    EXPECT_EQ (run->state, expected->state) << "saved state differs:\n"
                                            << run->state.toBase64Encoding() << "\nexpected\n"
                                            << expected->state.toBase64Encoding();
}

// A fresh instance starts at the defaults, and the reference state holds the
// scenario's other values: the same bytes back mean every value was restored.
TEST (CrossPlatform, StateFromTheReferenceRestoresToTheSameBytes)
{
    const auto source = reference();
    ASSERT_TRUE (source.has_value()) << "No reference from the Linux build";
    ASSERT_GT (source->state.getSize(), 0u);

    auto instance = PluginHost::create (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->setStateInformation (source->state.getData(), (int) source->state.getSize());

    juce::MemoryBlock restored;
    instance->getStateInformation (restored);
    EXPECT_EQ (restored, source->state) << "restored state:\n"
                                        << restored.toBase64Encoding() << "\nexpected\n"
                                        << source->state.toBase64Encoding();
}

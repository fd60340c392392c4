#include "BrindlecotAudioProcessor.h"
#include "StressSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Calls that JUCE's VST 3 layer never lets through to the processor, but that
// other wrappers or a misbehaving host can make: blocks longer than the size
// given to prepareToPlay, and blocks before any prepareToPlay at all. (JUCE's
// VST 3 client keeps its own buffers at the prepared size, so a VST 3 host
// that oversteps it fails inside JUCE before the plug-in is reached.)

namespace
{
// Bursts with quiet noise between them; hits start on every burst.
juce::AudioBuffer<float> burstInput (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    stress::Random random;
    stress::fill (buffer, stress::Signal::bursts, random, 0);
    return buffer;
}

// Runs `input` through the processor in blocks whose lengths cycle through `lengths`.
juce::AudioBuffer<float> play (BrindlecotAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                               const std::vector<int>& lengths)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < output.getNumSamples();)
    {
        const auto n = std::min (lengths[next++ % lengths.size()], output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
        start += n;
    }
    return output;
}
} // namespace

// Nothing in the processor is sized by the prepared block size: however the
// host cuts the stream, and however far beyond the prepared size, the output
// is the same to the last bit.
TEST (HostileCalls, BlocksBeyondThePreparedSizeSoundTheSame)
{
    const auto input = burstInput (2, 48000);

    BrindlecotAudioProcessor reference;
    reference.prepareToPlay (48000.0, 64);
    const auto expected = play (reference, input, { 64 });
    stress::expectFiniteAndBounded (input, expected);
    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), input.getMagnitude (0, input.getNumSamples()))
        << "no hit sounded";

    const std::vector<std::vector<int>> cuts = {
        { 48000 },                // one block, 750 times the prepared size
        { 4096, 1, 65, 0, 8191 }, // mixed, empty blocks included
        { 1 },
    };
    for (const auto& lengths : cuts)
    {
        SCOPED_TRACE (lengths.front());
        BrindlecotAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        const auto output = play (processor, input, lengths);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

// Before any prepareToPlay the processor runs on its 44100 Hz defaults: hits
// sound, the output stays finite and bounded, and a later prepareToPlay starts
// it afresh, exactly like a processor that was prepared from the start.
TEST (HostileCalls, ProcessingBeforeTheFirstPrepareIsSafe)
{
    const auto input = burstInput (2, 44100);

    BrindlecotAudioProcessor unprepared;
    const auto early = play (unprepared, input, { 512, 7, 2048 });
    stress::expectFiniteAndBounded (input, early);
    EXPECT_GT (early.getMagnitude (0, early.getNumSamples()), input.getMagnitude (0, input.getNumSamples()))
        << "no hit sounded";

    unprepared.prepareToPlay (44100.0, 512);
    BrindlecotAudioProcessor prepared;
    prepared.prepareToPlay (44100.0, 512);
    const auto later = play (unprepared, input, { 512 });
    const auto expected = play (prepared, input, { 512 });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (later.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

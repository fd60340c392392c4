#include "PluginHost.h"
#include "StressSupport.h"

#include <vector>

// Hosts create, activate and destroy plug-ins in every order: on project load,
// on scans, for compatibility queries, while the user drags plug-ins around.
// None of it may crash, leak into another instance or leave stale sound.

namespace
{
constexpr int instanceCount = 50;

// Loud bursts every 2000 samples (hits start on them) with quiet noise between.
juce::AudioBuffer<float> referenceInput (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    stress::Random random;
    stress::fill (buffer, stress::Signal::bursts, random, 0);
    return buffer;
}

// Processes `input` in blocks of `blockSize` and returns the output.
juce::AudioBuffer<float> run (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        instance.processBlock (block, midi);
    }
    return output;
}

void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
} // namespace

TEST (StressLifecycle, FiftyInstancesInARow)
{
    const auto input = referenceInput (2, 4096);

    for (int n = 0; n < instanceCount; ++n)
    {
        SCOPED_TRACE (n);
        auto instance = PluginHost::create();
        ASSERT_NE (instance, nullptr);

        // Every third one is thrown away unprepared, as for a compatibility query.
        if (n % 3 == 2)
            continue;

        instance->prepareToPlay (48000.0, 512);
        const auto output = run (*instance, input, 512);
        stress::expectFiniteAndBounded (input, output);
        instance->releaseResources();
    }
}

// Fifty live instances at once, prepared at different rates, processed in turn
// and destroyed out of order: each one must sound exactly like a lone instance.
TEST (StressLifecycle, FiftyInstancesInterleaved)
{
    const auto input = referenceInput (2, 2048);

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int n = 0; n < instanceCount; ++n)
    {
        instances.push_back (PluginHost::create());
        ASSERT_NE (instances.back(), nullptr);
    }

    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    for (int n = 0; n < instanceCount; ++n)
        if (n % 5 != 4) // some stay unprepared throughout
            instances[(size_t) n]->prepareToPlay (rates[n % 3], 256);

    std::vector<juce::AudioBuffer<float>> outputs ((size_t) instanceCount, input);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        for (int n = 0; n < instanceCount; ++n)
        {
            juce::AudioBuffer<float> block (outputs[(size_t) n].getArrayOfWritePointers(), 2, start, 256);
            instances[(size_t) n]->processBlock (block, midi);
        }
    }

    // A lone instance at the same rate gives the same samples.
    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE (rates[n]);
        auto lone = PluginHost::create();
        ASSERT_NE (lone, nullptr);
        lone->prepareToPlay (rates[n], 256);
        const auto expected = run (*lone, input, 256);
        for (int m = n; m < instanceCount; m += 3)
        {
            SCOPED_TRACE (m);
            if (m % 5 == 4)
                expectSameSamples (outputs[(size_t) m],
                                   input); // never prepared: the host passes nothing through the plug-in
            else
                expectSameSamples (outputs[(size_t) m], expected);
        }
    }

    // Destroy the odd ones first, then the rest from the back.
    for (size_t n = 1; n < instances.size(); n += 2)
        instances[n].reset();
    while (!instances.empty())
    {
        if (instances.back() != nullptr)
            instances.back()->releaseResources();
        instances.pop_back();
    }
}

// Host call orders that are legal but unusual. After each, the instance runs
// normally and sounds exactly like a freshly prepared one.
TEST (StressLifecycle, UnusualCallOrdersLeaveACleanInstance)
{
    const auto input = referenceInput (2, 8192);

    auto fresh = PluginHost::create();
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (44100.0, 512);
    const auto expected = run (*fresh, input, 512);
    fresh->releaseResources();
    stress::expectFiniteAndBounded (input, expected);

    struct Case
    {
        const char* name;
        std::function<void (juce::AudioPluginInstance&)> before;
    };
    const auto playFor = [&input] (juce::AudioPluginInstance& i, double rate)
    {
        i.prepareToPlay (rate, 512);
        run (i, input, 512);
    };
    const Case cases[] = {
        { "release without prepare", [] (auto& i) { i.releaseResources(); } },
        { "release twice",
          [] (auto& i)
          {
              i.releaseResources();
              i.releaseResources();
          } },
        { "process before the first prepare",
          [&input] (auto& i)
          {
              // The host has not activated the plug-in, so nothing reaches it
              // and the block comes back as it went in.
              const auto out = run (i, input, 512);
              expectSameSamples (out, input);
          } },
        { "prepare twice with the same settings",
          [] (auto& i)
          {
              i.prepareToPlay (44100.0, 512);
              i.prepareToPlay (44100.0, 512);
          } },
        { "prepare twice, other rate first",
          [] (auto& i)
          {
              i.prepareToPlay (96000.0, 64);
              i.prepareToPlay (44100.0, 512);
          } },
        { "played, released, prepared again",
          [&] (auto& i)
          {
              playFor (i, 44100.0);
              i.releaseResources();
          } },
        { "played at another rate, released",
          [&] (auto& i)
          {
              playFor (i, 8000.0);
              i.releaseResources();
          } },
        { "played, prepared again with other settings", [&] (auto& i) { playFor (i, 48000.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = PluginHost::create();
        ASSERT_NE (instance, nullptr);
        c.before (*instance);
        instance->prepareToPlay (44100.0, 512);
        const auto output = run (*instance, input, 512);
        expectSameSamples (output, expected);
        instance->releaseResources();
    }
}

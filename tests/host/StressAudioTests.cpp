#include "PluginHost.h"
#include "StressSupport.h"

#include <chrono>
#include <functional>

// A hostile host: any sample rate, any block length, mono or stereo, garbage
// input and automation of every parameter (bypass included) with random values,
// some outside 0..1, on every block. For finite input the output stays finite
// and within the hits' largest possible contribution of its input.

namespace
{
constexpr double sampleRates[] = { 8000.0,  11025.0,  22050.0,  44100.0,  48000.0, 88200.0,
                                   96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

constexpr stress::Signal signals[] = {
    stress::Signal::bursts, stress::Signal::silence,        stress::Signal::fullScaleNoise,
    stress::Signal::dc,     stress::Signal::denormal,       stress::Signal::huge,
    stress::Signal::nan,    stress::Signal::bursts,         stress::Signal::infinity,
    stress::Signal::dc,     stress::Signal::fullScaleNoise,
};

// Block lengths a host may use within what it prepared: empty, one sample,
// odd lengths, the full prepared size, and random lengths.
int nextBlockSize (stress::Random& random, int block, int preparedSize)
{
    constexpr int fixed[] = { 0, 1, 7, 13, 127, 1, 0 };
    const auto pick = block % 10;
    if (pick < int (std::size (fixed)))
        return std::min (fixed[pick], preparedSize);
    if (pick == 7)
        return preparedSize;
    return random.integer (0, preparedSize);
}

void automateEverything (juce::AudioPluginInstance& instance, stress::Random& random, int block)
{
    for (auto* p : instance.getParameters())
    {
        if (p == instance.getBypassParameter())
        {
            // Bypass for a few blocks now and then, hits keep their state meanwhile.
            p->setValue ((block / 16) % 5 == 3 ? 1.0f : 0.0f);
            continue;
        }
        p->setValue (random.uniform (-0.5f, 1.5f));
    }
}

struct Totals
{
    int instances = 0;
    long long blocks = 0;
    long long samples = 0;
    double audioSeconds = 0.0;
    float largestAdded = 0.0f;
};
} // namespace

TEST (StressAudio, HostileHostKeepsOutputFiniteAndBounded)
{
    Totals totals;
    const auto started = std::chrono::steady_clock::now();
    stress::Random random;

    for (const auto rate : sampleRates)
    {
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channel(s)");
            auto instance = PluginHost::create();
            ASSERT_NE (instance, nullptr);
            stress::setMonoOrStereo (*instance, channels);

            // Prepared block sizes from tiny to large; the host re-prepares between signals.
            const int preparedSizes[] = { 1, 64, 512, 4096 };
            juce::AudioBuffer<float> input (channels, 4096);
            juce::AudioBuffer<float> output (channels, 4096);
            juce::MidiBuffer midi;
            std::int64_t position = 0;
            int block = 0;

            for (size_t s = 0; s < std::size (signals); ++s)
            {
                const auto signal = signals[s];
                SCOPED_TRACE (stress::name (signal));
                const auto preparedSize = preparedSizes[s % std::size (preparedSizes)];
                instance->prepareToPlay (rate, preparedSize);
                ASSERT_EQ (instance->getTotalNumInputChannels(), channels);
                ASSERT_EQ (instance->getTotalNumOutputChannels(), channels);

                // About a fifth of a second of each signal, at least 40 blocks.
                const auto target = std::int64_t (rate * 0.2);
                for (std::int64_t done = 0; done < target || block % 40 != 0; ++block)
                {
                    const auto n = nextBlockSize (random, block, preparedSize);
                    input.setSize (channels, n, false, false, true);
                    output.setSize (channels, n, false, false, true);
                    stress::fill (input, signal, random, position);
                    output.makeCopyOf (input, true);

                    automateEverything (*instance, random, block);
                    instance->processBlock (output, midi);

                    if (stress::isFinite (signal))
                    {
                        totals.largestAdded =
                            std::max (totals.largestAdded, stress::expectFiniteAndBounded (input, output));
                        if (testing::Test::HasFailure())
                            return;
                    }

                    done += n;
                    position += n;
                    totals.samples += n;
                    ++totals.blocks;
                }
                totals.audioSeconds += double (target) / rate;

                if (s % 3 == 2)
                    instance->releaseResources();
            }

            // After all of it the sound stays finite and bounded.
            instance->prepareToPlay (rate, 512);
            input.setSize (channels, 512);
            output.setSize (channels, 512);
            for (int b = 0; b < 20; ++b)
            {
                stress::fill (input, stress::Signal::fullScaleNoise, random, position);
                output.makeCopyOf (input, true);
                instance->processBlock (output, midi);
                stress::expectFiniteAndBounded (input, output);
            }

            // NaN and infinity in the input leave the detector's envelope as it
            // was, so detection goes on after them: freshly activated at the
            // default settings, after a block of each and half a second of
            // silence (by which time the hits they started have died away), a
            // step still starts a hit, and the sound stays finite and bounded.
            // (The host skips a prepare that changes nothing, so the instance
            // is released first.)
            for (auto* p : instance->getParameters())
                p->setValue (p->getDefaultValue());
            instance->releaseResources();
            instance->prepareToPlay (rate, 512);
            const auto playBlock = [&] (const std::function<void()>& fillInput)
            {
                fillInput();
                output.makeCopyOf (input, true);
                instance->processBlock (output, midi);
                position += input.getNumSamples();
            };

            for (const auto hostile : { stress::Signal::nan, stress::Signal::infinity })
                playBlock ([&] { stress::fill (input, hostile, random, position); });

            const auto silentBlocks = int (rate * 0.5) / 512 + 1;
            for (int b = 0; b < silentBlocks; ++b)
                playBlock ([&] { input.clear(); });
            EXPECT_EQ (stress::expectFiniteAndBounded (input, output), 0.0f) << "a hit still sounds after the silence";

            float largestAfterStep = 0.0f;
            for (int b = 0; b < 4; ++b)
            {
                playBlock (
                    [&]
                    {
                        for (int ch = 0; ch < channels; ++ch)
                            juce::FloatVectorOperations::fill (input.getWritePointer (ch), 0.8f, 512);
                    });
                largestAfterStep = std::max (largestAfterStep, stress::expectFiniteAndBounded (input, output));
            }
            EXPECT_GT (largestAfterStep, 0.0f) << "no hit on a step after NaN and infinity";
            instance->releaseResources();
            ++totals.instances;
        }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ stress   ] " << totals.instances << " instances, " << totals.blocks << " blocks, " << totals.samples
              << " samples per channel (" << totals.audioSeconds << " s of audio) in " << seconds
              << " s; largest |out - in| " << totals.largestAdded << " (bound " << stress::maxAddedByHits << ")\n";
}

// NaN sent as a parameter value is outside anything a host may send, but must
// not bring the process down.
TEST (StressAudio, NonFiniteAutomationDoesNotCrash)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 256);

    stress::Random random;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    for (int block = 0; block < 100; ++block)
    {
        for (auto* p : instance->getParameters())
            if (p != instance->getBypassParameter())
                p->setValue (values[(block + p->getParameterIndex()) % int (std::size (values))]);
        stress::fill (buffer, stress::Signal::bursts, random, block * 256);
        instance->processBlock (buffer, midi);
    }

    // Sane values again: the plug-in is back to finite, bounded output.
    for (auto* p : instance->getParameters())
        p->setValue (p->getDefaultValue());
    for (int block = 0; block < 600; ++block)
    {
        stress::fill (buffer, stress::Signal::bursts, random, block * 256);
        juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);
        if (block >= 400) // 2.3 s later: the longest hit (2 s) started meanwhile has died away
            stress::expectFiniteAndBounded (input, buffer);
    }
    instance->releaseResources();
}

#include "BrindlecotAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace
{
using Signal = std::vector<std::vector<float>>; // [channel][sample]

struct Settings
{
    float material = 0.5f;
    float decayMs = 250.0f;
    float sensitivity = 0.5f;
};

void setParameter (BrindlecotAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct Rig
{
    BrindlecotAudioProcessor processor;

    explicit Rig (int numChannels, double rate = 44100.0, Settings s = {})
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        EXPECT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
        setParameter (processor, "MATERIAL", s.material);
        setParameter (processor, "DECAY", s.decayMs);
        setParameter (processor, "SENSITIVITY", s.sensitivity);
        processor.prepareToPlay (rate, 512);
    }

    // The parameter values as the processor holds them (Decay snaps to its 0.1 ms steps).
    Settings settings()
    {
        return { processor.parameters.getRawParameterValue ("MATERIAL")->load(),
                 processor.parameters.getRawParameterValue ("DECAY")->load(),
                 processor.parameters.getRawParameterValue ("SENSITIVITY")->load() };
    }

    // Processes the signal in blocks of blockSize and returns the output.
    Signal run (const Signal& input, int blockSize = 512)
    {
        const auto numChannels = static_cast<int> (input.size());
        const auto length = static_cast<int> (input[0].size());
        Signal output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            juce::AudioBuffer<float> buffer (numChannels, n);
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data() + start, n);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n,
                           output[static_cast<size_t> (ch)].begin() + start);
        }
        return output;
    }
};

std::vector<float> step (int length, int from, float height)
{
    std::vector<float> s (static_cast<size_t> (length), 0.0f);
    for (int i = from; i < length; ++i)
        s[static_cast<size_t> (i)] = height;
    return s;
}

// The hits for a mono detector input, from a detector and a pool of their own.
std::vector<float> referenceHits (const std::vector<float>& detectorInput, double rate, Settings s = {})
{
    const juce::ScopedNoDenormals noDenormals;
    OnsetDetector detector;
    HitVoicePool pool;
    detector.prepare (rate);
    pool.prepare (rate);
    const auto thresholds = OnsetDetector::thresholdsFor (s.sensitivity);

    std::vector<float> hits;
    for (const float x : detectorInput)
    {
        const auto onset = detector.process (std::abs (x), thresholds);
        if (onset.fired)
            pool.startVoice (s.material, s.decayMs, onset.level);
        hits.push_back (pool.renderSample());
    }
    return hits;
}

int firstDifference (const Signal& a, const Signal& b)
{
    for (size_t i = 0; i < a[0].size(); ++i)
        for (size_t ch = 0; ch < a.size(); ++ch)
            if (a[ch][i] != b[ch][i])
                return static_cast<int> (i);
    return -1;
}

// Expects output == input + hits on every channel, to the bit.
void expectDryPlusHits (const Signal& input, const Signal& output, const std::vector<float>& hits)
{
    for (size_t ch = 0; ch < input.size(); ++ch)
        for (size_t i = 0; i < hits.size(); ++i)
            ASSERT_EQ (output[ch][i], input[ch][i] + hits[i]) << "channel " << ch << " sample " << i;
}
} // namespace

TEST (BlockProcessing, StepStartsAHitAtTheOnsetSampleOnEveryChannel)
{
    constexpr int length = 44100;
    const Signal input { step (length, 0, 1.0f), step (length, 0, 1.0f) };

    Rig rig (2);
    const auto modeBefore = _mm_getcsr();
    const auto output = rig.run (input, 441);
    EXPECT_EQ (_mm_getcsr(), modeBefore);

    EXPECT_EQ (firstDifference (input, output), 6);
    expectDryPlusHits (input, output, referenceHits (input[0], 44100.0));
}

TEST (BlockProcessing, ChannelsAreAveragedForDetection)
{
    constexpr int length = 8192;
    const auto s = step (length, 100, 0.4f);
    const auto doubled = step (length, 100, 0.8f);
    const auto inverted = step (length, 100, -0.4f);
    const std::vector<float> silence (length, 0.0f);
    const auto monoHits = referenceHits (s, 44100.0);
    const auto onset = static_cast<int> (
        std::find_if (monoHits.begin(), monoHits.end(), [] (float h) { return h != 0.0f; }) - monoHits.begin());
    ASSERT_LT (onset, length);

    struct Case
    {
        const char* name;
        Signal input;
        bool hits;
    };
    const Case cases[] = {
        { "mono", { s }, true },
        { "stereo, same on both", { s, s }, true },
        { "stereo, twice as loud on one channel", { doubled, silence }, true },
        { "stereo, on one channel only", { s, silence }, false }, // counts at half: 0.2 < 0.26
        { "stereo, opposite phase", { s, inverted }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (static_cast<int> (c.input.size()));
        const auto output = rig.run (c.input);
        if (c.hits)
        {
            EXPECT_EQ (firstDifference (c.input, output), onset);
            expectDryPlusHits (c.input, output, monoHits);
        }
        else
        {
            EXPECT_EQ (firstDifference (c.input, output), -1);
        }
    }
}

TEST (BlockProcessing, EmptyBlocksChangeNothing)
{
    constexpr int length = 4096;
    const Signal input { step (length, 10, 0.9f), step (length, 10, 0.9f) };

    Rig reference (2), rig (2);
    const auto expected = reference.run (input, 256);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    Signal output;
    for (int part = 0; part < 2; ++part)
    {
        rig.processor.processBlock (empty, midi);
        const Signal half { std::vector<float> (input[0].begin() + part * 2048, input[0].begin() + (part + 1) * 2048),
                            std::vector<float> (input[1].begin() + part * 2048, input[1].begin() + (part + 1) * 2048) };
        const auto out = rig.run (half, 256);
        if (part == 0)
            output = out;
        else
            for (size_t ch = 0; ch < 2; ++ch)
                output[ch].insert (output[ch].end(), out[ch].begin(), out[ch].end());
    }

    EXPECT_EQ (firstDifference (expected, output), -1);
}

TEST (BlockProcessing, BufferWithoutChannelsStillAdvancesTime)
{
    const Signal onset { step (1000, 0, 1.0f), step (1000, 0, 1.0f) };
    const Signal quiet { std::vector<float> (3000, 0.0f), std::vector<float> (3000, 0.0f) };

    // The reference hears 1000 silent samples where the other gets a buffer without channels.
    Rig reference (2), rig (2);
    reference.run (onset);
    rig.run (onset);

    reference.run ({ std::vector<float> (1000, 0.0f), std::vector<float> (1000, 0.0f) });
    juce::AudioBuffer<float> noChannels (0, 1000);
    juce::MidiBuffer midi;
    rig.processor.processBlock (noChannels, midi);

    const auto expected = reference.run (quiet);
    const auto output = rig.run (quiet);
    EXPECT_NE (firstDifference (quiet, expected), -1); // the hit is still sounding
    EXPECT_EQ (firstDifference (expected, output), -1);
}

TEST (BlockProcessing, ParameterChangeWithinABlockAppliesFromTheNextBlock)
{
    // A block of 20 s with onsets at 0 and 19 s, then a block with an onset at
    // its start. Another thread moves Material while the long block runs: both
    // of its hits must still use one Material (the one read at its start, or
    // the new one if the move came first), and the next block the new one.
    constexpr double rate = 44100.0;
    constexpr int blockLength = 44100 * 20;
    constexpr int length = blockLength + 44100;
    std::vector<float> mono (length, 0.0f);
    for (const int onset : { 0, blockLength - 44100, blockLength })
        for (int i = 0; i < 441; ++i)
            mono[static_cast<size_t> (onset + i)] = 1.0f;
    const Signal input { mono, mono };

    Rig rig (2, rate, { 0.5f, 250.0f, 0.5f });
    auto oldSettings = rig.settings();
    auto newSettings = oldSettings;
    newSettings.material = 1.0f;

    auto expectedWith = [&] (const Settings& s)
    {
        const auto hits = referenceHits (mono, rate, s);
        Signal expected = input;
        for (auto& channel : expected)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] += hits[i];
        return expected;
    };
    const auto expectOld = expectedWith (oldSettings);
    const auto expectNew = expectedWith (newSettings);

    std::atomic<bool> started { false };
    std::thread mover (
        [&]
        {
            while (!started.load())
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            rig.processor.parameters.getRawParameterValue ("MATERIAL")->store (1.0f);
        });
    started = true;
    const auto output = rig.run (input, blockLength);
    mover.join();

    const auto firstOld = firstDifference (output, expectOld);
    const auto firstNew = firstDifference (output, expectNew);
    EXPECT_TRUE (firstOld == blockLength || firstNew == -1) << firstOld << " " << firstNew;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = blockLength; i < static_cast<size_t> (length); ++i)
            ASSERT_EQ (output[ch][i], expectNew[ch][i]) << i;
}

TEST (BlockProcessing, SettingsReachTheHits)
{
    constexpr int length = 22050;
    const auto mono = step (length, 50, 0.3f);

    const Settings cases[] = {
        { 0.0f, 10.0f, 0.5f },
        { 1.0f, 1500.0f, 0.5f },
        { 0.3f, 100.0f, 1.0f },
        { 0.5f, 250.0f, 0.0f }, // 0.3 stays below the 0.5 threshold: no hit
    };

    for (const auto& s : cases)
    {
        SCOPED_TRACE ("material " + std::to_string (s.material) + " decay " + std::to_string (s.decayMs) +
                      " sensitivity " + std::to_string (s.sensitivity));
        Rig rig (1, 48000.0, s);
        const Signal input { mono };
        const auto output = rig.run (input, 300);
        expectDryPlusHits (input, output, referenceHits (mono, 48000.0, rig.settings()));
    }
}

TEST (BlockProcessing, NonFiniteInputPassesThroughAndDetectionCarriesOn)
{
    constexpr int length = 44100;
    auto left = step (length, 30000, 1.0f);
    auto right = left;
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[200] = std::numeric_limits<float>::infinity();

    Rig rig (2);
    const auto output = rig.run ({ left, right });

    EXPECT_TRUE (std::isnan (output[0][100]));
    EXPECT_TRUE (std::isinf (output[1][200]));
    EXPECT_EQ (output[1][100], 0.0f);

    // No hit before the step, the step's hit where a clean signal has it.
    auto clean = step (length, 30000, 1.0f);
    const auto hits = referenceHits (clean, 44100.0);
    for (size_t i = 0; i < static_cast<size_t> (length); ++i)
    {
        if (i == 100 || i == 200)
            continue;
        ASSERT_EQ (output[0][i], left[i] + hits[i]) << i;
        ASSERT_EQ (output[1][i], right[i] + hits[i]) << i;
    }
    EXPECT_NE (hits[30006], 0.0f);
}

TEST (BlockProcessing, PrepareSilencesTheHitsAndRestartsTheNoise)
{
    const Signal input { step (8000, 0, 1.0f), step (8000, 0, 1.0f) };
    const Signal quiet { std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f) };

    Rig rig (2), fresh (2);
    const auto first = rig.run (input);
    rig.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (firstDifference (quiet, rig.run (quiet)), -1);

    rig.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (firstDifference (first, rig.run (input)), -1);
    EXPECT_EQ (firstDifference (first, fresh.run (input)), -1);
}

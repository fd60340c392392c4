#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>

// What the stress tests share: the plug-in's worst-case contribution to the
// output, the hostile input signals and a small deterministic random source.
namespace stress
{
// Largest amount the plug-in may add to any output sample.
//
// Each sample the plug-in adds the same value to every channel: 0.6 times the
// sum of its 16 voices. A voice mixes white noise (|n| <= 1) through two
// filters, (3.5 bp) * wb + (0.6 hp) * wn + (0.7 sine) * wt, times an envelope
// <= 1 and a gain <= 1, and the weights are a convex mix (they add up to 1).
// The filters start from rest at every hit, so their largest possible output
// for an input bounded by 1 is the l1 norm of their impulse response:
//   - band-pass, Q = 8, tuned 800..1500 Hz: at most 10.36 over 8 to 384 kHz
//     (8 at the centre frequency for a sine; noise with the worst signs goes
//     beyond the resonance gain, which is why 1 is not a bound here);
//   - high-pass at 3 kHz, Q = 0.707: at most 2.37.
// So one voice stays within max (3.5 * 10.36, 0.6 * 2.37, 0.7) = 36.3 and the
// pool within 0.6 * 16 * 36.3 = 348.1. The bound below rounds that up; the
// figures were computed by running the filters' impulse responses to decay.
constexpr float maxAddedByHits = 350.0f;

constexpr int maxVoices = 16;

// xorshift64*, so that every run sees the same "random" host.
struct Random
{
    std::uint64_t state = 0x2545F4914F6CDD1DULL;

    std::uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }

    // Uniform in [lo, hi).
    float uniform (float lo, float hi)
    {
        return lo + (hi - lo) * float (next() >> 40) / float (1 << 24);
    }

    int integer (int lo, int hiInclusive)
    {
        return lo + int (next() % std::uint64_t (hiInclusive - lo + 1));
    }
};

enum class Signal
{
    silence,
    fullScaleNoise,
    dc,
    denormal,
    huge,
    nan,
    infinity,
    bursts
};

inline const char* name (Signal s)
{
    switch (s)
    {
        case Signal::silence:
            return "silence";
        case Signal::fullScaleNoise:
            return "full-scale noise";
        case Signal::dc:
            return "DC";
        case Signal::denormal:
            return "denormal-range";
        case Signal::huge:
            return "+-1e30";
        case Signal::nan:
            return "NaN";
        case Signal::infinity:
            return "infinity";
        case Signal::bursts:
            return "bursts";
    }
    return "?";
}

inline bool isFinite (Signal s)
{
    return s != Signal::nan && s != Signal::infinity;
}

// Fills the whole buffer with the signal; `position` counts samples since the start.
inline void fill (juce::AudioBuffer<float>& buffer, Signal s, Random& random, std::int64_t position)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = position + i;
            switch (s)
            {
                case Signal::silence:
                    data[i] = 0.0f;
                    break;
                case Signal::fullScaleNoise:
                    data[i] = random.uniform (-1.0f, 1.0f);
                    break;
                case Signal::dc:
                    data[i] = ch == 0 ? 1.0f : -0.5f;
                    break;
                case Signal::denormal:
                    data[i] = std::numeric_limits<float>::denorm_min() * float (1 + (t % 1000)) *
                        ((t & 1) != 0 ? -1.0f : 1.0f);
                    break;
                case Signal::huge:
                    data[i] = ((t / 64) & 1) != 0 ? -1.0e30f : 1.0e30f;
                    break;
                case Signal::nan:
                    data[i] = (t % 7) == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
                    break;
                case Signal::infinity:
                    data[i] =
                        (t % 5) == 0 ? ((t & 1) != 0 ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity() : 0.25f;
                    break;
                case Signal::bursts:
                    data[i] = (t % 2000) < 40 ? random.uniform (-1.0f, 1.0f) : 0.0f;
                    break;
            }
        }
    }
}

// Checks a processed block of finite input: every output sample finite and at
// most maxAddedByHits away from its input. Returns the largest distance seen.
inline float expectFiniteAndBounded (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    float largest = 0.0f;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto out = output.getSample (ch, i);
            const auto in = input.getSample (ch, i);
            if (!std::isfinite (out) || std::abs (out - in) > maxAddedByHits)
            {
                ADD_FAILURE() << "channel " << ch << " sample " << i << ": in " << in << ", out " << out;
                return largest;
            }
            largest = std::max (largest, std::abs (out - in));
        }
    }
    return largest;
}

inline void setMonoOrStereo (juce::AudioPluginInstance& instance, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (instance.setBusesLayout (layout)) << channels << " channels";
}
} // namespace stress

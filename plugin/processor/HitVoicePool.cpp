/*
 * Tunes the filters and starts and resets the pool's voices, while the per-sample rendering lives
 * in the header. prepare must be called with the sample rate before startVoice. startVoice turns
 * Decay, level and Material into each voice's decay factor, gain, mix weights, filter tunings and
 * tone step.
 */
#include "HitVoicePool.h"

#include <cmath>

namespace
{
float clamp (float x, float lo, float hi) noexcept
{
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}
} // namespace

void TptSvf::tune (double cutoffHz, double sampleRate, float damping) noexcept
{
    const auto ratio = static_cast<float> (cutoffHz / sampleRate);
    // Prewarped gain: 3000 Hz at 48 kHz gives a ratio of 0.0625 and g = tan(0.196) ≈ 0.199.
    const float g = ::tanf (ratio * pi);
    a1 = 1.0f / ((g + damping) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
    k = damping;
}

void HitVoicePool::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Restarting the seed makes the noise of the hits after each prepare repeat the same sequence.
    seed = seedStep;

    for (auto& voice : voices)
    {
        voice.active = false;
        voice.amplitude = 0.0f;
        voice.highPass.clearState();
        voice.bandPass.clearState();
        voice.phase = 0.0f;
    }
}

HitVoice& HitVoicePool::takeVoice() noexcept
{
    for (auto& voice : voices)
        if (!voice.active)
            return voice;

    // With all sixteen sounding, voices are stolen in index order regardless of age; nextVoice
    // moves only on a steal.
    auto& stolen = voices[static_cast<std::size_t> (nextVoice)];
    nextVoice = (nextVoice + 1) % numVoices;
    return stolen;
}

void HitVoicePool::startVoice (float material, float decayMs, float level) noexcept
{
    constexpr float minDecaySeconds = 0.001f;
    constexpr float lowestToneHz = 3000.0f;
    constexpr float toneSpanHz = 5000.0f;

    auto& voice = takeVoice();

    seed += seedStep;
    // Setting the low bit keeps the xorshift state non-zero, since a zero state would stay zero.
    voice.noiseState = seed | 1u;

    voice.active = true;
    voice.highPass.clearState();
    voice.bandPass.clearState();
    voice.phase = 0.0f;
    voice.amplitude = 1.0f;

    const auto rate = static_cast<float> (sampleRate);
    const float decaySeconds = decayMs * 0.001f;
    // Written so that a decay that is not a number also gives the shortest time.
    const float seconds = decaySeconds > minDecaySeconds ? decaySeconds : minDecaySeconds;
    // Amplitude reaches 0.001 at the decay time: 250 ms at 48 kHz is 12000 samples, giving a
    // factor of exp(-6.9078 / 12000) ≈ 0.999424.
    voice.decayFactor = ::expf (lnSixtyDb / (seconds * rate));

    voice.gain = 0.4f + 0.6f * clamp (level, 0.0f, 1.0f);

    const float mc = clamp (material, 0.0f, 1.0f);
    // Material 0.2 gives noise 0.5, tone 0 and band 0.5; 0.5 gives band 1 alone; 1 gives tone 1
    // alone.
    voice.noiseWeight = clamp ((0.4f - mc) / 0.4f, 0.0f, 1.0f);
    voice.toneWeight = clamp ((mc - 0.6f) / 0.4f, 0.0f, 1.0f);
    const float bandWeight = (1.0f - voice.noiseWeight) - voice.toneWeight;
    voice.bandWeight = bandWeight > 0.0f ? bandWeight : 0.0f;

    voice.highPass.tune (highPassHz, sampleRate, highPassDamping);

    // The band centre moves from 800 Hz at Material 0.3 or below to 1500 Hz at 0.7 or above.
    const float bandHz = clamp ((mc - 0.3f) / 0.4f, 0.0f, 1.0f) * 700.0f + 800.0f;
    voice.bandPass.tune (static_cast<double> (bandHz), sampleRate, bandPassDamping);

    // The tone runs from 3000 Hz at tone weight 0 to 8000 Hz at weight 1, stored as radians per
    // sample.
    voice.phaseIncrement = (voice.toneWeight * toneSpanHz + lowestToneHz) * HitVoice::twoPi / rate;
}

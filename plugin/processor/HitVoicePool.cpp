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
    const float g = ::tanf (ratio * pi);
    a1 = 1.0f / ((g + damping) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
    k = damping;
}

float HitVoice::render (float tone) noexcept
{
    constexpr float bandLevel = 3.5f;
    constexpr float noiseLevel = 0.6f;
    constexpr float toneLevel = 0.7f;

    auto x = noiseState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noiseState = x;
    const float noise = static_cast<float> (x) * noiseScale - 1.0f;

    const float hp = highPass.process (noise).high;
    const float bp = bandPass.process (noise).band;

    phase = phase + phaseIncrement;
    if (phase >= twoPi)
        phase = phase - twoPi;

    const float out =
        (((bp * bandLevel) * bandWeight + (hp * noiseLevel) * noiseWeight) + (tone * toneLevel) * toneWeight) *
        amplitude * gain;

    amplitude = amplitude * decayFactor;
    if (amplitude < silentAmplitude)
        active = false;

    return out;
}

void HitVoicePool::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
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
    voice.decayFactor = ::expf (lnSixtyDb / (seconds * rate));

    voice.gain = 0.4f + 0.6f * clamp (level, 0.0f, 1.0f);

    const float mc = clamp (material, 0.0f, 1.0f);
    voice.noiseWeight = clamp ((0.4f - mc) / 0.4f, 0.0f, 1.0f);
    voice.toneWeight = clamp ((mc - 0.6f) / 0.4f, 0.0f, 1.0f);
    const float bandWeight = (1.0f - voice.noiseWeight) - voice.toneWeight;
    voice.bandWeight = bandWeight > 0.0f ? bandWeight : 0.0f;

    voice.highPass.tune (highPassHz, sampleRate, highPassDamping);

    const float bandHz = clamp ((mc - 0.3f) / 0.4f, 0.0f, 1.0f) * 700.0f + 800.0f;
    voice.bandPass.tune (static_cast<double> (bandHz), sampleRate, bandPassDamping);

    voice.phaseIncrement = (voice.toneWeight * toneSpanHz + lowestToneHz) * HitVoice::twoPi / rate;
}

float HitVoicePool::renderSample() noexcept
{
    constexpr float outputLevel = 0.6f;

    // The library's sines come first, in a pass of their own, so that the
    // calls do not split the voices' arithmetic. Every voice still computes the
    // same values and the sum still runs in voice order.
    std::array<float, numVoices> tones;
    std::array<HitVoice*, numVoices> sounding;
    int numSounding = 0;

    for (auto& voice : voices)
        if (voice.active)
        {
            tones[static_cast<std::size_t> (numSounding)] = ::sinf (voice.phase);
            sounding[static_cast<std::size_t> (numSounding)] = &voice;
            ++numSounding;
        }

    float sum = 0.0f;
    for (int j = 0; j < numSounding; ++j)
        sum = sum + sounding[static_cast<std::size_t> (j)]->render (tones[static_cast<std::size_t> (j)]);

    return sum * outputLevel;
}

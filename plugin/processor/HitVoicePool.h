#pragma once

#include <array>
#include <cmath>
#include <cstdint>

// One linear trapezoidal state-variable filter (Simper's TPT form).
struct TptSvf
{
    static constexpr float pi = 3.1415927f; // 0x40490FDB

    struct Outputs
    {
        float band;
        float low;
        float high;
    };

    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 0.0f;

    // The ratio cut-off / rate is divided in double precision and only then
    // narrowed to float.
    void tune (double cutoffHz, double sampleRate, float damping) noexcept;

    Outputs process (float x) noexcept
    {
        const float diff = x - ic2eq;
        const float band = a1 * ic1eq + a2 * diff;
        const float low = (a2 * ic1eq + ic2eq) + a3 * diff;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        const float high = (x - k * band) - low;
        return { band, low, high };
    }

    void clearState() noexcept
    {
        ic1eq = 0.0f;
        ic2eq = 0.0f;
    }
};

// One hit: xorshift noise through a high-pass and a band-pass in parallel, plus
// a sine, weighted by Material and dying away exponentially.
struct HitVoice
{
    static constexpr float twoPi = 6.2831855f;        // 0x40C90FDB
    static constexpr float noiseScale = 0x1p-31f;     // 4.656613e-10
    static constexpr float silentAmplitude = 0.0001f; // a voice below this falls silent

    bool active = false;
    float amplitude = 0.0f;
    float decayFactor = 0.0f;
    float gain = 1.0f;
    float noiseWeight = 0.0f;
    float bandWeight = 0.0f;
    float toneWeight = 0.0f;
    TptSvf highPass;
    TptSvf bandPass;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    std::uint32_t noiseState = 1;

    // Advances the voice by one sample and returns its output for that sample.
    // tone is sinf (phase), the sine at the phase before this sample's advance
    // (the pool passes 0 instead where the tone weight is 0, which gives the
    // same result); the pool takes the sines of all sounding voices first.
    float render (float tone) noexcept;
};

// Sixteen voices; a start takes the first free one or, when all sound, steals
// them one after the other.
struct HitVoicePool
{
    static constexpr int numVoices = 16;
    static constexpr std::uint32_t seedStep = 0x9E3779B9u;
    static constexpr float lnSixtyDb = -6.9077554f; // ln 0.001, 0xC0DD0C55
    static constexpr double highPassHz = 3000.0;
    static constexpr float highPassDamping = 1.4144272f; // 1 / 0.707, 0x3FB50BF3
    static constexpr float bandPassDamping = 0.125f;

    double sampleRate = 44100.0;
    std::array<HitVoice, numVoices> voices {};
    std::int32_t nextVoice = 0;
    std::uint32_t seed = seedStep;

    void prepare (double newSampleRate) noexcept;
    void startVoice (float material, float decayMs, float level) noexcept;
    float renderSample() noexcept;

private:
    HitVoice& takeVoice() noexcept;
};

// Rendering runs once per sample and voice; it is defined here so that block
// processing can inline it.

inline float HitVoice::render (float tone) noexcept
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

inline float HitVoicePool::renderSample() noexcept
{
    constexpr float outputLevel = 0.6f;

    // The library's sines come first, in a pass of their own, so that the
    // calls do not split the voices' arithmetic. Every voice still computes the
    // same values and the sum still runs in voice order.
    //
    // A voice whose tone weight is 0 (Material up to 0.6) skips its sine: the
    // finite sine times 0 is a zero, and a zero of either sign added to the
    // mix changes no sum (the pool's sum starts at +0 and so never becomes -0),
    // so the result is the same to the bit. A phase that is not finite still
    // takes its sine, whose NaN must reach the output.
    std::array<float, numVoices> tones;
    std::array<HitVoice*, numVoices> sounding;
    int numSounding = 0;

    for (auto& voice : voices)
        if (voice.active)
        {
            const bool toneSounds = voice.toneWeight != 0.0f || !std::isfinite (voice.phase);
            tones[static_cast<std::size_t> (numSounding)] = toneSounds ? ::sinf (voice.phase) : 0.0f;
            sounding[static_cast<std::size_t> (numSounding)] = &voice;
            ++numSounding;
        }

    float sum = 0.0f;
    for (int j = 0; j < numSounding; ++j)
        sum = sum + sounding[static_cast<std::size_t> (j)]->render (tones[static_cast<std::size_t> (j)]);

    return sum * outputLevel;
}

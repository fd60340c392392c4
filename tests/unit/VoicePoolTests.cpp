/*
 * Unit tests for HitVoicePool that check its constants, its starting state, how startVoice picks a
 * voice and the seed it uses, and how material, level and decay time set each voice's parameters.
 * Voices are picked as the first free one, or else stolen in turn through nextVoice. The render
 * tests trace single samples by hand. They also compare whole runs bit for bit against
 * renderPlainly, a step-by-step rewrite of one pool sample. The helpers give exact float bits
 * (bitsOf), a pool with every voice sounding (fullPool) and a filter's cut-off read back from its
 * coefficients (cutoffOf).
 */
#include "HitVoicePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Copies the float's bytes into an integer, so comparisons are exact bit for bit and never pass
// through float equality.
std::uint32_t bitsOf (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}

// All sixteen voices sounding, started with long hits.
HitVoicePool fullPool()
{
    HitVoicePool pool;
    // Each start on this fresh pool finds a free voice, so all sixteen become active and nextVoice
    // stays 0. The 1500 ms decay keeps them sounding through the short renders the tests run.
    for (int v = 0; v < HitVoicePool::numVoices; ++v)
        pool.startVoice (0.5f, 1500.0f, 1.0f);
    return pool;
}

// The cut-off a tuned filter stands at, recovered from its coefficients.
double cutoffOf (const TptSvf& f, double sampleRate)
{
    // The SVF has a1 = 1/(1+g(g+k)) and a2 = g·a1, so a2/a1 gives back g. Since g = tan(π·fc/fs),
    // fc = fs·atan(g)/π.
    const double g = static_cast<double> (f.a2) / static_cast<double> (f.a1);
    return std::atan (g) / 3.141592653589793 * sampleRate;
}
} // namespace

// The constants are pinned to exact bits because renderPlainly hard-codes 6.2831855f and
// 4.656613e-10f, and the bit-exact render test relies on these matching.
TEST (VoicePool, ConstantsHaveTheirExactBitPatterns)
{
    EXPECT_EQ (bitsOf (TptSvf::pi), 0x40490FDBu);
    EXPECT_EQ (bitsOf (HitVoice::twoPi), 0x40C90FDBu);
    EXPECT_EQ (bitsOf (HitVoicePool::lnSixtyDb), 0xC0DD0C55u);
    EXPECT_EQ (bitsOf (HitVoicePool::highPassDamping), 0x3FB50BF3u);
    EXPECT_EQ (HitVoice::noiseScale, 4.656613e-10f);
    EXPECT_EQ (bitsOf (HitVoice::noiseScale), 0x30000000u); // exactly 2^-31
}

TEST (VoicePool, StartsSilentAt44100)
{
    HitVoicePool pool;
    EXPECT_EQ (pool.sampleRate, 44100.0);
    EXPECT_EQ (pool.nextVoice, 0);
    EXPECT_EQ (pool.seed, 0x9E3779B9u);

    for (const auto& v : pool.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (v.amplitude, 0.0f);
        EXPECT_EQ (v.gain, 1.0f);
        EXPECT_EQ (v.noiseState, 1u);
        EXPECT_EQ (v.highPass.k, 0.0f);
    }

    // With no voice active the pool outputs exactly 0 and skips each voice entirely, so the noise
    // generator does not advance.
    const auto before = pool.voices[0].noiseState;
    EXPECT_EQ (pool.renderSample(), 0.0f);
    EXPECT_EQ (pool.voices[0].noiseState, before);
}

TEST (VoicePool, TakesTheFirstFreeVoiceWithoutMovingTheStealIndex)
{
    auto pool = fullPool();
    // The steal index is set to 5 on purpose, to show that the search for a free voice ignores it
    // and takes the lowest free index, 3 rather than 7.
    pool.nextVoice = 5;
    pool.voices[3].active = false;
    pool.voices[7].active = false;

    pool.startVoice (0.5f, 250.0f, 0.5f);
    EXPECT_TRUE (pool.voices[3].active);
    EXPECT_EQ (pool.voices[3].amplitude, 1.0f);
    EXPECT_FALSE (pool.voices[7].active);
    EXPECT_EQ (pool.nextVoice, 5);
}

TEST (VoicePool, StealsVoicesInTurnAndOnlyStealsMoveTheIndex)
{
    auto pool = fullPool();
    ASSERT_EQ (pool.nextVoice, 0);

    // Because every voice stays busy, each start steals voices[nextVoice], which walks from 0 to
    // 15 and wraps back. The ten renders first pull the victim's amplitude below 1, so the restart
    // to exactly 1.0 shows.
    for (int steal = 0; steal < 16; ++steal)
    {
        SCOPED_TRACE (steal);
        auto& victim = pool.voices[static_cast<size_t> (steal)];
        for (int i = 0; i < 10; ++i)
            pool.renderSample();
        ASSERT_LT (victim.amplitude, 1.0f);

        pool.startVoice (0.5f, 1500.0f, 1.0f);
        EXPECT_EQ (victim.amplitude, 1.0f); // restarted at once, no fade
        EXPECT_EQ (victim.phase, 0.0f);
        EXPECT_EQ (victim.highPass.ic1eq, 0.0f);
        EXPECT_EQ (victim.bandPass.ic2eq, 0.0f);
        // After steal 15 the index wraps: (15 + 1) % 16 = 0.
        EXPECT_EQ (pool.nextVoice, (steal + 1) % 16);

        // A start on a free voice between steals leaves the index alone.
        if (steal == 4)
        {
            // Steal 4 has just left the index at 5. Freeing voice 9 makes the next start a
            // free-voice start, which must leave 5 unchanged.
            pool.voices[9].active = false;
            pool.startVoice (0.5f, 1500.0f, 1.0f);
            EXPECT_TRUE (pool.voices[9].active);
            EXPECT_EQ (pool.nextVoice, 5);
        }
    }

    EXPECT_EQ (pool.nextVoice, 0);
}

TEST (VoicePool, NthStartDrawsItsNoiseStateFromTheSeedSequence)
{
    HitVoicePool pool;
    pool.voices[2].active = true; // the starts go to different voices; the sequence does not care

    auto check = [&pool] (const char* when)
    {
        for (std::uint32_t n = 1; n <= 20; ++n)
        {
            SCOPED_TRACE (std::string (when) + " start " + std::to_string (n));
            pool.startVoice (0.5f, 10.0f, 1.0f);
            // Each start adds the initial seed to seed, so the nth start sees (n + 1) times it,
            // modulo 2^32. The voice state is that value ORed with 1, which keeps it odd and so
            // never zero.
            const auto expected = ((n + 1u) * 0x9E3779B9u) | 1u;
            bool found = false;
            for (const auto& v : pool.voices)
                found = found || (v.active && v.noiseState == expected);
            EXPECT_TRUE (found);
            EXPECT_EQ (pool.seed | 1u, expected);
        }
    };

    check ("after construction");
    pool.nextVoice = 11;
    // The second check expects the sequence from the beginning again, so prepare must put seed
    // back to its starting value while keeping nextVoice and silencing every voice.
    pool.prepare (48000.0);
    EXPECT_EQ (pool.nextVoice, 11); // prepare keeps the steal index
    for (const auto& v : pool.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (v.amplitude, 0.0f);
    }
    check ("after prepare");
}

TEST (VoicePool, MaterialSetsWeightsAndTunings)
{
    struct Case
    {
        float material;
        float noise, band, tone;
        double bandHz, toneHz;
    };
    // Rows are material, noise/band/tone weights, band-pass Hz and tone Hz. Noise crossfades into
    // band up to 0.5 and band into tone above it. Out-of-range material (-3, 7) behaves like 0 and
    // 1, and the high-pass stays at 3000 Hz at both rates.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, 0.0f, 800.0, 3000.0 },
        { 0.2f, 0.5f, 0.5f, 0.0f, 800.0, 3000.0 },
        { 0.5f, 0.0f, 1.0f, 0.0f, 1150.0, 3000.0 },
        { 0.8f, 0.0f, 0.5f, 0.5f, 1500.0, 5500.0 },
        { 1.0f, 0.0f, 5.9604645e-8f, 0.99999994f, 1500.0, 8000.0 },
        { -3.0f, 1.0f, 0.0f, 0.0f, 800.0, 3000.0 },
        { 7.0f, 0.0f, 5.9604645e-8f, 0.99999994f, 1500.0, 8000.0 },
    };

    for (const double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + " material " + std::to_string (c.material));
            HitVoicePool pool;
            pool.prepare (rate);
            pool.startVoice (c.material, 250.0f, 1.0f);
            const auto& v = pool.voices[0];

            EXPECT_FLOAT_EQ (v.noiseWeight, c.noise);
            EXPECT_FLOAT_EQ (v.bandWeight, c.band);
            EXPECT_FLOAT_EQ (v.toneWeight, c.tone);
            EXPECT_EQ (v.highPass.k, HitVoicePool::highPassDamping);
            EXPECT_EQ (v.bandPass.k, 0.125f);
            EXPECT_NEAR (cutoffOf (v.highPass, rate), 3000.0, 0.01);
            EXPECT_NEAR (cutoffOf (v.bandPass, rate), c.bandHz, 0.01);
            EXPECT_NEAR (v.phaseIncrement / HitVoice::twoPi * rate, c.toneHz, 0.01);
        }

    // At Material 1 the weights are the single-precision values exactly.
    HitVoicePool pool;
    pool.startVoice (1.0f, 250.0f, 1.0f);
    // At material 1 the weights are not exactly 0 and 1: tone is 0.99999994f and band keeps a
    // share of about 6e-8.
    EXPECT_EQ (pool.voices[0].toneWeight, 0.99999994f);
    EXPECT_GT (pool.voices[0].bandWeight, 0.0f);
    EXPECT_LT (pool.voices[0].bandWeight, 1.0e-7f);
}

TEST (VoicePool, LevelSetsGainAndDecayTimeIsAtLeastOneMillisecond)
{
    const struct
    {
        float level, gain;
    } gains[] = { { 0.0f, 0.4f }, { 0.5f, 0.7f }, { 1.0f, 1.0f }, { 2.0f, 1.0f }, { -1.0f, 0.4f } };

    for (const auto& g : gains)
    {
        SCOPED_TRACE (g.level);
        HitVoicePool pool;
        pool.startVoice (0.5f, 250.0f, g.level);
        EXPECT_FLOAT_EQ (pool.voices[0].gain, g.gain);
    }

    HitVoicePool reference;
    reference.startVoice (0.5f, 1.0f, 1.0f);
    const float oneMs = reference.voices[0].decayFactor;
    // A 1 ms decay at 44100 Hz spans 44.1 samples, over which amplitude should fall by 60 dB to
    // 0.001.
    EXPECT_NEAR (std::pow (oneMs, 44.1f), 0.001f, 0.00002f);

    // Zero, negative, sub-millisecond, negative-infinite and NaN decay times all give the 1 ms
    // factor.
    for (const float decayMs :
         { 0.0f, -5.0f, 0.5f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (decayMs);
        HitVoicePool pool;
        pool.startVoice (0.5f, decayMs, 1.0f);
        EXPECT_EQ (pool.voices[0].decayFactor, oneMs);
    }
}

TEST (VoicePool, HitFallsSixtyDecibelsInItsDecayTimeAndThenFallsSilent)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        HitVoicePool pool;
        pool.prepare (rate);
        pool.startVoice (0.5f, 250.0f, 1.0f);
        const auto& v = pool.voices[0];

        // At 250 ms this is 11025 samples at 44100 Hz and 12000 at 48000 Hz, after which amplitude
        // should be 0.001.
        const int decaySamples = static_cast<int> (rate * 0.25);
        for (int i = 0; i < decaySamples; ++i)
            pool.renderSample();
        EXPECT_NEAR (v.amplitude, 0.001f, 0.00001f);

        int silentAfter = decaySamples;
        while (v.active && silentAfter < 10 * decaySamples)
        {
            pool.renderSample();
            ++silentAfter;
        }
        // A voice switches off once amplitude drops below 0.0001, which is 80 dB down, or 4/3 of
        // the 60 dB decay time: about 333 ms for a 250 ms hit.
        EXPECT_NEAR (silentAfter / rate, 0.25 * 4.0 / 3.0, 0.0005);
        EXPECT_EQ (pool.renderSample(), 0.0f);
    }
}

TEST (VoicePool, FirstSampleOfAHitHasFullAmplitudeAndSilentTone)
{
    HitVoicePool pool;
    pool.startVoice (1.0f, 250.0f, 1.0f); // nearly all tone
    const auto& v = pool.voices[0];
    const float increment = v.phaseIncrement;

    const float first = pool.renderSample();
    EXPECT_LT (std::abs (first), 1.0e-6f); // sin 0, plus the 6e-8 band-passed share
    EXPECT_EQ (v.phase, increment);

    const float second = pool.renderSample();
    // The second sample is sin(increment) · tone scale 0.7 · tone weight · amplitude after one
    // decay step · output scale 0.6, with gain 1 at level 1.
    EXPECT_NEAR (second, std::sin (increment) * 0.7f * 0.99999994f * v.decayFactor * 0.6f, 1.0e-5f);
}

TEST (VoicePool, PhaseWrapsOnceAtTwoPi)
{
    HitVoicePool pool;
    pool.startVoice (1.0f, 1500.0f, 1.0f);
    auto& v = pool.voices[0];
    // The 8000 Hz tone advances well under 2π per sample, so one subtraction keeps the phase in
    // [0, 2π).
    for (int i = 0; i < 1000; ++i)
    {
        pool.renderSample();
        ASSERT_GE (v.phase, 0.0f);
        ASSERT_LT (v.phase, HitVoice::twoPi);
    }
}

TEST (VoicePool, LoudSumsAreNotLimited)
{
    HitVoicePool pool;
    // Sixteen identical hits start together and sum with no clipping, so the peak goes above 1.
    for (int v = 0; v < 16; ++v)
        pool.startVoice (0.5f, 1500.0f, 1.0f);

    float peak = 0.0f;
    for (int i = 0; i < 4410; ++i)
        peak = std::max (peak, std::abs (pool.renderSample()));
    EXPECT_GT (peak, 1.0f);
}

TEST (VoicePool, FirstSampleMixesTheFilteredNoiseAtItsLevels)
{
    for (const float material : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (material);
        HitVoicePool pool;
        pool.startVoice (material, 250.0f, 0.5f);
        const auto v = pool.voices[0];

        // Repeats the voice's xorshift step (13, 17, 5) on a copy of its state and maps the result
        // to roughly [-1, 1) by dividing by 2^31.
        auto x = v.noiseState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const double noise = static_cast<double> (x) / 2147483648.0 - 1.0;

        // From cleared filter states the first band output is a2 n and the
        // first high output (n - k a2 n) - a3 n.
        const double band = v.bandPass.a2 * noise;
        const double high = (noise - v.highPass.k * v.highPass.a2 * noise) - v.highPass.a3 * noise;
        // The scales are 3.5 for the band, 0.6 for high-passed noise, 0.7 for the gain at level
        // 0.5 and 0.6 at the output, all at amplitude 1.
        const double expected = (band * 3.5 * v.bandWeight + high * 0.6 * v.noiseWeight) * 0.7 * 0.6;

        EXPECT_NEAR (pool.renderSample(), expected, 1.0e-6);
    }
}

namespace
{
// One sample of the pool written out step by step in the plainest order: each
// sounding voice takes its sine in turn, whatever its tone weight.
float renderPlainly (HitVoicePool& pool)
{
    // Runs one step of the state-variable filter in a fixed order of float operations, since any
    // reordering could change the last bit.
    auto runFilter = [] (TptSvf& f, float x, float& band, float& high)
    {
        const float diff = x - f.ic2eq;
        band = f.a1 * f.ic1eq + f.a2 * diff;
        const float low = (f.a2 * f.ic1eq + f.ic2eq) + f.a3 * diff;
        f.ic1eq = 2.0f * band - f.ic1eq;
        f.ic2eq = 2.0f * low - f.ic2eq;
        high = (x - f.k * band) - low;
    };

    float sum = 0.0f;
    for (auto& v : pool.voices)
    {
        if (!v.active)
            continue;
        auto x = v.noiseState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v.noiseState = x;
        const float n = static_cast<float> (x) * 4.656613e-10f - 1.0f;
        float hpBand, hp, bp, bpHigh;
        runFilter (v.highPass, n, hpBand, hp);
        runFilter (v.bandPass, n, bp, bpHigh);
        // The sine is computed for every sounding voice, even at tone weight 0, with phase wrapped
        // by a single subtraction.
        const float t = ::sinf (v.phase);
        v.phase = v.phase + v.phaseIncrement;
        if (v.phase >= 6.2831855f)
            v.phase = v.phase - 6.2831855f;
        const float out = (((bp * 3.5f) * v.bandWeight + (hp * 0.6f) * v.noiseWeight) + (t * 0.7f) * v.toneWeight) *
            v.amplitude * v.gain;
        v.amplitude = v.amplitude * v.decayFactor;
        // Deactivation is tested after the decay multiply, so the sample that crosses the
        // threshold is still output.
        if (v.amplitude < 0.0001f)
            v.active = false;
        sum = sum + out;
    }
    return sum * 0.6f;
}
} // namespace

TEST (VoicePool, RenderingMatchesThePlainStepsToTheBit)
{
    // 0.6 and 0.60001 bracket the point where the tone weight starts to grow, catching any
    // difference right at that edge.
    for (const float material : { 0.0f, 0.3f, 0.6f, 0.60001f, 0.8f, 1.0f })
    {
        SCOPED_TRACE (material);
        HitVoicePool pool, plain;
        pool.prepare (48000.0);
        plain.prepare (48000.0);

        // Starts every 300 samples, on short and long hits: free voices, steals
        // and voices falling silent.
        for (int i = 0; i < 48000; ++i)
        {
            if (i % 300 == 0)
            {
                // Every third hit is short (20 ms, silent after about 1280 samples) so voices free
                // up. Levels step through sixths from 0 to 1, and 160 starts against sixteen
                // voices force steals.
                const float decayMs = (i / 300) % 3 == 0 ? 20.0f : 800.0f;
                const float level = static_cast<float> ((i / 300) % 7) / 6.0f;
                pool.startVoice (material, decayMs, level);
                plain.startVoice (material, decayMs, level);
            }
            const float a = pool.renderSample();
            const float b = renderPlainly (plain);
            // Bit-level equality catches rounding differences that a float tolerance would hide.
            ASSERT_EQ (bitsOf (a), bitsOf (b)) << "sample " << i << ": " << a << " vs " << b;
        }
    }
}

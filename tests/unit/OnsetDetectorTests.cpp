#include "OnsetDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// A detector whose envelope simply equals its input (both coefficients 0),
// with the hold-off already run out: it fires as soon as the input does.
OnsetDetector transparentDetector (int holdSamples)
{
    OnsetDetector d;
    d.holdSamples = holdSamples;
    d.samplesSinceTrigger = holdSamples;
    return d;
}
} // namespace

TEST (OnsetDetector, ConstructionAssumes44100WithoutSmoothing)
{
    const OnsetDetector d;
    EXPECT_EQ (d.envelope, 0.0f);
    EXPECT_EQ (d.attackCoeff, 0.0f);
    EXPECT_EQ (d.releaseCoeff, 0.0f);
    EXPECT_TRUE (d.armed);
    EXPECT_EQ (d.holdSamples, 882);
    EXPECT_EQ (d.samplesSinceTrigger, 0);
}

TEST (OnsetDetector, PrepareDerivesConstantsFromTheSampleRate)
{
    struct Case
    {
        double rate;
        double attack, release; // as printed to seven decimals
        int hold;
    };
    const Case cases[] = {
        { 44100.0, 0.9556615, 0.9996222, 882 },
        { 48000.0, 0.9591895, 0.9996529, 960 },
        { 96000.0, 0.9793822, 0.9998264, 1920 },
        { 22050.0, 0.9132890, 0.9992445, 441 },
        { 10.0, 0.0, 0.1888756, 1 }, // hold-off raised to one sample
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        OnsetDetector d;
        d.envelope = 0.7f;
        d.armed = false;
        d.prepare (c.rate);
        EXPECT_NEAR (d.attackCoeff, c.attack, 0.5e-7);
        EXPECT_NEAR (d.releaseCoeff, c.release, 0.5e-7);
        EXPECT_EQ (d.holdSamples, c.hold);
        EXPECT_EQ (d.samplesSinceTrigger, c.hold);
        EXPECT_EQ (d.envelope, 0.0f);
        EXPECT_TRUE (d.armed);
    }
}

TEST (OnsetDetector, PrepareKeepsTheHoldOffCountableForAnyRate)
{
    // Rates no host should send: the hold-off is still at least one sample
    // and saturates at the counter's largest value instead of overflowing it.
    constexpr auto most = std::numeric_limits<std::int32_t>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double rate;
        std::int32_t hold;
    };
    const Case cases[] = {
        { 0.0, 1 },
        { -44100.0, 1 },
        { std::numeric_limits<double>::quiet_NaN(), 1 },
        { -inf, 1 },
        { std::numeric_limits<double>::lowest(), 1 },
        { 107374182300.0, most - 1 }, // the last count below the limit
        { 107374182350.0, most },
        { 1.0e12, most },
        { std::numeric_limits<double>::max(), most },
        { inf, most },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        OnsetDetector d;
        d.prepare (c.rate);
        EXPECT_EQ (d.holdSamples, c.hold);
        EXPECT_EQ (d.samplesSinceTrigger, c.hold);
    }
}

TEST (OnsetDetector, SensitivitySetsThresholds)
{
    struct Case
    {
        float sensitivity, on, off;
    };
    const Case cases[] = {
        { 0.0f, 0.5f, 0.25f },  { 0.5f, 0.26f, 0.13f }, { 1.0f, 0.02f, 0.01f },
        { -0.5f, 0.5f, 0.25f }, { 3.0f, 0.02f, 0.01f }, { 0.25f, 0.38f, 0.19f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sensitivity);
        const auto t = OnsetDetector::thresholdsFor (c.sensitivity);
        EXPECT_NEAR (t.on, c.on, 1.0e-7f);
        EXPECT_NEAR (t.off, c.off, 1.0e-7f);
        EXPECT_EQ (t.off, t.on * 0.5f);
    }
}

TEST (OnsetDetector, FullScaleStepFiresOnceAtSampleSix)
{
    OnsetDetector d;
    d.prepare (44100.0);
    const auto thresholds = OnsetDetector::thresholdsFor (0.5f);

    int onsets = 0;
    for (int i = 0; i < 44100 * 5; ++i)
    {
        const auto onset = d.process (1.0f, thresholds);
        if (onset.fired)
        {
            ++onsets;
            EXPECT_EQ (i, 6);
            EXPECT_NEAR (onset.level, 0.2720f, 0.00005f);
        }
    }
    EXPECT_EQ (onsets, 1);
    EXPECT_FALSE (d.armed);

    // Right after prepare the very first sample may fire (0.044 >= 0.02).
    d.prepare (44100.0);
    const auto first = d.process (1.0f, OnsetDetector::thresholdsFor (1.0f));
    EXPECT_TRUE (first.fired);
    EXPECT_NEAR (first.level, 1.0f - 0.9556615f, 1.0e-6f);
}

TEST (OnsetDetector, ThresholdEdges)
{
    const auto t = OnsetDetector::thresholdsFor (0.5f);
    const float below = [] (float v) { return std::nextafter (v, 0.0f); }(t.on);

    auto d = transparentDetector (1);
    EXPECT_FALSE (d.process (below, t).fired);
    const auto equal = d.process (t.on, t);
    EXPECT_TRUE (equal.fired); // an envelope equal to the on threshold fires
    EXPECT_EQ (equal.level, t.on);

    EXPECT_FALSE (d.process (t.off, t).fired);
    EXPECT_FALSE (d.armed); // equal to the off threshold does not re-arm
    d.process (std::nextafter (t.off, 0.0f), t);
    EXPECT_TRUE (d.armed);
}

TEST (OnsetDetector, FiringSampleIsNotTestedForRearming)
{
    // Thresholds with the off level above the on level (which Sensitivity never
    // gives) show it: were the firing sample tested, it would re-arm at once.
    auto d = transparentDetector (1);
    const OnsetDetector::Thresholds t { 0.1f, 0.2f };
    EXPECT_TRUE (d.process (0.15f, t).fired);
    EXPECT_FALSE (d.armed);
    d.process (0.15f, t);
    EXPECT_TRUE (d.armed);
}

TEST (OnsetDetector, HoldOffSpacesOnsetsAndNeverWraps)
{
    const auto t = OnsetDetector::thresholdsFor (1.0f);

    // Before the first prepare the hold-off is 882 samples and counts from 0.
    OnsetDetector fresh;
    int firstOnset = -1;
    for (int i = 0; i < 2000 && firstOnset < 0; ++i)
        if (fresh.process (1.0f, t).fired)
            firstOnset = i;
    EXPECT_EQ (firstOnset, 881);

    // Re-armed at once, the next onset still waits out the hold-off.
    auto d = transparentDetector (10);
    EXPECT_TRUE (d.process (1.0f, t).fired);
    EXPECT_FALSE (d.process (0.0f, t).fired);
    EXPECT_TRUE (d.armed);
    for (int i = 2; i < 10; ++i)
        EXPECT_FALSE (d.process (1.0f, t).fired) << i;
    EXPECT_TRUE (d.process (1.0f, t).fired);

    // A long quiet after an onset: the count climbs to the hold-off and stays
    // there, so no length of time makes it wrap, and the first crossing fires.
    OnsetDetector quiet;
    quiet.prepare (96000.0);
    ASSERT_TRUE (quiet.process (1.0f, t).fired);
    for (int i = 0; i < 96000 * 60; ++i)
        ASSERT_FALSE (quiet.process (0.0f, t).fired);
    EXPECT_TRUE (quiet.armed);
    EXPECT_EQ (quiet.samplesSinceTrigger, quiet.holdSamples);
    EXPECT_TRUE (quiet.process (1.0f, t).fired);
}

TEST (OnsetDetector, EnvelopeAboveFullScaleGivesLevelOne)
{
    auto d = transparentDetector (1);
    const auto onset = d.process (3.0f, OnsetDetector::thresholdsFor (0.5f));
    ASSERT_TRUE (onset.fired);
    EXPECT_EQ (onset.level, 1.0f);
}

TEST (OnsetDetector, NonFiniteInputIsPassedOverAndDetectionCarriesOn)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto t = OnsetDetector::thresholdsFor (0.5f);

    for (const float bad : { nan, inf, -inf })
    {
        SCOPED_TRACE (bad);
        OnsetDetector d;
        d.prepare (44100.0);

        // A first hit, then the bad sample while the envelope is high and disarmed.
        for (int i = 0; i < 100; ++i)
            d.process (1.0f, t);
        ASSERT_FALSE (d.armed);
        const float before = d.envelope;
        EXPECT_FALSE (d.process (bad, t).fired);
        EXPECT_EQ (d.envelope, before);

        // The envelope releases, re-arms and the next step fires as usual.
        for (int i = 0; i < 44100; ++i)
            d.process (0.0f, t);
        EXPECT_TRUE (d.armed);

        OnsetDetector reference = d;
        int fired = -1, referenceFired = -1;
        for (int i = 0; i < 100; ++i)
        {
            if (d.process (1.0f, t).fired && fired < 0)
                fired = i;
            if (reference.process (1.0f, t).fired && referenceFired < 0)
                referenceFired = i;
        }
        EXPECT_GE (fired, 0);
        EXPECT_EQ (fired, referenceFired);
    }
}

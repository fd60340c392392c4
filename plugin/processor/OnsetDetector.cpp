#include "OnsetDetector.h"

#include <cmath>
#include <limits>

namespace
{
// The hold-off in whole samples: the time truncated toward zero and raised to
// one sample. A rate that is not a number or not positive gives that one
// sample, and a rate so high that the count would not fit in the counter
// saturates it; converting such a value to an integer would be undefined.
std::int32_t holdSamplesFor (double sampleRate, double holdSeconds) noexcept
{
    constexpr auto mostSamples = std::numeric_limits<std::int32_t>::max();
    const double samples = sampleRate * holdSeconds;

    if (!(samples >= 1.0))
        return 1;
    if (samples >= static_cast<double> (mostSamples))
        return mostSamples;
    return static_cast<std::int32_t> (samples);
}
} // namespace

OnsetDetector::Thresholds OnsetDetector::thresholdsFor (float sensitivity) noexcept
{
    float sc = sensitivity;
    if (sc < 0.0f)
        sc = 0.0f;
    else if (sc > 1.0f)
        sc = 1.0f;

    const float on = 0.5f - sc * 0.48f;
    return { on, on * 0.5f };
}

void OnsetDetector::prepare (double sampleRate) noexcept
{
    constexpr double attackSeconds = 0.0005;
    constexpr double releaseSeconds = 0.06;
    constexpr double holdSeconds = 0.02;

    attackCoeff = static_cast<float> (std::exp (-1.0 / (sampleRate * attackSeconds)));
    releaseCoeff = static_cast<float> (std::exp (-1.0 / (sampleRate * releaseSeconds)));
    armed = true;
    envelope = 0.0f;
    holdSamples = holdSamplesFor (sampleRate, holdSeconds);
    samplesSinceTrigger = holdSamples;
}

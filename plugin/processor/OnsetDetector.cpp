#include "OnsetDetector.h"

#include <algorithm>
#include <cmath>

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
    holdSamples = std::max (1, static_cast<std::int32_t> (sampleRate * holdSeconds));
    samplesSinceTrigger = holdSamples;
}

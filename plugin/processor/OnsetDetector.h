#pragma once

#include <cmath>
#include <cstdint>

// Envelope follower with hysteresis and hold-off that decides where onsets fall.
struct OnsetDetector
{
    // The on threshold fires, the off threshold (half of it) re-arms.
    struct Thresholds
    {
        float on;
        float off;
    };

    struct Onset
    {
        bool fired;
        float level;
    };

    float envelope = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    bool armed = true;
    std::int32_t holdSamples = 882;
    std::int32_t samplesSinceTrigger = 0;

    static Thresholds thresholdsFor (float sensitivity) noexcept;

    void prepare (double sampleRate) noexcept;

    // Follows one detector input (the absolute mono level) and says whether an
    // onset fires on it, and how strongly.
    Onset process (float x, Thresholds thresholds) noexcept
    {
        // A sample that is not finite (NaN or infinite input) would leave the
        // envelope NaN, and the detector could then neither fire nor re-arm
        // until the next activation; it is passed over instead.
        if (std::isfinite (x))
        {
            const float coeff = x > envelope ? attackCoeff : releaseCoeff;
            envelope = (envelope - x) * coeff + x;
        }

        if (samplesSinceTrigger < holdSamples)
            ++samplesSinceTrigger;

        if (armed && envelope >= thresholds.on && samplesSinceTrigger >= holdSamples)
        {
            armed = false;
            samplesSinceTrigger = 0;
            return { true, envelope > 1.0f ? 1.0f : envelope };
        }

        if (!armed && envelope < thresholds.off)
            armed = true;

        return { false, 0.0f };
    }
};

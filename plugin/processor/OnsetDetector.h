#pragma once

// Envelope follower with hysteresis and hold-off that decides where onsets fall.
struct OnsetDetector
{
};

#pragma once

#include <functional>

// The tests run on JUCE's message thread and are built without modal loops, so
// they run the message loop themselves, one message at a time, while they wait.
namespace testsupport
{
// Waits as long as a test may wait for something that must happen: long enough
// for a machine whose every core is busy, and only ever spent when a test fails.
constexpr int defaultTimeoutMs = 10000;

// Runs the message loop until the condition holds, or until the time is up;
// returns whether the condition holds.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = defaultTimeoutMs);

// Runs the message loop until no message, timer or event is waiting, or until
// the time is up; returns whether it ran dry. What other threads and other
// processes post later is not waited for.
bool pumpUntilIdle (int timeoutMs = defaultTimeoutMs);

// Runs the message loop for a while, as a host's idle time does. For letting
// work go on, never for waiting on a result: wait with pumpUntil.
void pumpFor (int milliseconds);
} // namespace testsupport

#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// One step of JUCE's event loop (declared in its sources, not in a header):
// dispatches one waiting message or event, or returns false when there is none
// and returnIfNoPendingMessages is set.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{
namespace
{
juce::uint32 deadlineAfter (int milliseconds)
{
    return juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
}

bool passed (juce::uint32 deadline)
{
    return juce::Time::getMillisecondCounter() > deadline;
}
} // namespace

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = deadlineAfter (timeoutMs);
    while (!done())
    {
        if (passed (deadline))
            return done();
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

bool pumpUntilIdle (int timeoutMs)
{
    const auto deadline = deadlineAfter (timeoutMs);
    while (juce::dispatchNextMessageOnSystemQueue (true))
        if (passed (deadline))
            return false;
    return true;
}

void pumpFor (int milliseconds)
{
    const auto deadline = deadlineAfter (milliseconds);
    while (!passed (deadline))
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace testsupport

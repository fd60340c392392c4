// libFuzzer target for the processor's state loader: any bytes a host may hand
// to setStateInformation. Built with AddressSanitizer and UndefinedBehaviorSanitizer;
// besides their reports, a parameter left non-finite by a load ends the run.

#include "BrindlecotAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
void requireFinite (const BrindlecotAudioProcessor& processor, const char* when)
{
    for (const auto* id : { "MATERIAL", "DECAY", "SENSITIVITY" })
    {
        const auto* rawValue = processor.parameters.getRawParameterValue (id);
        const auto* parameter = processor.parameters.getParameter (id);
        if (rawValue == nullptr || parameter == nullptr)
        {
            std::fprintf (stderr, "%s: the processor has no parameter %s\n", when, id);
            std::abort();
        }

        const auto raw = rawValue->load();
        const auto normalised = parameter->getValue();

        if (!std::isfinite (raw) || !std::isfinite (normalised))
        {
            std::fprintf (stderr, "%s: %s is %g (normalised %g)\n", when, id, (double) raw, (double) normalised);
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The value-tree state runs a timer, which needs JUCE's message manager.
    juce::MessageManager::getInstance();

    // Let JUCE create its lasting singletons before the first input is measured for leaks.
    BrindlecotAudioProcessor warmUp;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    BrindlecotAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    requireFinite (processor, "after a load");

    // Whatever was loaded must save, and load again, without harm.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    requireFinite (processor, "after reloading its own save");
    return 0;
}

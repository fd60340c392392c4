#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Guards between a stored state block, which comes back from the host's project
// file, and JUCE's XML reader and value-tree conversion, which have faults that
// certain texts trigger (stack exhaustion, endless loops, reads past the text,
// huge allocations). A save never writes anything these checks refuse.
namespace StoredStateChecks
{
// False for a block whose text would reach one of the reader's faults; such a
// block is ignored like any other unreadable block.
bool isSafeToRead (const void* data, int sizeInBytes);

// Before the parsed tree replaces the state: a "value" that reads as NaN keeps
// its parameter at its current value, and an exponent too long for JUCE's number
// reader is cut to one that reads the same.
void sanitiseStoredValues (juce::ValueTree& newState, const juce::AudioProcessorValueTreeState& parameters);
} // namespace StoredStateChecks

#include "PluginHost.h"

// Silence in gives silence out and an input with no onset passes unchanged:
// quiet material below every threshold must never be coloured by the plug-in.
TEST (Host, QuietInputPassesThroughUnchanged)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.001f * std::sin (0.01f * float (block * 256 + i)) * float (ch + 1));

        juce::AudioBuffer<float> expected (buffer);
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i))
                    << "block " << block << " ch " << ch << " i " << i;
    }

    instance->releaseResources();
}

/*
 * Checks how the processor describes itself to a host. This covers which bus layouts it accepts,
 * the single stereo bus it declares each way, its fixed answers on name, tail, MIDI, editor and
 * programs, and the raw parameter values it holds as soon as it is built. Each test builds its own
 * processor. Layout cases are plain data in LayoutCase, and makeLayout turns each one into the
 * BusesLayout that isBusesLayoutSupported is asked about.
 */
#include "BrindlecotAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// One candidate layout: an empty Array means the bus is absent, while Set::disabled() means the
// bus is present but has no channels.
struct LayoutCase
{
    const char* name;
    juce::Array<Set> inputs;
    juce::Array<Set> outputs;
    bool accepted;
};

juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = c.inputs;
    layout.outputBuses = c.outputs;
    return layout;
}

// Centre and LFE give the same channel count as stereo, so rejecting this layout shows that
// acceptance needs the mono or stereo set itself, not just two channels.
Set twoChannelsNotLeftRight()
{
    Set set;
    set.addChannel (Set::centre);
    set.addChannel (Set::LFE);
    return set;
}
} // namespace

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const std::vector<LayoutCase> cases {
        { "mono to mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "disabled input, mono out", { Set::disabled() }, { Set::mono() }, false },
        { "disabled input, stereo out", { Set::disabled() }, { Set::stereo() }, false },
        { "absent input, mono out", {}, { Set::mono() }, false },
        { "absent input, stereo out", {}, { Set::stereo() }, false },
        { "stereo in, disabled output", { Set::stereo() }, { Set::disabled() }, false },
        { "stereo in, absent output", { Set::stereo() }, {}, false },
        { "no buses", {}, {}, false },
        { "disabled both", { Set::disabled() }, { Set::disabled() }, false },
        { "5.1 to 5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "quadraphonic both", { Set::quadraphonic() }, { Set::quadraphonic() }, false },
        { "two channels, not L/R", { twoChannelsNotLeftRight() }, { twoChannelsNotLeftRight() }, false },
        { "discrete two channels", { Set::discreteChannels (2) }, { Set::discreteChannels (2) }, false },
    };

    const BrindlecotAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c)), c.accepted);
    }
}

TEST (Processor, DeclaresStereoInputAndOutputBuses)
{
    BrindlecotAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    // Only one direction of each is checked here: adding an input bus and removing the output bus
    // are both refused.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (Processor, AnswersFixedQueries)
{
    BrindlecotAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "BRINDLECOT");
    // 1.5 s, the same as the 1500 ms top of DECAY's range.
    EXPECT_EQ (processor.getTailLengthSeconds(), 1.5);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);

    // Indices below 0, at 0, and far past the single program are all ignored, so the current
    // program stays 0 and every name stays empty, renaming included.
    for (const int index : { -100, -1, 0, 1, 3, 1 << 30 })
    {
        SCOPED_TRACE (index);
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }
}

TEST (Processor, RawValuesHoldDefaultsRightAfterConstruction)
{
    BrindlecotAudioProcessor processor;

    struct Default
    {
        const char* id;
        float plain, tolerance;
    };
    // DECAY is allowed 0.00025, one millionth of 250, for rounding through its skewed range;
    // MATERIAL and SENSITIVITY must match exactly.
    const Default defaults[] = { { "MATERIAL", 0.5f, 0.0f },
                                 { "DECAY", 250.0f, 250.0f * 1.0e-6f },
                                 { "SENSITIVITY", 0.5f, 0.0f } };
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (d.id);
        const auto* raw = processor.parameters.getRawParameterValue (d.id);
        ASSERT_NE (raw, nullptr);
        EXPECT_NEAR (raw->load(), d.plain, d.tolerance);
    }
}

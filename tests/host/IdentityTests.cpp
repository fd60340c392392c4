/*
 * Checks what a host learns about the plug-in before and after loading it: the factory scan's
 * description, the parameter list with its defaults and texts, the bus layouts it accepts, and its
 * tail and MIDI flags. Each test creates its own instance through PluginHost, so no test depends
 * on another's state.
 */
#include "PluginHost.h"

TEST (Host, FactoryReportsOneEffect)
{
    // The scan below takes a path inside or equal to this bundle, so a missing build stops here
    // with the path it looked for.
    ASSERT_TRUE (PluginHost::bundle().isDirectory()) << PluginHost::bundle().getFullPathName();

    const auto found = PluginHost::scan();
    // Exactly one description: a second class in the factory would also fail here.
    ASSERT_EQ (found.size(), 1);

    const auto& d = *found.getFirst();
    EXPECT_EQ (d.name, "BRINDLECOT");
    EXPECT_EQ (d.descriptiveName, "BRINDLECOT");
    EXPECT_EQ (d.manufacturerName, "Ospel");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Host, ExposesThreeParametersThenBypass)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);

    struct Expected
    {
        const char* name;
        float defaultValue;
        const char* text;
    };
    // Listed in the order the host sees them, since each is matched to the parameter at the same
    // index; Bypass has no text and so skips the text checks.
    const Expected expected[] = {
        { "Material", 0.5f, "0.5000" },
        { "Decay", 0.5278f, "250.0" },
        { "Sensitivity", 0.5f, "0.5000" },
        { "Bypass", 0.0f, nullptr },
    };

    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto* p = params[i];
        EXPECT_EQ (p->getName (1024), e.name);
        EXPECT_EQ (p->getLabel(), juce::String());
        // The tolerance matches the four decimals the defaults are written with.
        EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 0.00005f);
        EXPECT_NEAR (p->getValue(), e.defaultValue, 0.00005f);
        if (e.text != nullptr)
        {
            EXPECT_EQ (p->getCurrentValueAsText(), e.text);
            EXPECT_FALSE (p->isDiscrete());
            // The default step count means the host treats each parameter as continuous.
            EXPECT_EQ (p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
            EXPECT_TRUE (p->isAutomatable());
        }
    }

    // The host's bypass is the same object as the fourth parameter, not a separate one.
    EXPECT_EQ (instance->getBypassParameter(), params[3]);
}

TEST (Host, ValueTextsFollowTheParameterRanges)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);

    auto* decay = PluginHost::findParameter (*instance, "Decay");
    auto* material = PluginHost::findParameter (*instance, "Material");
    ASSERT_NE (decay, nullptr);
    ASSERT_NE (material, nullptr);

    EXPECT_EQ (decay->getText (0.0f, 128), "10.0");
    EXPECT_EQ (decay->getText (1.0f, 128), "1500.0");
    // A linear mapping from 10 to 1500 would show 755.0 at 0.5; 215.6 shows that the Decay range
    // is skewed toward short times.
    EXPECT_EQ (decay->getText (0.5f, 128), "215.6");
    EXPECT_EQ (material->getText (0.0f, 128), "0.0000");
    EXPECT_EQ (material->getText (1.0f, 128), "1.0000");
}

TEST (Host, AcceptsMatchingMonoAndStereoOnly)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { "stereo", Set::stereo(), Set::stereo(), true },
        { "mono", Set::mono(), Set::mono(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // Channel counts are only checked after an accepted layout; a rejected one is judged by
        // the return value alone.
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ (instance->getTotalNumInputChannels(), c.in.size());
            EXPECT_EQ (instance->getTotalNumOutputChannels(), c.out.size());
        }
    }
}

TEST (Host, ReportsTailOfOneAndAHalfSeconds)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 1.5);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    instance->releaseResources();
}

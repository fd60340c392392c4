#include "PluginHost.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <vector>

// The engine as a host drives it: hits on top of the dry input, bypass,
// stopping and restarting processing, and re-activation.
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

using Block = juce::AudioBuffer<float>;

// Block number b of a stereo signal that steps from 0 to `height` at sample `from`.
Block stepBlock (int b, int from, float leftHeight, float rightHeight)
{
    Block block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        const bool on = b * blockSize + i >= from;
        block.setSample (0, i, on ? leftHeight : 0.0f);
        block.setSample (1, i, on ? rightHeight : 0.0f);
    }
    return block;
}

std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
{
    auto instance = PluginHost::create (rate, blockSize);
    if (instance != nullptr)
        instance->prepareToPlay (rate, blockSize);
    return instance;
}

Block process (juce::AudioPluginInstance& instance, const Block& input)
{
    Block buffer (input);
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    return buffer;
}

bool sameSamples (const Block& a, const Block& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// The plug-in's own audio processor interface, to stop and restart processing
// without deactivating, as a host's transport does.
Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> audioProcessorOf (juce::AudioPluginInstance& instance)
{
    auto* component = PluginHost::componentOf (instance);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (component != nullptr)
        component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    return Steinberg::owned (processor);
}
} // namespace

TEST (HostEngine, StepAddsOneHitFromTheOnsetSampleToEveryChannel)
{
    // A full-scale step on both channels fires 6 samples in (at 44100 Hz,
    // default Sensitivity); a step on one channel counts at half its level.
    struct Case
    {
        const char* name;
        float left, right;
        int onsetAfterStep; // -1: none
    };
    const Case cases[] = {
        { "full scale on both channels", 1.0f, 1.0f, 6 },
        { "0.4 on the left only, 0.2 on average", 0.4f, 0.0f, -1 },
        { "opposite phase", 0.8f, -0.8f, -1 },
    };
    constexpr int stepAt = 1000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = preparedInstance();
        ASSERT_NE (instance, nullptr);

        int firstHit = -1;
        for (int b = 0; b < 40; ++b)
        {
            const auto input = stepBlock (b, stepAt, c.left, c.right);
            const auto output = process (*instance, input);

            for (int i = 0; i < blockSize; ++i)
            {
                const float hitLeft = output.getSample (0, i) - input.getSample (0, i);
                const float hitRight = output.getSample (1, i) - input.getSample (1, i);
                ASSERT_NEAR (hitLeft, hitRight, 1.0e-6f) << "block " << b << " sample " << i;
                if (hitLeft != 0.0f && firstHit < 0)
                    firstHit = b * blockSize + i;
            }
        }

        if (c.onsetAfterStep < 0)
            EXPECT_EQ (firstHit, -1);
        else
            EXPECT_EQ (firstHit, stepAt + c.onsetAfterStep);
    }
}

TEST (HostEngine, OneChannelInputAddsTheSameHitToTheSilentChannel)
{
    // 0.8 on the left only averages to 0.4, which fires (threshold 0.26), and
    // the right output then carries the hit alone, exactly.
    auto instance = preparedInstance();
    ASSERT_NE (instance, nullptr);

    bool heard = false;
    for (int b = 0; b < 20; ++b)
    {
        const auto input = stepBlock (b, 0, 0.8f, 0.0f);
        const auto output = process (*instance, input);
        for (int i = 0; i < blockSize; ++i)
        {
            const float hit = output.getSample (1, i);
            heard = heard || hit != 0.0f;
            ASSERT_NEAR (output.getSample (0, i) - 0.8f, hit, 1.0e-6f);
        }
    }
    EXPECT_TRUE (heard);
}

// The hit that sounds when the host bypasses the plug-in, or stops processing
// and starts it again, goes on afterwards from where it stopped: the same as in
// an instance that went on without the interruption.
TEST (HostEngine, HitGoesOnAfterBypassOrAStopOfProcessing)
{
    struct Case
    {
        const char* name;
        void (*interrupt) (juce::AudioPluginInstance&);
    };
    const Case cases[] = {
        { "bypass, which passes the dry input",
          [] (juce::AudioPluginInstance& instance)
          {
              auto* bypass = instance.getBypassParameter();
              ASSERT_NE (bypass, nullptr);
              EXPECT_EQ (bypass->getName (1024), "Bypass");

              // Bypass while the 333 ms hit sounds: the dry input comes out, whatever it is.
              bypass->setValueNotifyingHost (1.0f);
              for (int b = 3; b < 9; ++b)
              {
                  const auto input = stepBlock (b, 100, 0.3f, -0.2f);
                  EXPECT_TRUE (sameSamples (process (instance, input), input)) << "block " << b;
              }
              bypass->setValueNotifyingHost (0.0f);
          } },
        { "processing stopped and restarted",
          [] (juce::AudioPluginInstance& instance)
          {
              const auto processor = audioProcessorOf (instance);
              ASSERT_NE (processor.get(), nullptr);
              EXPECT_EQ (processor->setProcessing (false), Steinberg::kResultOk);
              EXPECT_EQ (processor->setProcessing (true), Steinberg::kResultOk);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto interrupted = preparedInstance();
        auto reference = preparedInstance();
        ASSERT_NE (interrupted, nullptr);
        ASSERT_NE (reference, nullptr);

        // Both start the same hit.
        for (int b = 0; b < 3; ++b)
        {
            const auto input = stepBlock (b, 100, 1.0f, 1.0f);
            ASSERT_TRUE (sameSamples (process (*interrupted, input), process (*reference, input)));
        }

        c.interrupt (*interrupted);
        if (::testing::Test::HasFatalFailure())
            return;

        bool stillSounding = false;
        for (int b = 3; b < 30; ++b)
        {
            const auto input = stepBlock (b, 100, 1.0f, 1.0f);
            const auto output = process (*interrupted, input);
            EXPECT_TRUE (sameSamples (output, process (*reference, input))) << "block " << b;
            stillSounding = stillSounding || !sameSamples (output, input);
        }
        EXPECT_TRUE (stillSounding);
    }
}

TEST (HostEngine, ReactivationClearsTheHit)
{
    // JUCE's hosting reset() deactivates and re-activates the component too.
    struct Case
    {
        const char* name;
        void (*reactivate) (juce::AudioPluginInstance&);
    };
    const Case cases[] = {
        { "release and prepare",
          [] (juce::AudioPluginInstance& p)
          {
              p.releaseResources();
              p.prepareToPlay (rate, blockSize);
          } },
        { "host reset", [] (juce::AudioPluginInstance& p) { p.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = preparedInstance();
        auto fresh = preparedInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_NE (fresh, nullptr);

        for (int b = 0; b < 3; ++b)
            process (*instance, stepBlock (b, 100, 1.0f, 1.0f));

        c.reactivate (*instance);

        // Silence stays silent: the hit that was sounding does not come back.
        for (int b = 0; b < 3; ++b)
        {
            const auto silence = stepBlock (b, 1 << 30, 0.0f, 0.0f);
            EXPECT_TRUE (sameSamples (process (*instance, silence), silence)) << "block " << b;
        }

        // And a new step gives exactly what a fresh instance gives.
        for (int b = 0; b < 20; ++b)
        {
            const auto input = stepBlock (b, 700, 1.0f, 1.0f);
            EXPECT_TRUE (sameSamples (process (*instance, input), process (*fresh, stepBlock (b, 700, 1.0f, 1.0f))))
                << "block " << b;
        }
    }
}

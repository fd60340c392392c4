#include "EditorWindow.h"
#include "MessagePump.h"
#include "PluginHost.h"
#include "StressSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

// A DAW plays automation on its audio thread while the user saves and reloads
// the project, opens and closes the plug-in's window and turns its knobs on
// the message thread. Nothing may crash, race or lose the user's settings.

namespace
{
using testsupport::EditorWindow;

// Seconds of concurrent work; BRINDLECOT_STRESS_SECONDS overrides it.
double stressSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("BRINDLECOT_STRESS_SECONDS", "5");
    return juce::jlimit (0.1, 600.0, text.getDoubleValue());
}

// The "PARAMS" tree that the plug-in itself saved, dug out of the host's state:
// JUCE's host keeps the component's state in base64 under "IComponent", and
// the plug-in's part of it is a binary XML block.
std::unique_ptr<juce::XmlElement> savedParams (const juce::MemoryBlock& hostState)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (host == nullptr)
        return {};
    const auto* component = host->getChildByName ("IComponent");
    if (component == nullptr)
        return {};
    juce::MemoryBlock bytes;
    if (!bytes.fromBase64Encoding (component->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
}

double savedValue (const juce::XmlElement& params, const juce::String& id)
{
    for (const auto* p : params.getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == id)
            return p->getDoubleAttribute ("value", -1.0);
    return -1.0;
}

void moveKnob (juce::AudioProcessorParameter& p, float value)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (value);
    p.endChangeGesture();
}
} // namespace

TEST (Concurrency, AutomationWhileTheUserSavesLoadsAndEdits)
{
    auto instance = PluginHost::create();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);

    auto* material = PluginHost::findParameter (*instance, "Material");
    auto* decay = PluginHost::findParameter (*instance, "Decay");
    auto* sensitivity = PluginHost::findParameter (*instance, "Sensitivity");
    ASSERT_TRUE (material != nullptr && decay != nullptr && sensitivity != nullptr);
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<long long> blocks { 0 };
    std::atomic<int> audioFailures { 0 };

    std::thread audio (
        [&]
        {
            stress::Random random { 0x9E3779B97F4A7C15ULL };
            juce::AudioBuffer<float> input (2, 256), buffer (2, 256);
            juce::MidiBuffer midi;
            for (long long block = 0; !stop.load(); ++block)
            {
                // Host automation arrives with the block; bypass now and then.
                material->setValue (random.uniform (0.0f, 1.0f));
                decay->setValue (random.uniform (0.0f, 1.0f));
                sensitivity->setValue (random.uniform (0.0f, 1.0f));
                bypass->setValue ((block / 32) % 4 == 3 ? 1.0f : 0.0f);

                stress::fill (input, stress::Signal::bursts, random, block * 256);
                buffer.makeCopyOf (input, true);
                instance->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite (buffer.getSample (ch, i)) ||
                            std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)) > stress::maxAddedByHits)
                            audioFailures.fetch_add (1);
                blocks.fetch_add (1);
            }
        });

    stress::Random random { 7 };
    int saves = 0, loads = 0, editors = 0, knobMoves = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::duration<double> (stressSeconds());
    std::unique_ptr<EditorWindow> window;

    // The run lasts its time, and on a machine so busy that the audio thread
    // hardly ran meanwhile, goes on until it has played a few blocks against
    // the message thread's work (or a minute more has gone by).
    constexpr long long minimumBlocks = 100;
    const auto giveUp = deadline + std::chrono::minutes (1);
    const auto done = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        return (now >= deadline && blocks.load() > minimumBlocks) || now >= giveUp;
    };

    bool editorMissing = false;
    for (int round = 0; !editorMissing && !done(); ++round)
    {
        // Saving, loading and knob moves every round; the window opens and
        // closes every few rounds, as building an editor takes longer.
        instance->getStateInformation (saved);
        ++saves;
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
        ++loads;
        for (auto* p : { material, decay, sensitivity })
        {
            moveKnob (*p, random.uniform (0.0f, 1.0f));
            ++knobMoves;
        }
        if (round % 4 == 0)
        {
            if (window == nullptr)
            {
                window = std::make_unique<EditorWindow> (*instance);
                editorMissing = window->view() == nullptr;
                ++editors;
            }
            else
            {
                window.reset();
            }
        }
        testsupport::pumpFor (2); // the host's idle time between the user's actions
    }

    stop = true;
    audio.join();
    window.reset();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ stress   ] " << seconds << " s: " << blocks.load() << " audio blocks under automation, " << saves
              << " saves, " << loads << " loads, " << editors << " editors opened and closed, " << knobMoves
              << " knob moves\n";

    ASSERT_FALSE (editorMissing) << "the plug-in offered no editor";
    EXPECT_EQ (audioFailures.load(), 0) << "output samples not finite or beyond the hits' bound";
    EXPECT_GT (blocks.load(), minimumBlocks) << "the audio thread hardly ran";

    // The user's last settings are what the plug-in holds, processes and saves.
    struct Final
    {
        juce::AudioProcessorParameter* parameter;
        const char* id;
        const char* text;
        double plain;
    };
    const Final finals[] = {
        { material, "MATERIAL", "0.3141", 0.3141 },
        { decay, "DECAY", "777.7", 777.7 },
        { sensitivity, "SENSITIVITY", "0.8765", 0.8765 },
    };

    // Automation set on the audio thread reaches the plug-in's controller on
    // the message thread, on the host's next timer tick or before its next
    // save or load. The host saves once now that playback has stopped, so
    // that none of it can arrive after the user's last moves.
    instance->getStateInformation (saved);

    window = std::make_unique<EditorWindow> (*instance);
    for (const auto& f : finals)
        moveKnob (*f.parameter, f.parameter->getValueForText (f.text));
    bypass->setValue (0.0f);
    testsupport::pumpUntilIdle(); // the open editor follows the moves
    window.reset();

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    juce::MemoryBlock finalState;
    instance->getStateInformation (finalState);
    const auto params = savedParams (finalState);
    ASSERT_NE (params, nullptr);
    ASSERT_TRUE (params->hasTagName ("PARAMS")) << params->toString();
    for (const auto& f : finals)
    {
        SCOPED_TRACE (f.id);
        EXPECT_EQ (f.parameter->getCurrentValueAsText(), f.text);
        EXPECT_NEAR (savedValue (*params, f.id), f.plain, 1.0e-4 * std::max (1.0, f.plain));
    }

    // Round trip: the saved state loads into a new instance and saves again
    // to the same bytes, and the new instance shows the same settings.
    auto copy = PluginHost::create();
    ASSERT_NE (copy, nullptr);
    copy->setStateInformation (finalState.getData(), (int) finalState.getSize());
    juce::MemoryBlock copyState;
    copy->getStateInformation (copyState);
    EXPECT_EQ (copyState, finalState);
    for (const auto& f : finals)
    {
        SCOPED_TRACE (f.id);
        const auto* restored = PluginHost::findParameter (*copy, f.parameter->getName (1024));
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getCurrentValueAsText(), f.text);
    }

    instance->releaseResources();
}

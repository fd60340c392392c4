#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <memory>

// Loads the built BRINDLECOT.vst3 through JUCE's VST 3 hosting, the way a DAW does.
class PluginHost
{
public:
    static juce::File bundle()
    {
        return juce::File (BRINDLECOT_VST3_BUNDLE);
    }

    // What a host is given to scan: the bundle, except on Windows, where JUCE's
    // VST 3 hosting takes the module inside it.
    static juce::File moduleFile()
    {
#if JUCE_WINDOWS
        return bundle().getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile ("BRINDLECOT.vst3");
#else
        return bundle();
#endif
    }

    // Every plug-in description the bundle's factory reports.
    static juce::OwnedArray<juce::PluginDescription> scan()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, moduleFile().getFullPathName());
        return found;
    }

    static juce::PluginDescription description()
    {
        auto found = scan();
        if (found.isEmpty())
            return {};
        return *found.getFirst();
    }

    // A new instance, not yet prepared.
    static std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (description(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The plug-in's own VST 3 audio component, for the calls JUCE's hosting
    // wraps: raw state streams, stopping and restarting processing.
    static Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                component = client.getIComponentPtr();
            }

            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (1024) == name)
                return p;
        return nullptr;
    }
};

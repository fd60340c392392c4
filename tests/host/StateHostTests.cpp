/*
 * Checks the bytes the plug-in's VST 3 audio component writes for a host to store, and that a
 * fresh instance restored from them gives the same parameter texts, bypass and bytes. BlockStream
 * is the host's stream. componentState reads through it, and restoreAsHost feeds stored bytes back
 * the way JUCE's own hosting does. The expected bytes are built from a fixed block followed by a
 * JUCE record that changes with bypass only.
 */
#include "PluginHost.h"

#include <pluginterfaces/base/ibstream.h>

#include <atomic>

// What the host stores for the plug-in is what the audio component writes into
// the host's stream. JUCE's AudioPluginInstance wraps that in its own container,
// so these tests talk to the component's getState and setState directly.
namespace
{
// A host-side stream over a memory block, as a DAW hands one to getState and setState.
class BlockStream final : public Steinberg::IBStream
{
public:
    BlockStream() = default;

    explicit BlockStream (const juce::MemoryBlock& initial)
        : data (initial)
    {
    }

    // Answers only for IBStream and FUnknown, adding a reference so that the caller's later
    // release keeps the count balanced.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IBStream::iid) ||
            Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = this;
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    // Owned on the test's stack; the count only has to stay balanced.
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return (Steinberg::uint32) ++refCount;
    }

    Steinberg::uint32 PLUGIN_API release() override
    {
        return (Steinberg::uint32) --refCount;
    }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override
    {
        // Reads no more than what is left after the current position, so a read near the end
        // returns fewer bytes than asked, still with kResultOk.
        const auto n = juce::jlimit<Steinberg::int64> (0, (Steinberg::int64) data.getSize() - position, numBytes);
        data.copyTo (buffer, (int) position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (Steinberg::int32) n;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        // A write past the end grows the block to hold it; a seek past the end followed by a write
        // extends the data from there.
        if ((size_t) position + (size_t) numBytes > data.getSize())
            data.setSize ((size_t) position + (size_t) numBytes);
        data.copyFrom (buffer, (int) position, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // The base is 0 for kIBSeekSet, the current position for kIBSeekCur, and otherwise the
        // data's size; a result before the start is refused and leaves the position unchanged.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (Steinberg::int64) data.getSize();
        if (base + pos < 0)
            return Steinberg::kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;
        *pos = position;
        return Steinberg::kResultOk;
    }

    juce::MemoryBlock data;

private:
    Steinberg::int64 position = 0;
    std::atomic<int> refCount { 1 };
};

// What the audio component writes into the host's stream; empty, with a
// failure, when the instance has no VST 3 component to ask.
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    // Reads through the component directly, because the instance's own state call would wrap these
    // bytes in JUCE's container.
    auto* component = PluginHost::componentOf (instance);
    if (component == nullptr)
    {
        ADD_FAILURE() << "the instance has no VST 3 audio component";
        return {};
    }
    BlockStream stream;
    EXPECT_EQ (component->getState (&stream), Steinberg::kResultOk);
    return stream.data;
}

// Host parameter edits reach the plug-in with the next processed block.
void processOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    // Silence, so the block only carries the pending parameter changes and adds no hit.
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

void setFromText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    auto* parameter = PluginHost::findParameter (instance, name);
    // A fatal failure here ends only this helper; the calling test goes on.
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

void setBypass (juce::AudioPluginInstance& instance, bool on)
{
    auto* bypass = instance.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const auto v : values)
    {
        const auto b = (juce::uint8) v;
        block.append (&b, 1);
    }
    return block;
}

juce::MemoryBlock workedExampleBlock()
{
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"
                             "<PARAM id=\"DECAY\" value=\"250.0\"/>"
                             "<PARAM id=\"MATERIAL\" value=\"0.5\"/>"
                             "<PARAM id=\"SENSITIVITY\" value=\"0.5\"/></PARAMS>");
    // A fixed 8-byte prefix, then the XML text and a terminating zero byte; the values match Decay
    // set to 250 and the other two parameters left at their 0.5 defaults.
    auto block = bytes ({ 0x56, 0x43, 0x32, 0x21, 0xA0, 0x00, 0x00, 0x00 });
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.append (bytes ({ 0 }).getData(), 1);
    return block;
}

juce::MemoryBlock juceRecord (bool bypassOn)
{
    // The record is 8 + 16 + 2 + 7 + 4 + 8 + 15 = 60 bytes, and only its bypass byte changes
    // between the two cases.
    juce::MemoryBlock record (8, true);
    record.append ("JUCEPrivateData", 16); // with its terminator
    record.append (bytes ({ 0x01, 0x01 }).getData(), 2);
    record.append ("Bypass", 7);
    record.append (bytes ({ 0x01, 0x01, bypassOn ? 0x02 : 0x03, 0x00 }).getData(), 4);
    record.append (bytes ({ 0x1D, 0, 0, 0, 0, 0, 0, 0 }).getData(), 8);
    record.append ("JUCEPrivateData", 15);
    return record;
}

// How a JUCE-based host restores a project: the component's bytes go to its
// setState, then the controller is brought up to date with setComponentState.
void restoreAsHost (juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentBytes)
{
    // Wraps the component's bytes in base64 under an IComponent child of the container that JUCE's
    // VST 3 hosting reads back in setStateInformation.
    juce::XmlElement container ("VST3PluginState");
    container.createNewChildElement ("IComponent")->addTextElement (componentBytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (container, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}
} // namespace

TEST (HostState, ComponentStateIsTheBlockThenJUCEsRecord)
{
    for (const bool bypassOn : { false, true })
    {
        SCOPED_TRACE (bypassOn ? "bypass on" : "bypass off");
        auto instance = PluginHost::create();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (44100.0, 512);

        // Decay is set to 250 so the stored text matches the worked example block; the other
        // parameters stay at their defaults.
        setFromText (*instance, "Decay", "250");
        setBypass (*instance, bypassOn);
        // Without this block the edits have not yet reached the plug-in, and the stored state
        // would still hold the previous values.
        processOneBlock (*instance);

        auto expected = workedExampleBlock();
        const auto record = juceRecord (bypassOn);
        expected.append (record.getData(), record.getSize());
        // 229 is the 60-byte record plus a 169-byte block, so a change to either part shows up
        // here before the byte comparison.
        ASSERT_EQ (expected.getSize(), 229u);

        const auto stored = componentState (*instance);
        EXPECT_EQ (stored.getSize(), 229u);
        EXPECT_EQ (stored, expected) << stored.toBase64Encoding();

        instance->releaseResources();
    }
}

TEST (HostState, FreshInstanceRestoresParametersAndBypass)
{
    struct Setting
    {
        const char* name;
        const char* text;
    };
    // Values are given as text, and restoring is judged by the same text coming back, so rounding
    // on either side would show.
    const Setting settings[] = { { "Material", "0.3333" }, { "Decay", "123.4" }, { "Sensitivity", "0.0001" } };

    for (const bool bypassOn : { false, true })
    {
        SCOPED_TRACE (bypassOn ? "bypass on" : "bypass off");

        juce::MemoryBlock stored;
        {
            auto source = PluginHost::create();
            ASSERT_NE (source, nullptr);
            source->prepareToPlay (44100.0, 512);
            for (const auto& s : settings)
                setFromText (*source, s.name, s.text);
            setBypass (*source, bypassOn);
            processOneBlock (*source);
            stored = componentState (*source);
            source->releaseResources();
        }
        ASSERT_GT (stored.getSize(), 69u);
        // The bypass byte is the third of the four bytes that follow "Bypass" in the record, at
        // offset 35 of 60, which is 25 bytes from the end.
        EXPECT_EQ (static_cast<const juce::uint8*> (stored.getData())[stored.getSize() - 25], bypassOn ? 0x02 : 0x03);

        // The component alone takes the bytes and gives the same ones back.
        {
            auto target = PluginHost::create();
            ASSERT_NE (target, nullptr);
            auto* component = PluginHost::componentOf (*target);
            ASSERT_NE (component, nullptr);
            BlockStream in (stored);
            EXPECT_EQ (component->setState (&in), Steinberg::kResultTrue);
            // Reading the state back after setState shows that the component kept everything it
            // was given, including the JUCE record.
            EXPECT_EQ (componentState (*target), stored);
        }

        // Restored as a host does it, the host sees every value again.
        auto target = PluginHost::create();
        ASSERT_NE (target, nullptr);
        restoreAsHost (*target, stored);

        for (const auto& s : settings)
        {
            SCOPED_TRACE (s.name);
            auto* parameter = PluginHost::findParameter (*target, s.name);
            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (parameter->getCurrentValueAsText(), s.text);
        }
        ASSERT_NE (target->getBypassParameter(), nullptr);
        EXPECT_EQ (target->getBypassParameter()->getValue(), bypassOn ? 1.0f : 0.0f);
        // After a host-style restore the component writes the same bytes that were stored, so
        // saving again changes nothing.
        EXPECT_EQ (componentState (*target), stored);
    }
}

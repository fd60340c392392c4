/*
 * Tests how the editor's three knobs bind to their parameters: the text they show, values typed
 * into them, clicks that return to the default, the drag range, changes made on another thread,
 * and a knob attached to a parameter that does not exist. OpenEditor, valueBox, valueBoxText and
 * pumpUntil from the shared support header give access to an open editor's knobs and parameters
 * and run its message loop. mouseAt builds mouse events that are passed straight to a slider's
 * handlers, so no real pointer is needed. ParameterEventLog records the begin, value and end
 * events a host would see for one parameter, and BareProcessor provides a state that lacks DECAY
 * and SENSITIVITY.
 */
#include "EditorTestSupport.h"
#include "ParameterEventLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace editortest;

namespace
{
using Events = std::vector<juce::String>;

// Event and original component are both the slider; downPosition carries the press point, so a
// drag event can be measured from it, and the event and the press share one timestamp.
juce::MouseEvent mouseAt (juce::Slider& slider, juce::Point<float> position, juce::Point<float> downPosition,
                          juce::ModifierKeys mods, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &slider,
             &slider,
             now,
             downPosition,
             now,
             clicks,
             dragged };
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

// Opens the knob's text editor, sets its text without sending a change, then hides the box with
// discard false so the text is kept and applied to the knob.
void type (juce::Slider& knob, const juce::String& text)
{
    knob.showTextBox();
    auto* box = valueBox (knob);
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    box->getCurrentTextEditor()->setText (text, false);
    knob.hideTextBox (false);
}

// The smallest processor that can hold a value-tree state.
class BareProcessor : public juce::AudioProcessor
{
public:
    explicit BareProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    const juce::String getName() const override
    {
        return "bare";
    }
    void prepareToPlay (double, int) override
    {
    }
    void releaseResources() override
    {
    }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
    }
    double getTailLengthSeconds() const override
    {
        return 0.0;
    }
    bool acceptsMidi() const override
    {
        return false;
    }
    bool producesMidi() const override
    {
        return false;
    }
    juce::AudioProcessorEditor* createEditor() override
    {
        return nullptr;
    }
    bool hasEditor() const override
    {
        return false;
    }
    int getNumPrograms() override
    {
        return 1;
    }
    int getCurrentProgram() override
    {
        return 0;
    }
    void setCurrentProgram (int) override
    {
    }
    const juce::String getProgramName (int) override
    {
        return {};
    }
    void changeProgramName (int, const juce::String&) override
    {
    }
    void getStateInformation (juce::MemoryBlock&) override
    {
    }
    void setStateInformation (const void*, int) override
    {
    }

    // Public so the tests can attach sliders to it and look up its parameters directly.
    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (EditorBinding, FreshKnobsShowTheParametersText)
{
    const OpenEditor open;

    EXPECT_EQ (valueBoxText (open.knob (materialKnob)), "0.5000");
    EXPECT_EQ (valueBoxText (open.knob (decayKnob)), "250.0 ms");
    EXPECT_EQ (valueBoxText (open.knob (sensitivityKnob)), "0.5000");

    // Knob positions follow the parameters' normalised values, skew included.
    EXPECT_NEAR (open.knob (decayKnob).valueToProportionOfLength (open.knob (decayKnob).getValue()), 0.5278, 0.0001);
    EXPECT_DOUBLE_EQ (open.knob (decayKnob).getMinimum(), 10.0);
    EXPECT_DOUBLE_EQ (open.knob (decayKnob).getMaximum(), 1500.0);

    // Only DECAY carries a suffix; the decimals given to the knobs stay in place.
    EXPECT_EQ (open.knob (materialKnob).getTextValueSuffix(), "");
    EXPECT_EQ (open.knob (decayKnob).getTextValueSuffix(), " ms");
    EXPECT_EQ (open.knob (sensitivityKnob).getTextValueSuffix(), "");
    // The texts above show four and one decimals although the knobs hold 2 and 0, so the shown
    // text comes from the parameters, not from these settings.
    EXPECT_EQ (open.knob (materialKnob).getNumDecimalPlacesToDisplay(), 2);
    EXPECT_EQ (open.knob (decayKnob).getNumDecimalPlacesToDisplay(), 0);
    EXPECT_EQ (open.knob (sensitivityKnob).getNumDecimalPlacesToDisplay(), 2);

    for (int k = materialKnob; k <= sensitivityKnob; ++k)
    {
        SCOPED_TRACE (k);
        auto& knob = open.knob (k);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    }
}

TEST (EditorBinding, TypedValuesAreReadLimitedAndSnapped)
{
    struct Case
    {
        int knob;
        const char* id;
        const char* typed;
        const char* shown;
        const char* parameterText;
    };
    // The unit suffix is accepted with or without a space, values beyond the range are clamped to
    // its ends, text that does not parse lands on the minimum just as -5 does, and Material keeps
    // four decimals.
    const Case cases[] = {
        { decayKnob, "DECAY", "300", "300.0 ms", "300.0" },
        { decayKnob, "DECAY", "300ms", "300.0 ms", "300.0" },
        { decayKnob, "DECAY", "300 ms", "300.0 ms", "300.0" },
        { decayKnob, "DECAY", "2000", "1500.0 ms", "1500.0" },
        { decayKnob, "DECAY", "-5", "10.0 ms", "10.0" },
        { decayKnob, "DECAY", "loud", "10.0 ms", "10.0" },
        { materialKnob, "MATERIAL", "0.123456", "0.1235", "0.1235" },
        { sensitivityKnob, "SENSITIVITY", "7", "1.0000", "1.0000" },
    };

    const OpenEditor open;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        auto& parameter = open.parameter (c.id);
        // Every case starts from the default, so each typed value moves the parameter from the
        // same place.
        parameter.setValueNotifyingHost (parameter.getDefaultValue());
        ParameterEventLog host (parameter);

        type (open.knob (c.knob), c.typed);

        EXPECT_EQ (valueBoxText (open.knob (c.knob)), c.shown);
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.parameterText);
        const auto events = host.take();
        // Exactly one value event between a single begin and end.
        ASSERT_EQ (events.size(), 3u);
        EXPECT_EQ (events.front(), "begin");
        EXPECT_EQ (events.back(), "end");
    }
}

TEST (EditorBinding, DoubleClickAndAltClickReturnToTheDefault)
{
    const OpenEditor open;
    auto& knob = open.knob (decayKnob);
    auto& decay = open.parameter ("DECAY");
    const juce::Point<float> centre (60.0f, 77.0f);
    // The single value event is the default's normalised position, the 0.5278 the fresh knob
    // shows.
    const Events backToDefault { "begin", "value 0.5278", "end" };

    // Starts far from the default, and the ASSERT proves the knob really moved there, so the click
    // has something to undo.
    decay.setValueNotifyingHost (0.9f);
    ASSERT_NE (valueBoxText (knob), "250.0 ms");
    {
        ParameterEventLog host (decay);
        knob.mouseDoubleClick (mouseAt (knob, centre, centre, leftButton, 2, false));
        EXPECT_EQ (valueBoxText (knob), "250.0 ms");
        EXPECT_EQ (host.take(), backToDefault);
    }

    decay.setValueNotifyingHost (0.1f);
    ASSERT_NE (valueBoxText (knob), "250.0 ms");
    {
        ParameterEventLog host (decay);
        // An alt-click is a single left-button press with alt held, delivered as a mouseDown
        // followed by a mouseUp.
        const auto altClick = mouseAt (
            knob, centre, centre,
            juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier), 1, false);
        knob.mouseDown (altClick);
        knob.mouseUp (altClick);
        EXPECT_EQ (valueBoxText (knob), "250.0 ms");
        EXPECT_EQ (host.take(), backToDefault);
    }
}

TEST (EditorBinding, VerticalDragCoversTheSkewedRangeInTwoHundredFiftyPixels)
{
    struct Case
    {
        float upPx;
        const char* shown;
    };
    // From the minimum, 250 px up reaches the maximum, 125 px lands on 215.6 ms (on a linear scale
    // it would be 755 ms), and 400 px stays clamped at 1500 ms.
    const Case cases[] = { { 125.0f, "215.6 ms" }, { 250.0f, "1500.0 ms" }, { 400.0f, "1500.0 ms" } };

    const OpenEditor open;
    auto& knob = open.knob (decayKnob);
    auto& decay = open.parameter ("DECAY");
    const juce::Point<float> press (60.0f, 77.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.upPx);
        // Normalised 0 is the 10 ms minimum, so every drag starts from the bottom of the range.
        decay.setValueNotifyingHost (0.0f);
        ParameterEventLog host (decay);

        const auto to = press.translated (0.0f, -c.upPx);
        knob.mouseDown (mouseAt (knob, press, press, leftButton, 1, false));
        knob.mouseDrag (mouseAt (knob, to, press, leftButton, 1, true));
        // The release carries no buttons, as a real mouse-up does.
        knob.mouseUp (mouseAt (knob, to, press, juce::ModifierKeys(), 1, true));

        EXPECT_EQ (valueBoxText (knob), c.shown);
        const auto events = host.take();
        // A drag can send several value events, so only the count's lower bound and the gesture's
        // ends are fixed.
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events.front(), "begin");
        EXPECT_EQ (events.back(), "end");
    }
}

TEST (EditorBinding, ChangeFromAnotherThreadMovesTheKnobOnTheMessageThread)
{
    const OpenEditor open;
    auto& knob = open.knob (decayKnob);
    auto& decay = open.parameter ("DECAY");
    ParameterEventLog host (decay);

    // The parameter is set from a thread that is not the message thread and has finished before
    // the knob is checked.
    std::thread automation ([&decay] { decay.setValueNotifyingHost (0.25f); });
    automation.join();

    // Nothing has moved yet: the update waits for the message thread.
    EXPECT_EQ (valueBoxText (knob), "250.0 ms");

    const auto expected = decay.getCurrentValueAsText() + " ms";
    // The expected text comes from the parameter itself, since normalised 0.25 on the skewed range
    // is not a round number of milliseconds.
    EXPECT_TRUE (pumpUntil ([&] { return valueBoxText (knob) == expected; })) << valueBoxText (knob);
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.25, 0.0001);

    // Moving the knob this way sends no gesture back.
    EXPECT_EQ (host.take(), Events { "value 0.2500" });
}

TEST (EditorBinding, KnobWhoseParameterIsMissingStaysUnbound)
{
    // The editor's own knobs give the settings an unbound knob keeps.
    const OpenEditor open;

    // Only MATERIAL exists in this state, so DECAY and SENSITIVITY are missing.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MATERIAL", 1 }, "Material", 0.0f,
                                                             1.0f, 0.5f));
    BareProcessor withoutDecay (std::move (layout));
    auto* material = withoutDecay.state.getParameter ("MATERIAL");
    ASSERT_NE (material, nullptr);
    // Listens on the one parameter that does exist, to show the unbound knobs never reach it.
    ParameterEventLog host (*material);

    for (const int k : { decayKnob, sensitivityKnob })
    {
        auto& bound = open.knob (k);
        SCOPED_TRACE (bound.getTextValueSuffix());

        // A plain slider styled like the bound knob, so the attachment is the only difference
        // between them.
        juce::Slider knob;
        knob.setSliderStyle (bound.getSliderStyle());
        knob.setTextBoxStyle (bound.getTextBoxPosition(), false, bound.getTextBoxWidth(), bound.getTextBoxHeight());
        knob.setNumDecimalPlacesToDisplay (bound.getNumDecimalPlacesToDisplay());
        knob.setTextValueSuffix (bound.getTextValueSuffix());

        const juce::AudioProcessorValueTreeState::SliderAttachment unbound (
            withoutDecay.state, k == decayKnob ? "DECAY" : "SENSITIVITY", knob);

        // With no parameter found, the slider keeps a plain slider's own 0 to 10 range along with
        // the decimals and suffix copied above.
        EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), 10.0);
        EXPECT_EQ (valueBoxText (knob), k == decayKnob ? "0 ms" : "0.00");

        // The slider is given a size before type() is called, and type() asserts that a text
        // editor opens on it.
        knob.setSize (120, 172);
        type (knob, "5");
        // The typed 5 stays as it is, because there is no parameter to snap or limit it.
        EXPECT_EQ (valueBoxText (knob), k == decayKnob ? "5 ms" : "5.00");
    }

    // No begin, value or end reached MATERIAL from either unbound knob.
    EXPECT_TRUE (host.take().empty());
}

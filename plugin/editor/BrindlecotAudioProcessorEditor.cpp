/*
 * Builds the plug-in window: a coloured header band holding the title and maker labels, above
 * three columns that each put a caption over a rotary knob bound to one parameter. The constructor
 * styles every child, binds each knob through a slider attachment and sets the size last. After
 * that, resized places the children and paint draws only the background and band behind them. The
 * custom look-and-feel is installed on the window in the constructor and removed in the
 * destructor, and the children use it through their parent.
 */
#include "BrindlecotAudioProcessorEditor.h"

#include "BrindlecotAudioProcessor.h"

namespace
{
constexpr int editorWidth = 480;
constexpr int editorHeight = 260;
constexpr int headerHeight = 44;
} // namespace

BrindlecotAudioProcessorEditor::BrindlecotAudioProcessorEditor (BrindlecotAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processorRef (owner)
{
    // Children with no look-and-feel of their own use their parent's, so this one call styles
    // every label and knob.
    setLookAndFeel (&lookAndFeel);

    const auto monospaced = juce::Font::getDefaultMonospacedFontName();
    const juce::BorderSize<int> noBorder (0);

    titleLabel.setText ("BRINDLECOT", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (monospaced, 22.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (HarrowickColours::titleText));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setBorderSize (noBorder);
    addAndMakeVisible (titleLabel);

    makerLabel.setText ("OSPEL", juce::dontSendNotification);
    makerLabel.setFont (juce::Font (monospaced, 13.0f, juce::Font::bold));
    makerLabel.setColour (juce::Label::textColourId, juce::Colour (HarrowickColours::titleText));
    makerLabel.setJustificationType (juce::Justification::centredRight);
    makerLabel.setBorderSize (noBorder);
    addAndMakeVisible (makerLabel);

    setupCaptionLabel (materialLabel, "MATERIAL");
    setupCaptionLabel (decayLabel, "DECAY");
    setupCaptionLabel (sensitivityLabel, "SENSITIVITY");

    setupRotarySlider (materialSlider, {}, 2);
    setupRotarySlider (decaySlider, " ms", 0);
    setupRotarySlider (sensitivitySlider, {}, 2);

    // A parameter ID the state does not hold leaves that knob unbound.
    auto& state = processorRef.parameters;
    // The attachment takes over the knob's range and value from the parameter and keeps the two in
    // step both ways; each knob is styled above before its attachment is made.
    materialAttachment = std::make_unique<SliderAttachment> (state, "MATERIAL", materialSlider);
    decayAttachment = std::make_unique<SliderAttachment> (state, "DECAY", decaySlider);
    sensitivityAttachment = std::make_unique<SliderAttachment> (state, "SENSITIVITY", sensitivitySlider);

    // The size change runs resized, which places children that must already exist.
    setSize (editorWidth, editorHeight);
}

BrindlecotAudioProcessorEditor::~BrindlecotAudioProcessorEditor()
{
    // Clears the pointer before the lookAndFeel member is destroyed, so the window never refers to
    // a destroyed object.
    setLookAndFeel (nullptr);
}

void BrindlecotAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (HarrowickColours::background));
    g.setColour (juce::Colour (HarrowickColours::titleBand));
    // The band is clipped to the window height, so a window shorter than 44 px is band colour
    // throughout.
    g.fillRect (juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), headerHeight)).toFloat());
}

void BrindlecotAudioProcessorEditor::resized()
{
    constexpr int bandMarginX = 16;
    constexpr int bandMarginY = 6;
    constexpr int bodyMarginX = 16;
    constexpr int bodyMarginY = 12;
    constexpr int numColumns = 3;
    constexpr int captionHeight = 20;
    constexpr int knobPaddingX = 8;
    constexpr int maxKnobWidth = 120;

    auto bounds = getLocalBounds();

    auto band = bounds.removeFromTop (headerHeight).reduced (bandMarginX, bandMarginY);
    // At the fixed 480 x 260 size the band is 448 x 32 after its margins; the title takes 298 px
    // (two thirds, rounded down) and the maker label the remaining 150.
    titleLabel.setBounds (band.removeFromLeft (band.getWidth() * 2 / 3));
    makerLabel.setBounds (band);

    const auto body = bounds.reduced (bodyMarginX, bodyMarginY);
    // For the 448 x 192 body each column is 149 px (448 / 3 rounded down, leaving 1 px spare at
    // the right), and each knob is 172 px tall below its 20 px caption.
    const int columnWidth = body.getWidth() / numColumns;
    const int knobHeight = body.getHeight() - captionHeight;

    const auto layoutColumn =
        [&body, &columnWidth, &knobHeight] (int i, juce::Label& caption, juce::Slider& knob)
    {
        juce::Rectangle<int> column (body.getX() + i * columnWidth, body.getY(), columnWidth, body.getHeight());
        caption.setBounds (column.removeFromTop (captionHeight));
        // Capped at 120 px, so here the knob is 120 px wide rather than 141, centred in its
        // column.
        const int knobWidth = juce::jmin (columnWidth - knobPaddingX, maxKnobWidth);
        knob.setBounds (column.withSizeKeepingCentre (knobWidth, knobHeight));
    };

    layoutColumn (0, materialLabel, materialSlider);
    layoutColumn (1, decayLabel, decaySlider);
    layoutColumn (2, sensitivityLabel, sensitivitySlider);
}

void BrindlecotAudioProcessorEditor::setupCaptionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (HarrowickColours::labelText));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

void BrindlecotAudioProcessorEditor::setupRotarySlider (juce::Slider& slider, const juce::String& suffix, int decimals)
{
    constexpr int valueBoxWidth = 84;
    constexpr int valueBoxHeight = 18;

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    // Affects only the text in the value box, not the stored value.
    slider.setNumDecimalPlacesToDisplay (decimals);

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);

    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (HarrowickColours::valueBoxText));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (HarrowickColours::valueBoxBackground));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (HarrowickColours::valueBoxOutline));
    addAndMakeVisible (slider);
}

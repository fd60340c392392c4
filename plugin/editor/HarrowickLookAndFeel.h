#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's palette, as 0xAARRGGBB values. The window paints the first two
// itself; the knob colours are fixed and no colour ID changes them.
namespace HarrowickColours
{
constexpr juce::uint32 background = 0xff1a222e;
constexpr juce::uint32 titleBand = 0xff5f8b86;
constexpr juce::uint32 titleText = 0xff16202b;
constexpr juce::uint32 labelText = 0xffd8dde2;
constexpr juce::uint32 valueBoxText = 0xffccd4db;
constexpr juce::uint32 valueBoxBackground = 0xff2b3643;
constexpr juce::uint32 valueBoxOutline = 0x00000000;

constexpr juce::uint32 knobTrack = 0xff38424f;
constexpr juce::uint32 knobValue = 0xffe9e5d9;
constexpr juce::uint32 knobBodyTop = 0xff3a4655;
constexpr juce::uint32 knobBodyBottom = 0xff29323f;
constexpr juce::uint32 knobOutline = 0xff141b24;
constexpr juce::uint32 knobPointer = 0xffe9e5d9;
} // namespace HarrowickColours

// Dark colours, one monospaced font for every label and combo box, and flat
// rotary knobs with a value arc.
class HarrowickLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HarrowickLookAndFeel();

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/*
 * Supplies the window's dark colour scheme and draws its knobs. The constructor registers default
 * colours for the window background, labels and slider value boxes, and label and combo box fonts
 * come from one 13 px plain monospaced font. drawRotarySlider paints, in order, a full track arc,
 * a value arc from the start angle to the current position, a vertically shaded body disc, its
 * outline and a pointer line, each layer over the ones before it.
 */
#include "HarrowickLookAndFeel.h"

#include <cmath>

namespace
{
juce::Font fixedFont()
{
    constexpr float heightPx = 13.0f;
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), heightPx, juce::Font::plain);
}
} // namespace

HarrowickLookAndFeel::HarrowickLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (HarrowickColours::background));
    setColour (juce::Label::textColourId, juce::Colour (HarrowickColours::labelText));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (HarrowickColours::valueBoxText));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (HarrowickColours::valueBoxBackground));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (HarrowickColours::valueBoxOutline));
}

juce::Font HarrowickLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return fixedFont();
}

juce::Font HarrowickLookAndFeel::getLabelFont (juce::Label&)
{
    return fixedFont();
}

void HarrowickLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    constexpr float insetPx = 6.0f;
    constexpr float knobGapPx = 4.0f;
    constexpr float arcOffsetPx = 6.0f;
    constexpr float arcThicknessPx = 3.0f;
    constexpr float noArcBelow = 0.001f;
    constexpr float outlineThicknessPx = 1.5f;
    constexpr float pointerThicknessPx = 2.4f;
    constexpr float pointerStart = 0.3f;
    constexpr float pointerEnd = 0.86f;

    const float left = (float) x + insetPx;
    const float top = (float) y + insetPx;
    // Clamped at zero, so an area narrower or shorter than the 12 px of insets gives no negative
    // size.
    const float w = juce::jmax (0.0f, (float) width - 2.0f * insetPx);
    const float h = juce::jmax (0.0f, (float) height - 2.0f * insetPx);
    // The body sits 4 px inside the smaller side: a 120 x 154 area leaves 108 x 142, so radius =
    // 54 - 4 = 50, with the centre 60 px from the left edge.
    const float radius = juce::jmin (w, h) / 2.0f - knobGapPx;
    const float cx = left + w / 2.0f;
    const float cy = top + h / 2.0f;
    // sliderPos runs from 0 to 1, so 0.5 puts the pointer half way between the start and end
    // angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The arc runs 6 px outside the body, in the gap and inset: at radius 56 with a 3 px stroke
    // its outer edge is 57.5 px from the centre, 2.5 px inside a 120 px wide area.
    const float arcRadius = radius + arcOffsetPx;
    const juce::PathStrokeType arcStroke (arcThicknessPx, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (HarrowickColours::knobTrack));
    g.strokePath (track, arcStroke);

    // Below this position the value arc would be of almost zero length, so only the track is
    // drawn.
    if (sliderPos > noArcBelow)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (juce::Colour (HarrowickColours::knobValue));
        g.strokePath (value, arcStroke);
    }

    const juce::Rectangle<float> body (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (HarrowickColours::knobBodyTop), cx, cy - radius,
                                             juce::Colour (HarrowickColours::knobBodyBottom), cx,
                                             (cy - radius) + 2.0f * radius, false));
    g.fillEllipse (body);

    g.setColour (juce::Colour (HarrowickColours::knobOutline));
    g.drawEllipse (body, outlineThicknessPx);

    // Angles run clockwise from twelve o'clock, so x adds the sine and y subtracts the cosine; the
    // line spans 30% to 86% of the radius.
    const float sine = std::sin (angle);
    const float cosine = std::cos (angle);
    g.setColour (juce::Colour (HarrowickColours::knobPointer));
    g.drawLine (cx + pointerStart * radius * sine, cy - pointerStart * radius * cosine, cx + pointerEnd * radius * sine,
                cy - pointerEnd * radius * cosine, pointerThicknessPx);
}

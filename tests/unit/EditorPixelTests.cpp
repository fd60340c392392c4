/*
 * Renders either the whole editor or the look-and-feel's rotary drawing alone into software
 * images, then checks single pixels against expected colours and geometry. The helpers turn a
 * polar position on a knob into pixel coordinates and pick pixels that a shape covers completely,
 * so exact colours can be compared despite anti-aliasing. Blended pixels are compared within a
 * tolerance instead. Knob checks rely on the layout at 480 x 260, where each knob's rotary area is
 * 120 x 154 with its origin given by knobOrigin. Parameter values are set through the processor
 * before each snapshot.
 */
#include "EditorTestSupport.h"
#include "HarrowickLookAndFeel.h"
#include "SoftwareSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace editortest;

namespace
{
// Opaque ARGB values. Background is the value the look-and-feel test expects for the window
// background, and valueBoxBackground the value it expects for the slider text-box background.
constexpr juce::uint32 background = 0xff1a222e;
constexpr juce::uint32 band = 0xff5f8b86;
constexpr juce::uint32 bandText = 0xff16202b;
constexpr juce::uint32 track = 0xff38424f;
constexpr juce::uint32 valueArc = 0xffe9e5d9;
constexpr juce::uint32 bodyTop = 0xff3a4655;
constexpr juce::uint32 bodyBottom = 0xff29323f;
constexpr juce::uint32 outline = 0xff141b24;
constexpr juce::uint32 pointer = 0xffe9e5d9;
constexpr juce::uint32 valueBoxBackground = 0xff2b3643;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;

// Geometry of a 120 x 172 knob: its rotary area is 120 x 154.
constexpr float centreX = 60.0f;
// Half of the 154 px rotary height; the 18 px value box below makes up the rest of the 172 px
// knob.
constexpr float centreY = 77.0f;
// Matches the radius the tiny-area test computes for a 120 px side: (120 − 12) / 2 − 4 = 50 for
// the body, plus 6 for the arc.
constexpr float arcRadius = 56.0f;
// Half the stroke width: the track is 3 px wide, the pointer 2.4 px.
constexpr float arcHalfWidth = 1.5f;
constexpr float bodyRadius = 50.0f;
// Pointer extent, measured from the centre along the knob's angle.
constexpr float pointerFrom = 15.0f;
constexpr float pointerTo = 43.0f;
constexpr float pointerHalfWidth = 1.2f;

// Example: centre (60, 77), angle 2π and distance 56 give (60, 21), the top of the arc.
juce::Point<float> onAngle (juce::Point<float> centre, float angle, float distance)
{
    return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
}

// Pixel (x, y) spans x to x + 1 and y to y + 1, so these are its square's four corners.
std::array<juce::Point<float>, 4> corners (juce::Point<int> pixel)
{
    const auto p = pixel.toFloat();
    return { p, p + juce::Point<float> (1, 0), p + juce::Point<float> (0, 1), p + juce::Point<float> (1, 1) };
}

// A pixel next to the given point that the shape covers completely, so its
// colour is the shape's own and not an anti-aliased blend.
std::optional<juce::Point<int>> coveredPixelNear (juce::Point<float> point,
                                                  const std::function<bool (juce::Point<float>)>& inside)
{
    // For these positive coordinates toInt drops the fraction, so the search starts from the pixel
    // containing the point. The nine pixels around it are tried row by row, and the first fully
    // covered one is returned.
    const auto base = point.toInt();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const juce::Point<int> pixel (base.x + dx, base.y + dy);
            bool all = true;
            for (auto c : corners (pixel))
                all = all && inside (c);
            // All four corners inside proves full coverage for the pointer's straight strip. For
            // the arc, the margin in arcPixel exceeds the inner edge's curvature across a single
            // pixel.
            if (all)
                return pixel;
        }
    // No covered pixel within one step. Callers ASSERT on this, so a thinner shape fails outright
    // instead of having a blended pixel read.
    return std::nullopt;
}

std::optional<juce::Point<int>> arcPixel (juce::Point<float> centre, float angle)
{
    // Pulls the accepted ring in by 0.1 px on each side, leaving 2.8 of the 3 px, so pixels
    // touched by the anti-aliased edge are rejected.
    constexpr float margin = 0.1f;
    return coveredPixelNear (onAngle (centre, angle, arcRadius),
                             [centre] (juce::Point<float> c)
                             {
                                 const auto d = c.getDistanceFrom (centre);
                                 return d > arcRadius - arcHalfWidth + margin && d < arcRadius + arcHalfWidth - margin;
                             });
}

std::optional<juce::Point<int>> pointerPixel (juce::Point<float> centre, float angle, float distance)
{
    constexpr float margin = 0.1f;
    // Unit vector in the pointer's direction: a is the distance along it, and across is the
    // distance from its centre line (a 2D cross product).
    const juce::Point<float> along (std::sin (angle), -std::cos (angle));
    return coveredPixelNear (onAngle (centre, angle, distance),
                             [=] (juce::Point<float> c)
                             {
                                 const auto v = c - centre;
                                 const auto a = v.x * along.x + v.y * along.y;
                                 const auto across = std::abs (v.x * along.y - v.y * along.x);
                                 return across < pointerHalfWidth - margin && a > pointerFrom + margin &&
                                     a < pointerTo - margin;
                             });
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Largest difference over all four channels, alpha included; for example, channels off by 1,
    // 0, 2 and 0 give a worst of 2, which passes a tolerance of 2.
    const auto off = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    const auto worst = juce::jmax (
        juce::jmax (off (actual.getRed(), expected.getRed()), off (actual.getGreen(), expected.getGreen())),
        juce::jmax (off (actual.getBlue(), expected.getBlue()), off (actual.getAlpha(), expected.getAlpha())));
    if (worst <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true) << " is not within " << tolerance
                                         << " of 0x" << expected.toDisplayString (true);
}

// True when every channel lies between the two colours': an anti-aliased blend.
bool isBetween (juce::Colour c, juce::Colour a, juce::Colour b)
{
    const auto within = [] (juce::uint8 v, juce::uint8 x, juce::uint8 y)
    { return v >= juce::jmin (x, y) && v <= juce::jmax (x, y); };
    // Alpha must be full: the band is opaque, so any blend of text over it is too.
    return within (c.getRed(), a.getRed(), b.getRed()) && within (c.getGreen(), a.getGreen(), b.getGreen()) &&
        within (c.getBlue(), a.getBlue(), b.getBlue()) && c.getAlpha() == 0xff;
}

juce::Colour bodyAt (float yInKnob)
{
    // t runs from 0 at the body's top edge (y 27) to 1 at its bottom (y 127); row 77 is sampled at
    // its centre, 77.5, giving t = 0.505.
    const auto t = (yInKnob - (centreY - bodyRadius)) / (2.0f * bodyRadius);
    return juce::Colour (bodyTop).interpolatedWith (juce::Colour (bodyBottom), t);
}

void setAllKnobs (const OpenEditor& open, float normalised)
{
    // All three knobs get the same value, so one angle serves every column.
    for (const auto* id : { "MATERIAL", "DECAY", "SENSITIVITY" })
        open.parameter (id).setValueNotifyingHost (normalised);
}

juce::Point<int> knobOrigin (int column)
{
    // Top-left corners of the knobs at the opening size: x 30, 179 and 328 at y 76, as the layout
    // test expects.
    return { 30 + 149 * column, 76 };
}
} // namespace

TEST (EditorPixels, TitleBandCoversTheTopFortyFourRows)
{
    const OpenEditor open;
    const auto image = softwareSnapshot (*open.editor);
    // Label rectangles are read from the editor, so the band check follows the layout instead of
    // fixing its numbers here.
    const auto titleArea = open.child (title).getBounds();
    const auto makerArea = open.child (maker).getBounds();

    int textPixels = 0;
    // 44 rows: the labels span y 6 to 38, with 6 px of band above and below.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 480; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (titleArea.contains (x, y) || makerArea.contains (x, y))
            {
                // Only the dark text draws here, over the band.
                const auto onBand = c == juce::Colour (band);
                textPixels += onBand ? 0 : 1;
                if (!onBand)
                {
                    ASSERT_TRUE (isBetween (c, juce::Colour (bandText), juce::Colour (band)))
                        << x << ", " << y << ": 0x" << c.toDisplayString (true);
                }
            }
            else
            {
                // ASSERT ends the scan at the first wrong pixel instead of reporting thousands.
                ASSERT_EQ (c, juce::Colour (band)) << x << ", " << y;
            }
        }

    // Guards against a band with no text, which the checks above would accept.
    EXPECT_GT (textPixels, 50);

    // With no border, the title starts at its label's left edge and the
    // maker's name ends at its label's right edge (glyph bearings aside).
    int firstInk = 480, lastInk = -1;
    // Every non-band pixel in the band was shown above to be text, so the extremes of the ink mark
    // the title's left and the maker's right.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 480; ++x)
            if (image.getPixelAt (x, y) != juce::Colour (band))
            {
                firstInk = juce::jmin (firstInk, x);
                lastInk = juce::jmax (lastInk, x);
            }
    // The title starts at x 16 and the maker ends at 464, so ink must start within 16 to 18 and
    // end within 461 to 463.
    EXPECT_GE (firstInk, titleArea.getX());
    EXPECT_LE (firstInk, titleArea.getX() + 2);
    EXPECT_LE (lastInk, makerArea.getRight() - 1);
    EXPECT_GE (lastInk, makerArea.getRight() - 3);
}

TEST (EditorPixels, BackgroundShowsWhereNoChildDraws)
{
    const OpenEditor open;
    const auto image = softwareSnapshot (*open.editor);

    // Starts below the band. Pixels inside any child's bounds are skipped, since the child paints
    // those.
    for (int y = 44; y < 260; ++y)
        for (int x = 0; x < 480; ++x)
        {
            bool underChild = false;
            for (int i = 0; i < numChildren; ++i)
                underChild = underChild || open.child (i).getBounds().contains (x, y);
            if (!underChild)
            {
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colour (background)) << x << ", " << y;
            }
        }

    for (int column = 0; column < 3; ++column)
    {
        SCOPED_TRACE (column);
        const auto knob = knobOrigin (column);
        // The gap of the track at 6 o'clock, and the value box away from its text.
        EXPECT_EQ (image.getPixelAt (knob.x + 60, knob.y + 77 + 56), juce::Colour (background));
        // Pixels just inside the value box's top-left and bottom-right, away from its centred
        // text, show the plain box fill.
        EXPECT_EQ (image.getPixelAt (48 + 149 * column + 1, 231), juce::Colour (valueBoxBackground));
        EXPECT_EQ (image.getPixelAt (48 + 149 * column + 82, 246), juce::Colour (valueBoxBackground));
    }
}

TEST (EditorPixels, KnobsDrawTrackValueBodyOutlineAndPointer)
{
    struct Case
    {
        float position;
        juce::uint32 at9, at12, at3; // arc colour at 9, 12 and 3 o'clock
    };
    // A colour of 0 means "not checked" and is skipped below. At 0 the ring is all track; at 1 the
    // value arc covers all of it.
    const Case cases[] = {
        { 0.0f, track, track, track },
        { 0.5f, valueArc, 0, track }, // 12 o'clock is the value arc's rounded end
        { 1.0f, valueArc, valueArc, valueArc },
    };

    const OpenEditor open;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("position " + juce::String (c.position));
        setAllKnobs (open, c.position);
        // A fresh snapshot for each position, taken after the parameters change.
        const auto image = softwareSnapshot (*open.editor);
        // Position 0.5 gives 1.2π + 0.5 × 1.6π = 2π, straight up; 1.0 gives 2.8π.
        const float angle = startAngle + c.position * (endAngle - startAngle);

        for (int column = 0; column < 3; ++column)
        {
            SCOPED_TRACE ("knob " + juce::String (column));
            const auto origin = knobOrigin (column);
            const juce::Point<float> centre (origin.toFloat() + juce::Point<float> (centreX, centreY));
            const auto pixel = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

            const std::pair<float, juce::uint32> arcs[] = { { 1.5f * pi, c.at9 },
                                                            { 2.0f * pi, c.at12 },
                                                            { 2.5f * pi, c.at3 } };
            for (const auto& [arcAngle, colour] : arcs)
            {
                if (colour == 0)
                    continue;
                const auto p = arcPixel (centre, arcAngle);
                ASSERT_TRUE (p.has_value());
                EXPECT_EQ (pixel (*p), juce::Colour (colour)) << "arc at " << arcAngle / pi << " pi";
            }

            // Body: a vertical linear gradient, the same across a row.
            const auto bodyA = juce::Point<int> (origin.x + 75, origin.y + 50);
            const auto bodyB = juce::Point<int> (origin.x + 45, origin.y + 110);
            // Tolerance 2 allows for rounding in the gradient fill. The two points are 60 rows
            // apart, so their colours must also differ.
            EXPECT_TRUE (colourNear (pixel (bodyA), bodyAt (50.5f), 2));
            EXPECT_TRUE (colourNear (pixel (bodyB), bodyAt (110.5f), 2));
            EXPECT_NE (pixel (bodyA), pixel (bodyB));
            // Row 77 through the centre, at four x positions inside the body: equal colours show
            // the gradient has no horizontal part. At these three positions the pointer, starting
            // 15 px out, never reaches this row.
            for (const int x : { 12, 36, 84, 107 })
                EXPECT_EQ (pixel ({ origin.x + x, origin.y + 77 }), pixel ({ origin.x + 60, origin.y + 77 })) << x;

            // Outline: 1.5 px centred on radius 50. At 3 and 9 o'clock it covers
            // three quarters of the body's last pixel and of the first outside it.
            const auto inner = bodyAt (77.5f).interpolatedWith (juce::Colour (outline), 0.75f);
            // Outside the body the stroke blends with background instead. Pixel 109 spans 49 to 50
            // px from the centre, of which the stroke (49.25 to 50.75) covers 0.75; 110, 10 and 9
            // follow the same pattern.
            const auto outer = juce::Colour (background).interpolatedWith (juce::Colour (outline), 0.75f);
            EXPECT_TRUE (colourNear (pixel ({ origin.x + 109, origin.y + 77 }), inner, 3));
            EXPECT_TRUE (colourNear (pixel ({ origin.x + 10, origin.y + 77 }), inner, 3));
            EXPECT_TRUE (colourNear (pixel ({ origin.x + 110, origin.y + 77 }), outer, 3));
            EXPECT_TRUE (colourNear (pixel ({ origin.x + 9, origin.y + 77 }), outer, 3));

            // Pointer: solid from 15 to 43 px along the angle, body beyond both ends.
            for (const float d : { 17.0f, 29.0f, 41.0f })
            {
                const auto p = pointerPixel (centre, angle, d);
                ASSERT_TRUE (p.has_value()) << d;
                EXPECT_EQ (pixel (*p), juce::Colour (pointer)) << "pointer at " << d;
            }
            // 10 lies between the centre and the pointer's start; 47 lies between its end and the
            // body's edge at 50. The expected colour is the gradient at that pixel's row centre.
            for (const float d : { 10.0f, 47.0f })
            {
                const auto p = onAngle (centre, angle, d).toInt();
                EXPECT_TRUE (colourNear (pixel (p), bodyAt ((float) (p.y - origin.y) + 0.5f), 2))
                    << "no pointer at " << d;
            }
        }
    }
}

TEST (EditorPixels, PointerAtHalfRunsStraightUpFromFifteenToFortyThree)
{
    const OpenEditor open;
    setAllKnobs (open, 0.5f);
    const auto image = softwareSnapshot (*open.editor);

    // MATERIAL's knob: the pointer covers x 58.8 to 61.2 and y 34 to 62.
    const auto origin = knobOrigin (0);
    // Columns 59 and 60 and rows 35 to 61 lie fully inside the pointer (58.8 to 61.2 across, 34 to
    // 62 down), so they must be pure pointer colour.
    for (int y = 35; y < 62; ++y)
    {
        SCOPED_TRACE (y);
        EXPECT_EQ (image.getPixelAt (origin.x + 59, origin.y + y), juce::Colour (pointer));
        EXPECT_EQ (image.getPixelAt (origin.x + 60, origin.y + y), juce::Colour (pointer));
    }
    // Rows 32 and 63 lie wholly outside 34 to 62.
    EXPECT_NE (image.getPixelAt (origin.x + 60, origin.y + 32), juce::Colour (pointer));
    EXPECT_NE (image.getPixelAt (origin.x + 60, origin.y + 63), juce::Colour (pointer));
}

TEST (EditorPixels, NoValueArcUpToOneThousandth)
{
    HarrowickLookAndFeel lookAndFeel;
    juce::Slider slider;

    const auto render = [&] (float position)
    {
        // Draws only the rotary part, at 120 x 154, onto an opaque background with a default
        // slider and no editor.
        juce::Image image (juce::Image::ARGB, 120, 154, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (background));
        lookAndFeel.drawRotarySlider (g, 0, 0, 120, 154, position, startAngle, endAngle, slider);
        return image;
    };

    // Pixels of the track around its start, beyond the body and the pointer.
    const auto startRegionDiffers = [] (const juce::Image& a, const juce::Image& b)
    {
        const juce::Point<float> centre (centreX, centreY);
        // Start of the track at 1.2π, a little past 7 o'clock.
        const auto start = onAngle (centre, startAngle, arcRadius);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (start) < 5.0f &&
                    a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    const auto atZero = render (0.0f);
    // At both 0.0005 and 0.001 the region matches position 0, so no value arc is drawn at or below
    // 0.001.
    EXPECT_FALSE (startRegionDiffers (atZero, render (0.0005f)));
    EXPECT_FALSE (startRegionDiffers (atZero, render (0.001f)));
    // The next float above 0.001 must already draw it: the threshold is strictly greater than
    // 0.001.
    EXPECT_TRUE (startRegionDiffers (atZero, render (std::nextafter (0.001f, 1.0f))));
    EXPECT_TRUE (startRegionDiffers (atZero, render (0.01f)));
}

TEST (EditorPixels, TinyRotaryAreasDrawWithinBounds)
{
    HarrowickLookAndFeel lookAndFeel;
    juce::Slider slider;

    // Below 12 px the reduced area is empty and R = -4 (arcs of radius 2);
    // at 20 px R = 0 and the body has no size.
    for (const int size : { 0, 5, 11, 20 })
    {
        SCOPED_TRACE (size);
        // Cleared to transparent, with the drawing shifted by 10 px, so anything drawn up to 10 px
        // outside the given area still lands in the image and is checked.
        juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
        {
            // The Graphics ends with this block, before the pixels are read.
            juce::Graphics g (image);
            g.setOrigin (10, 10);
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, 1.0f, startAngle, endAngle, slider);
        }
        // Nothing is drawn further than the arc's stroke from the centre.
        const juce::Point<float> centre (10.0f + juce::jmax (6.0f, size / 2.0f),
                                         10.0f + juce::jmax (6.0f, size / 2.0f));
        // The centre stays at 16 for sides under 12. Worked: size 0 gives radius 0 − 4 + 6 = 2
        // around (16, 16); size 20 gives 4 − 4 + 6 = 6 around (20, 20). Any visible pixel must lie
        // within that radius plus 3 px of stroke and anti-aliasing.
        const float radius = juce::jmax (0.0f, size - 12.0f) / 2.0f - 4.0f + 6.0f;
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                {
                    ++drawn;
                    EXPECT_LT (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre),
                               std::abs (radius) + 3.0f)
                        << x << ", " << y;
                }
        // At least one pixel must be drawn, so an empty drawing cannot pass.
        EXPECT_GT (drawn, 0);
    }
}

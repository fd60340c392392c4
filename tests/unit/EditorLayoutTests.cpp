/*
 * Checks where the editor puts its eight children at its opening size and at many others,
 * including degenerate ones. Each test builds a processor and its editor through OpenEditor. It
 * reads children by their index in the editortest Child enum, so that enum must follow the order
 * of the editor's children. Expected rectangles are literal tables, so a change to margins, band
 * height or column split shows up as a failure named by SCOPED_TRACE for each size and child. The
 * last test attaches listeners to every child to show that laying out again at an unchanged size
 * moves nothing.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace editortest;

namespace
{
using Bounds = juce::Rectangle<int>;

// One editor size and the rectangle each child must get at it, in editor coordinates.
struct LayoutCase
{
    // Shown by SCOPED_TRACE when a rectangle differs, so the report says which edge case failed.
    const char* name;
    // Passed straight to setSize; zero and sizes smaller than the margins are included, and their
    // expected rectangles never have a negative width or height.
    int width, height;
    // title, maker, then caption and knob of each column, in setBounds order
    std::array<Bounds, 8> expected;
};

// Children in the order the layout places them.
constexpr std::array<int, 8> placementOrder { title,        maker,     materialCaption,    materialKnob,
                                              decayCaption, decayKnob, sensitivityCaption, sensitivityKnob };
// Trace names for placementOrder, index for index; the two arrays must be edited together.
constexpr std::array<const char*, 8> placementNames { "titleLabel",       "makerLabel",       "materialLabel",
                                                      "materialSlider",   "decayLabel",       "decaySlider",
                                                      "sensitivityLabel", "sensitivitySlider" };

// Counts every move-or-resize notification a child sends, so a layout pass that changes a child's
// bounds, even briefly, shows as a nonzero count.
struct MoveCounter : juce::ComponentListener
{
    int moves = 0;
    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        ++moves;
    }
};
} // namespace

TEST (EditorLayout, OpensAtItsFixedSize)
{
    const OpenEditor open;
    EXPECT_EQ (open.editor->getWidth(), 480);
    EXPECT_EQ (open.editor->getHeight(), 260);
    EXPECT_FALSE (open.editor->isResizable());
    // ASSERT rather than EXPECT: with a different child count, the indices used by every other
    // test would point at the wrong components.
    ASSERT_EQ (open.editor->getNumChildComponents(), numChildren);
}

TEST (EditorLayout, PlacesEveryChildForTheGivenSize)
{
    // Worked at 480 x 260: the 16 px margins leave a 448 px body, split into three 149 px columns
    // at x 16, 165 and 314 with one pixel unused. Each 120 px knob sits 14 px into its column, and
    // the band's 298 + 150 px labels fill the same 448 px. Captions start at y 56, 12 px below the
    // 44 px band, and knobs run from 76 to 248, leaving 12 px below. At 400 wide the body is 368:
    // columns of 122, knobs of 114 inset by 4, and labels of 245 + 123.
    const std::vector<LayoutCase> cases {
        { "480 x 260, the window's own size",
          480,
          260,
          { { { 16, 6, 298, 32 },
              { 314, 6, 150, 32 },
              { 16, 56, 149, 20 },
              { 30, 76, 120, 172 },
              { 165, 56, 149, 20 },
              { 179, 76, 120, 172 },
              { 314, 56, 149, 20 },
              { 328, 76, 120, 172 } } } },
        { "lower than the title band: band takes all, body and knobs collapse below",
          480,
          30,
          { { { 16, 6, 298, 18 },
              { 314, 6, 150, 18 },
              { 16, 42, 149, 0 },
              { 30, 52, 120, 0 },
              { 165, 42, 149, 0 },
              { 179, 52, 120, 0 },
              { 314, 42, 149, 0 },
              { 328, 52, 120, 0 } } } },
        { "band only, 10 high: its labels get no height",
          480,
          10,
          { { { 16, 6, 298, 0 },
              { 314, 6, 150, 0 },
              { 16, 22, 149, 0 },
              { 30, 32, 120, 0 },
              { 165, 22, 149, 0 },
              { 179, 32, 120, 0 },
              { 314, 22, 149, 0 },
              { 328, 32, 120, 0 } } } },
        { "body 0 high (editor 44 high)",
          480,
          44,
          { { { 16, 6, 298, 32 },
              { 314, 6, 150, 32 },
              { 16, 56, 149, 0 },
              { 30, 66, 120, 0 },
              { 165, 56, 149, 0 },
              { 179, 66, 120, 0 },
              { 314, 56, 149, 0 },
              { 328, 66, 120, 0 } } } },
        { "body 7 high, below a caption's height",
          480,
          75,
          { { { 16, 6, 298, 32 },
              { 314, 6, 150, 32 },
              { 16, 56, 149, 7 },
              { 30, 69, 120, 0 },
              { 165, 56, 149, 7 },
              { 179, 69, 120, 0 },
              { 314, 56, 149, 7 },
              { 328, 69, 120, 0 } } } },
        { "body exactly a caption high: knobs of height 0 under the captions",
          480,
          88,
          { { { 16, 6, 298, 32 },
              { 314, 6, 150, 32 },
              { 16, 56, 149, 20 },
              { 30, 76, 120, 0 },
              { 165, 56, 149, 20 },
              { 179, 76, 120, 0 },
              { 314, 56, 149, 20 },
              { 328, 76, 120, 0 } } } },
        { "narrower than the margins: every width 0, knobs at x 20",
          20,
          260,
          { { { 16, 6, 0, 32 },
              { 16, 6, 0, 32 },
              { 16, 56, 0, 20 },
              { 20, 76, 0, 172 },
              { 16, 56, 0, 20 },
              { 20, 76, 0, 172 },
              { 16, 56, 0, 20 },
              { 20, 76, 0, 172 } } } },
        { "narrower than 416: knobs are column width less 8",
          400,
          260,
          { { { 16, 6, 245, 32 },
              { 261, 6, 123, 32 },
              { 16, 56, 122, 20 },
              { 20, 76, 114, 172 },
              { 138, 56, 122, 20 },
              { 142, 76, 114, 172 },
              { 260, 56, 122, 20 },
              { 264, 76, 114, 172 } } } },
        { "body 449 wide: two pixels left over, title truncated to 299",
          481,
          260,
          { { { 16, 6, 299, 32 },
              { 315, 6, 150, 32 },
              { 16, 56, 149, 20 },
              { 30, 76, 120, 172 },
              { 165, 56, 149, 20 },
              { 179, 76, 120, 172 },
              { 314, 56, 149, 20 },
              { 328, 76, 120, 172 } } } },
        { "body 451 wide: one pixel left over, odd space beside the knobs",
          483,
          260,
          { { { 16, 6, 300, 32 },
              { 316, 6, 151, 32 },
              { 16, 56, 150, 20 },
              { 31, 76, 120, 172 },
              { 166, 56, 150, 20 },
              { 181, 76, 120, 172 },
              { 316, 56, 150, 20 },
              { 331, 76, 120, 172 } } } },
        { "nothing at all",
          0,
          0,
          { { { 16, 6, 0, 0 },
              { 16, 6, 0, 0 },
              { 16, 12, 0, 0 },
              { 20, 22, 0, 0 },
              { 16, 12, 0, 0 },
              { 20, 22, 0, 0 },
              { 16, 12, 0, 0 },
              { 20, 22, 0, 0 } } } },
    };

    // One editor serves every case. Consecutive sizes all differ, so each setSize changes the size
    // and lays the children out again, while the first case checks the layout made on opening.
    const OpenEditor open;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        open.editor->setSize (c.width, c.height);
        for (size_t i = 0; i < placementOrder.size(); ++i)
        {
            SCOPED_TRACE (placementNames[i]);
            EXPECT_EQ (open.child (placementOrder[i]).getBounds(), c.expected[i]);
        }
    }
}

// Traced: the 84 x 18 box centred in a 120 px knob starts (120 − 84) / 2 = 18 in, and 172 − 18 =
// 154 puts it on the knob's bottom edge.
TEST (EditorLayout, ValueBoxSitsCentredUnderTheKnob)
{
    const OpenEditor open;
    for (int column = 0; column < 3; ++column)
    {
        SCOPED_TRACE (column);
        // Relies on the three knobs being consecutive in the Child enum.
        auto& knob = open.knob (materialKnob + column);
        auto* box = valueBox (knob);
        ASSERT_NE (box, nullptr);
        // Value box bounds are relative to the knob, not to the editor.
        EXPECT_EQ (box->getBounds(), Bounds (18, 154, 84, 18));
        // In editor coordinates this is the knob's origin (30 + 149 × column, 76) plus (18, 154):
        // x 48, 197 and 346, y 230.
        EXPECT_EQ (open.editor->getLocalArea (&knob, box->getBounds()).getPosition(),
                   juce::Point<int> (48 + 149 * column, 230));
    }
}

TEST (EditorLayout, LayingOutAgainAtTheSameSizeMovesNothing)
{
    const OpenEditor open;

    std::array<Bounds, numChildren> before;
    // These listeners are removed at the end, before the array goes out of scope, which happens
    // before the editor and its children are destroyed.
    std::array<MoveCounter, numChildren> counters;
    for (int i = 0; i < numChildren; ++i)
    {
        before[(size_t) i] = open.child (i).getBounds();
        open.child (i).addComponentListener (&counters[(size_t) i]);
    }

    // Two ways to ask for a layout again: a direct resized() call, and setSize with the size the
    // editor already has.
    open.editor->resized();
    open.editor->setSize (480, 260);

    for (int i = 0; i < numChildren; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (open.child (i).getBounds(), before[(size_t) i]);
        // Zero moves means no layout pass gave the child a different rectangle, even one later
        // restored, which matching bounds alone would not show.
        EXPECT_EQ (counters[(size_t) i].moves, 0);
        open.child (i).removeComponentListener (&counters[(size_t) i]);
    }
}

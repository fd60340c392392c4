/*
 * Checks the custom look-and-feel on its own and as the editor uses it. It covers five colours
 * that differ from the dark scheme, and the one monospaced 13 px plain font it returns whatever a
 * label or combo box asks for. It also shows that rotary colour ids do not alter the knob, and
 * checks the text, colour, justification and border of each editor label. Most checks render
 * software images and compare them pixel by pixel with a reference component built to differ in
 * one property only. JUCE's LookAndFeel_V4 serves as a control where a test must show that the
 * difference would be visible.
 */
#include "EditorTestSupport.h"
#include "HarrowickLookAndFeel.h"
#include "SoftwareSnapshot.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
// The look-and-feel is detached before returning, so the component stops referring to an object
// the caller may destroy first.
juce::Image snapshotOf (juce::Component& c, juce::LookAndFeel& lookAndFeel)
{
    c.setLookAndFeel (&lookAndFeel);
    auto image = softwareSnapshot (c);
    c.setLookAndFeel (nullptr);
    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Different sizes fail at once; otherwise the first differing pixel ends the scan.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

::testing::AssertionResult isFixedFont (const juce::Font& font)
{
    // Matches JUCE's placeholder name for its default monospaced face rather than a resolved
    // system font, and requires exactly 13, so any scaling fails.
    if (font.getTypefaceName() == juce::Font::getDefaultMonospacedFontName() && font.getHeight() == 13.0f &&
        font.getStyleFlags() == juce::Font::plain)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << font.getTypefaceName() << " " << font.getHeight() << " style "
                                         << font.getStyleFlags();
}
} // namespace

TEST (LookAndFeel, SetsFiveColoursAndKeepsTheDarkSchemeElsewhere)
{
    const HarrowickLookAndFeel lookAndFeel;
    const juce::LookAndFeel_V4 dark;

    // Each id must equal its value here and differ from the dark scheme, which shows the
    // look-and-feel changes it.
    const std::pair<int, juce::uint32> changed[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff1a222e },
        { juce::Label::textColourId, 0xffd8dde2 },
        { juce::Slider::textBoxTextColourId, 0xffccd4db },
        { juce::Slider::textBoxBackgroundColourId, 0xff2b3643 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
    };
    for (const auto& [id, argb] : changed)
    {
        SCOPED_TRACE (juce::String::toHexString (id));
        EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (argb));
        EXPECT_NE (dark.findColour (id), juce::Colour (argb));
    }

    // A sample of ids left alone: each must match LookAndFeel_V4's default dark scheme.
    for (const int id : { (int) juce::Label::backgroundColourId, (int) juce::Label::outlineColourId,
                          (int) juce::Slider::rotarySliderFillColourId, (int) juce::Slider::thumbColourId,
                          (int) juce::TextEditor::highlightColourId, (int) juce::TextEditor::textColourId })
    {
        SCOPED_TRACE (juce::String::toHexString (id));
        EXPECT_EQ (lookAndFeel.findColour (id), dark.findColour (id));
    }
}

TEST (LookAndFeel, EveryLabelAndComboBoxGetsMonospacedThirteenPlain)
{
    HarrowickLookAndFeel lookAndFeel;
    // Pins the placeholder name that isFixedFont compares against.
    EXPECT_EQ (juce::Font::getDefaultMonospacedFontName(), "<Monospaced>");

    juce::Label plain, big;
    // A label holding 22 px bold italic sans still gets the fixed font, so the label's own font is
    // ignored.
    big.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 22.0f, juce::Font::bold | juce::Font::italic));
    EXPECT_TRUE (isFixedFont (lookAndFeel.getLabelFont (plain)));
    EXPECT_TRUE (isFixedFont (lookAndFeel.getLabelFont (big)));

    juce::ComboBox combo;
    EXPECT_TRUE (isFixedFont (lookAndFeel.getComboBoxFont (combo)));
}

TEST (LookAndFeel, TitleKeepsItsBoldFontButIsDrawnInThirteenPlain)
{
    const OpenEditor open;
    auto& titleLabel = open.label (title);
    auto& makerLabel = open.label (maker);

    // The fonts given to the labels are stored...
    EXPECT_EQ (titleLabel.getFont().getHeight(), 22.0f);
    EXPECT_TRUE (titleLabel.getFont().isBold());
    EXPECT_EQ (makerLabel.getFont().getHeight(), 13.0f);
    EXPECT_TRUE (makerLabel.getFont().isBold());

    // ...but drawing uses the look-and-feel's font: the title looks exactly
    // like a label that holds monospaced 13 plain.
    juce::Label reference;
    // This label copies everything the title shows except its font, so any difference between the
    // images can come only from the font.
    reference.setText (titleLabel.getText(), juce::dontSendNotification);
    reference.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    reference.setColour (juce::Label::textColourId, titleLabel.findColour (juce::Label::textColourId));
    reference.setJustificationType (titleLabel.getJustificationType());
    reference.setBorderSize (titleLabel.getBorderSize());
    reference.setSize (titleLabel.getWidth(), titleLabel.getHeight());

    HarrowickLookAndFeel lookAndFeel;
    // The title is drawn through the editor's look-and-feel, the reference through a fresh
    // instance.
    EXPECT_TRUE (sameImages (softwareSnapshot (titleLabel), snapshotOf (reference, lookAndFeel)));

    // Under JUCE's own look-and-feel the 22 bold font would show.
    juce::LookAndFeel_V4 dark;
    juce::Label boldTitle;
    boldTitle.setText (titleLabel.getText(), juce::dontSendNotification);
    boldTitle.setFont (titleLabel.getFont());
    boldTitle.setColour (juce::Label::textColourId, titleLabel.findColour (juce::Label::textColourId));
    boldTitle.setJustificationType (titleLabel.getJustificationType());
    boldTitle.setBorderSize (titleLabel.getBorderSize());
    boldTitle.setSize (titleLabel.getWidth(), titleLabel.getHeight());
    // Control: under V4 the label's font is used, so this pair must differ; otherwise the match
    // above could not tell fonts apart.
    EXPECT_FALSE (sameImages (snapshotOf (boldTitle, dark), snapshotOf (reference, dark)));
}

TEST (LookAndFeel, ValueBoxIsShownAndEditedInTheFixedFont)
{
    const OpenEditor open;
    auto& knob = open.knob (decayKnob);
    auto* box = valueBox (knob);
    ASSERT_NE (box, nullptr);

    // The same object as the editor's, not just the same type.
    EXPECT_EQ (&box->getLookAndFeel(), &open.editor->getLookAndFeel());
    EXPECT_NE (dynamic_cast<HarrowickLookAndFeel*> (&box->getLookAndFeel()), nullptr);

    // Opens the box's text editor so the typing font and colour can be read. hideTextBox (true)
    // closes it again and discards the text.
    knob.showTextBox();
    auto* typing = box->getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    EXPECT_TRUE (isFixedFont (typing->getFont()));
    // The typing field takes the same fill the look-and-feel test expects for the text-box
    // background.
    EXPECT_EQ (typing->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff2b3643));
    knob.hideTextBox (true);
}

TEST (LookAndFeel, RotaryColourIdsChangeNothingInTheKnob)
{
    // No text box, at 120 x 154, so the image holds only the rotary drawing at value 0.3.
    const auto makeKnob = [] (juce::Slider& s)
    {
        s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setRange (0.0, 1.0);
        s.setValue (0.3);
        s.setSize (120, 154);
    };

    HarrowickLookAndFeel lookAndFeel;
    juce::Slider plain;
    makeKnob (plain);
    const auto reference = snapshotOf (plain, lookAndFeel);

    const int rotaryIds[] = { juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                              juce::Slider::thumbColourId, juce::Slider::trackColourId,
                              juce::Slider::backgroundColourId };

    juce::Slider coloured;
    makeKnob (coloured);
    for (const int id : rotaryIds)
        coloured.setColour (id, juce::Colours::red);
    // The knob ignores these ids when they are set on the slider itself.
    EXPECT_TRUE (sameImages (reference, snapshotOf (coloured, lookAndFeel)));

    HarrowickLookAndFeel recoloured;
    for (const int id : rotaryIds)
        recoloured.setColour (id, juce::Colours::magenta);
    // The same holds when they are set on the look-and-feel. This reuses plain, whose
    // look-and-feel snapshotOf cleared.
    EXPECT_TRUE (sameImages (reference, snapshotOf (plain, recoloured)));
}

TEST (EditorWindow, LabelsCarryTheirTextsColoursAndBorders)
{
    struct Expected
    {
        int child;
        const char* text;
        juce::uint32 colour;
        juce::Justification justification;
        juce::BorderSize<int> border;
    };
    // Title and maker have no border, which lets the pixel test expect ink right at their edges;
    // captions keep 1 px top and bottom and 5 px left and right.
    const Expected expected[] = {
        { title, "BRINDLECOT", 0xff16202b, juce::Justification::centredLeft, juce::BorderSize<int> (0) },
        { maker, "OSPEL", 0xff16202b, juce::Justification::centredRight, juce::BorderSize<int> (0) },
        { materialCaption, "MATERIAL", 0xffd8dde2, juce::Justification::centred, { 1, 5, 1, 5 } },
        { decayCaption, "DECAY", 0xffd8dde2, juce::Justification::centred, { 1, 5, 1, 5 } },
        { sensitivityCaption, "SENSITIVITY", 0xffd8dde2, juce::Justification::centred, { 1, 5, 1, 5 } },
    };

    const OpenEditor open;
    EXPECT_NE (dynamic_cast<HarrowickLookAndFeel*> (&open.editor->getLookAndFeel()), nullptr);

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.text);
        auto& label = open.label (e.child);
        EXPECT_EQ (label.getText(), e.text);
        // The colour must be set on the label itself, not merely found through the look-and-feel.
        EXPECT_TRUE (label.isColourSpecified (juce::Label::textColourId));
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (e.colour));
        EXPECT_EQ (label.getJustificationType(), e.justification);
        EXPECT_EQ (label.getBorderSize(), e.border);
        EXPECT_FALSE (label.isEditable());
        // No background colour is set on any label, so the band or window background shows through
        // it.
        EXPECT_FALSE (label.isColourSpecified (juce::Label::backgroundColourId));
        EXPECT_EQ (&label.getLookAndFeel(), &open.editor->getLookAndFeel());
    }
}

/*
 * Drives a BrindlecotAudioProcessor through getStateInformation and setStateInformation to pin
 * down its saved block format and how loading handles bad or unusual input. A saved block is a
 * four-byte little-endian magic number, a four-byte little-endian text length, UTF-8 XML text and
 * a zero byte. xmlText checks that frame, and blockForBytes builds one by hand so tests can feed
 * crafted text, lengths and truncations. Parameters are set through the value tree state with host
 * notification and read back from its raw atomic values. Most load cases start from `before`, load
 * a block, then compare the values and the next save against `before` or an expected result.
 */
#include "BrindlecotAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The exact prefix every save is expected to start with, trailing space included. savedRoot strips
// it so cases compare only the root element.
constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// Plain values in each parameter's own units, not normalised, for MATERIAL, DECAY and SENSITIVITY.
struct Values
{
    float material;
    float decay;
    float sensitivity;
};

// The plain value is converted to the normalised 0..1 form and passed to setValueNotifyingHost, so
// it lands as it would if a host moved the control. ASSERT_NE returns only from this helper, so a
// missing id fails the test while the caller keeps running.
void set (BrindlecotAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Sets the three parameters in MATERIAL, DECAY, SENSITIVITY order.
void set (BrindlecotAudioProcessor& processor, const Values& v)
{
    set (processor, "MATERIAL", v.material);
    set (processor, "DECAY", v.decay);
    set (processor, "SENSITIVITY", v.sensitivity);
}

// Reads the raw atomic value the audio side sees rather than the normalised one.
float raw (const BrindlecotAudioProcessor& processor, const juce::String& id)
{
    if (const auto* value = processor.parameters.getRawParameterValue (id))
        return value->load();

    // A missing id records a failure and yields NaN, so any isfinite check on the result fails as
    // well.
    ADD_FAILURE() << "no parameter " << id;
    return std::numeric_limits<float>::quiet_NaN();
}

juce::MemoryBlock save (BrindlecotAudioProcessor& processor)
{
    // Starts from a fresh empty block, so the result holds only what getStateInformation wrote.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The XML text of a saved block, after checking the block's frame around it.
juce::String xmlText (const juce::MemoryBlock& block)
{
    // Nine bytes is the smallest possible frame: eight header bytes plus the terminator around
    // empty text. Anything shorter returns an empty string once the failure is recorded.
    EXPECT_GE (block.getSize(), 9u);
    if (block.getSize() < 9)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts only the text, so it must equal the size minus the 8 header bytes
    // and the terminator.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // Decodes exactly the bytes between the header and the terminator.
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) block.getSize() - 9);
}

// The root element of the next save, without the declaration.
juce::String savedRoot (BrindlecotAudioProcessor& processor)
{
    const auto text = xmlText (save (processor));
    EXPECT_TRUE (text.startsWith (declaration)) << text;
    // If the declaration is missing, fromFirstOccurrenceOf returns an empty string, so the
    // caller's comparison fails as well.
    return text.fromFirstOccurrenceOf (declaration, false, false);
}

// A block framed by hand: magic, length, text, terminator.
juce::MemoryBlock blockForBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    // OutputStream::writeInt writes little-endian, which matches the layout xmlText checks.
    out.writeInt (0x21324356);
    // The length counts the std::string's bytes, not characters, so invalid UTF-8 can be framed
    // exactly as given.
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Frames a juce::String as its UTF-8 bytes.
juce::MemoryBlock blockFor (const juce::String& xml)
{
    return blockForBytes (xml.toStdString());
}

// Overwrites only the length field at offset 4 and leaves the text and terminator alone, so the
// header can claim more or less than the data holds.
juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    // swapIfBigEndian keeps the stored bytes little-endian whatever the host's byte order.
    const auto le = juce::ByteOrder::swapIfBigEndian (length);
    block.copyFrom (&le, 4, 4);
    return block;
}

// Copies the first n bytes. n must not exceed the block's size.
juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t n)
{
    return juce::MemoryBlock (block.getData(), n);
}

// Adds bytes after the terminator, for checking that trailing data past the frame is ignored.
juce::MemoryBlock appended (juce::MemoryBlock block, const juce::MemoryBlock& more)
{
    block.append (more.getData(), more.getSize());
    return block;
}

// No escaping is done here or in param, so callers pass text that is already valid inside the
// markup.
juce::String params (const juce::String& children)
{
    return "<PARAMS>" + children + "</PARAMS>";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// The values each load case starts from. A rejected load must leave exactly these values and the
// same saved bytes.
const Values before { 0.25f, 100.0f, 0.75f };

// An ASCII character spelt as an overlong UTF-8 sequence of 2, 3 or 4 bytes.
std::string overlong (int bytes, char c)
{
    // The low six bits go in the last byte and the remaining bit in the byte before it. For '&'
    // (0x26), low is 0x80|0x26 = 0xA6 and high is 0, giving C0 A6, E0 80 A6 or F0 80 80 A6. These
    // padded forms are overlong, which UTF-8 forbids. The arithmetic assumes c is ASCII, so high
    // is 0 or 1.
    const auto low = (char) (0x80 | (c & 0x3f));
    const auto high = (char) (c >> 6);

    switch (bytes)
    {
        case 2:
            return { (char) (0xc0 | high), low };
        case 3:
            return { (char) 0xe0, (char) (0x80 | high), low };
        // Any count other than 2 or 3 gives the four-byte form.
        default:
            return { (char) 0xf0, (char) 0x80, (char) (0x80 | high), low };
    }
}

// A valid block whose every value differs from `before`.
const juce::String otherXml =
    params (param ("MATERIAL", "0.9") + param ("DECAY", "900.0") + param ("SENSITIVITY", "0.1"));
// The values otherXml should load to. SENSITIVITY 0.1 is saved back as its float's digits,
// 0.09999999403953552.
const Values other { 0.9f, 900.0f, 0.1f };

// `otherXml` with, before its end tag, `times` copies of: `prefix`, `c` spelt overlong, `suffix`.
juce::MemoryBlock withOverlong (int bytes, char c, const std::string& suffix, int times = 1,
                                const std::string& prefix = {})
{
    // Each repetition is prefix, overlong character, suffix. With times 600 and suffix "X/>", this
    // gives 600 would-be empty elements if the overlong '<' were read as markup.
    std::string inserted;
    for (int i = 0; i < times; ++i)
        inserted += prefix + overlong (bytes, c) + suffix;

    const auto xml = otherXml.toStdString();
    // Splicing in before the last end tag keeps the additions inside the root element.
    const auto end = xml.rfind ("</PARAMS>");
    return blockForBytes (xml.substr (0, end) + inserted + xml.substr (end));
}

// `otherXml` with a foreign attribute on its MATERIAL child holding `bytes`.
juce::MemoryBlock withForeignNote (const std::string& bytes)
{
    const auto xml = otherXml.toStdString();
    const std::string anchor = "value=\"0.9\"";
    // Splices the note attribute right after MATERIAL's value attribute. The anchor has to occur
    // in otherXml for the offset to be meaningful.
    const auto at = xml.find (anchor) + anchor.size();
    return blockForBytes (xml.substr (0, at) + " note=\"" + bytes + "\"" + xml.substr (at));
}

void expectValues (const BrindlecotAudioProcessor& processor, const Values& v)
{
    EXPECT_FLOAT_EQ (raw (processor, "MATERIAL"), v.material);
    EXPECT_FLOAT_EQ (raw (processor, "DECAY"), v.decay);
    EXPECT_FLOAT_EQ (raw (processor, "SENSITIVITY"), v.sensitivity);
}

// Counts every callback of both listener kinds: host-facing value and gesture changes, and the
// tree state's parameterChanged. A load that changes nothing must leave calls at 0.
struct CountingListener final
    : juce::AudioProcessorParameter::Listener
    , juce::AudioProcessorValueTreeState::Listener
{
    void parameterValueChanged (int, float) override
    {
        ++calls;
    }

    void parameterGestureChanged (int, bool) override
    {
        ++calls;
    }

    void parameterChanged (const juce::String&, float) override
    {
        ++calls;
    }

    int calls = 0;
};

// The ids looped over whenever every parameter needs the same check.
const juce::StringArray ids { "MATERIAL", "DECAY", "SENSITIVITY" };
} // namespace

// A fresh save has a root with no attributes and exactly three children, listed DECAY, MATERIAL,
// SENSITIVITY. Each child carries exactly two attributes, id then value.
TEST (StateSave, FreshProcessorListsDecayMaterialSensitivity)
{
    BrindlecotAudioProcessor processor;

    const auto xml = juce::parseXML (xmlText (save (processor)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 3);

    const char* order[] = { "DECAY", "MATERIAL", "SENSITIVITY" };
    for (int i = 0; i < 3; ++i)
    {
        const auto* child = xml->getChildElement (i);
        SCOPED_TRACE (order[i]);
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), order[i]);
    }

    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("value"), "0.5");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("value"), "0.5");
    // DECAY is checked only within a tolerance here, because its fresh stored float need not print
    // as exactly 250.0.
    EXPECT_NEAR (xml->getChildElement (0)->getDoubleAttribute ("value"), 250.0, 1.0e-4);
}

TEST (StateSave, WorkedExampleIsByteExact)
{
    BrindlecotAudioProcessor processor;
    // Setting DECAY to exactly 250.0f makes the text, and so the whole block, predictable.
    set (processor, "DECAY", 250.0f);
    ASSERT_EQ (raw (processor, "DECAY"), 250.0f);

    juce::MemoryBlock block;
    block.setSize (1000, true); // whatever the destination held goes
    processor.getStateInformation (block);

    const juce::String expectedText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"
                                     "<PARAM id=\"DECAY\" value=\"250.0\"/>"
                                     "<PARAM id=\"MATERIAL\" value=\"0.5\"/>"
                                     "<PARAM id=\"SENSITIVITY\" value=\"0.5\"/></PARAMS>");
    // The text is 160 bytes, so the frame must be 8 + 160 + 1 = 169 bytes.
    ASSERT_EQ (expectedText.getNumBytesAsUTF8(), 160u);

    ASSERT_EQ (block.getSize(), 169u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // The magic in little-endian order, then the length field holding the 160 text bytes.
    const juce::uint8 header[] = { 0x56, 0x43, 0x32, 0x21, 0xA0, 0x00, 0x00, 0x00 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (bytes[i], header[i]) << "byte " << i;
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), 160), expectedText);
    EXPECT_EQ (bytes[168], 0);
}

// Each number is written with enough digits to give back the stored float, and whole values keep a
// trailing ".0". For example, 0.3333f is not exactly 0.3333, so it is written as
// 0.333299994468689.
TEST (StateSave, WritesNumbersAsTheirFloatWithAllDigits)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    const std::vector<Case> cases {
        { "MATERIAL", 0.5f, "0.5" },
        { "MATERIAL", 0.0f, "0.0" },
        { "MATERIAL", 1.0f, "1.0" },
        { "DECAY", 250.0f, "250.0" },
        { "DECAY", 1234.5f, "1234.5" },
        { "MATERIAL", 0.3333f, "0.333299994468689" },
        { "MATERIAL", 0.0001f, "0.00009999999747378752" },
        { "DECAY", 123.4f, "123.4000015258789" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        BrindlecotAudioProcessor processor;
        set (processor, c.id, c.value);

        const auto xml = juce::parseXML (xmlText (save (processor)));
        ASSERT_NE (xml, nullptr);
        const auto* child = xml->getChildByAttribute ("id", c.id);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getStringAttribute ("value"), c.text);
    }
}

// Each case starts from `before`. It then expects one of two outcomes: nothing changes, saved
// bytes included, or the given values appear, optionally with an exact next root element.
TEST (StateLoad, MalformedAndUnusualBlocks)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        std::optional<Values> result; // none: nothing changes, the tree included
        juce::String nextSave {};     // the next save's root element, when it matters
    };

    const auto valid = blockFor (otherXml);
    // A zero 64-bit word followed by an identifier, appended after a valid block. Its expected
    // result `other` shows that bytes past the terminator are ignored.
    const auto record = []
    {
        juce::MemoryOutputStream out;
        out.writeInt64 (0);
        out.write ("JUCEPrivateData", 15);
        return out.getMemoryBlock();
    }();

    std::vector<Case> cases;
    // Each prefix of 0 to 8 bytes holds at most the header and no text, so all nine must be
    // rejected.
    for (size_t n = 0; n <= 8; ++n)
        cases.push_back ({ "first bytes only", firstBytes (valid, n), std::nullopt });

    auto wrongMagic = valid;
    // Changing a single magic byte is enough to reject an otherwise valid block.
    static_cast<char*> (wrongMagic.getData())[0] = 'W';

    // Outcomes worth noting: a length beyond the data still loads when the text itself is whole,
    // and a missing terminator loads. A lower-case root loads and is kept. Missing or
    // foreign-cased ids fall back to DECAY 250, and their children stay in the next save.
    // Out-of-range numbers and infinities clamp to the range ends, and words give the low end. NaN
    // texts keep the previous value. Text equal to the loaded value, such as "250", is kept as
    // written.
    const std::vector<Case> more {
        { "wrong magic", wrongMagic, std::nullopt },
        { "length 0", withLength (valid, 0), std::nullopt },
        { "length with its top bit set", withLength (valid, 0x80000000u | (juce::uint32) (valid.getSize() - 9)),
          std::nullopt },
        { "length beyond the data, text cut short", firstBytes (valid, valid.getSize() - 20), std::nullopt },
        { "length beyond the data, text whole", withLength (valid, 100000), other },
        { "empty text", blockFor (""), std::nullopt },
        { "broken XML", blockFor ("<PARAMS><PARAM id=\"DECAY\" value=\"900\"></PARAMS>"), std::nullopt },
        { "not XML", blockFor ("MATERIAL=0.9"), std::nullopt },
        { "UTF-8 sequence cut short at the end", blockForBytes ("<PARAMS><PARAM id=\"DECAY\" value=\"900.0\"/>\xc8"),
          std::nullopt },
        { "an overlong '&' (C0 A6) before a hexadecimal reference cut short",
          juce::MemoryBlock ("VC2!\x01\x00\x00\x11<X>\xc0\xa6#x", 15), std::nullopt },
        { "text ends in an overlong '&' in two bytes and a reference cut short",
          blockForBytes (otherXml.upToLastOccurrenceOf ("</PARAMS>", false, false).toStdString() + overlong (2, '&') +
                         "#x"),
          std::nullopt },
        { "text ends in an overlong '&' in three bytes and a reference cut short",
          blockForBytes (otherXml.upToLastOccurrenceOf ("</PARAMS>", false, false).toStdString() + overlong (3, '&') +
                         "#x"),
          std::nullopt },
        { "text ends in an overlong '&' in four bytes and a reference cut short",
          blockForBytes (otherXml.upToLastOccurrenceOf ("</PARAMS>", false, false).toStdString() + overlong (4, '&') +
                         "#x"),
          std::nullopt },
        { "overlong '<' in two bytes, 600 elements", withOverlong (2, '<', "X/>", 600), std::nullopt },
        { "overlong '<' in three bytes, 600 elements", withOverlong (3, '<', "X/>", 600), std::nullopt },
        { "overlong '<' in four bytes, 600 elements", withOverlong (4, '<', "X/>", 600), std::nullopt },
        { "overlong '?' in two bytes: an instruction inside the root", withOverlong (2, '?', "note?>", 1, "<"),
          std::nullopt },
        { "overlong '?' in three bytes", withOverlong (3, '?', "note?>", 1, "<"), std::nullopt },
        { "overlong '?' in four bytes", withOverlong (4, '?', "note?>", 1, "<"), std::nullopt },
        { "surrogate half in a foreign attribute", withForeignNote ("\xed\xa0\x80"), std::nullopt },
        { "code point beyond U+10FFFF in a foreign attribute", withForeignNote ("\xf4\x90\x80\x80"), std::nullopt },
        { "continuation byte alone in a foreign attribute", withForeignNote ("\x80"), std::nullopt },
        { "two-, three- and four-byte characters in a foreign attribute",
          withForeignNote ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), other,
          "<PARAMS><PARAM id=\"MATERIAL\" value=\"0.9\" note=\"&#233;&#8364;&#128512;\"/>"
          "<PARAM id=\"DECAY\" value=\"900.0\"/><PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/></PARAMS>" },
        { "Latin-1 byte in a foreign attribute",
          blockForBytes ("<PARAMS><PARAM id=\"MATERIAL\" value=\"0.9\" note=\"caf\xe9\"/>"
                         "<PARAM id=\"DECAY\" value=\"900.0\"/></PARAMS>"),
          std::nullopt },
        { "instruction inside the root, then text",
          blockFor (otherXml.replace ("<PARAM id=\"DECAY\"", "<?note?>x<PARAM id=\"DECAY\"")), std::nullopt },
        { "instructions and a comment before the root",
          blockFor ("<?xml version=\"1.0\"?><?note a=\"<b\"?><!-- c --> " + otherXml), other },
        { "document type", blockFor ("<!DOCTYPE PARAMS [ <!ENTITY d \"900.0\"> ]>" + otherXml), std::nullopt },
        { "more than 512 elements, nested",
          blockFor (otherXml.replace ("</PARAMS>",
                                      juce::String::repeatedString ("<X>", 600) +
                                          juce::String::repeatedString ("</X>", 600) + "</PARAMS>")),
          std::nullopt },
        { "nested 100 deep",
          blockFor (otherXml.replace ("</PARAMS>",
                                      juce::String::repeatedString ("<X>", 100) +
                                          juce::String::repeatedString ("</X>", 100) + "</PARAMS>")),
          other },
        { "unknown entity", blockFor (otherXml.replace ("</PARAMS>", "&<X>&#x41;</PARAMS>")), std::nullopt },
        { "references in values and text",
          blockFor (
              otherXml.replace ("\"900.0\"", "\"&#x39;0&#48;.0\"").replace ("</PARAMS>", "&amp;&LT;&#169;</PARAMS>")),
          other },
        { "reference beyond Unicode", blockFor (otherXml.replace ("</PARAMS>", "&#1114112;</PARAMS>")), std::nullopt },
        { "text ends inside a character reference", blockFor (otherXml + "&#x4"), std::nullopt },
        { "binary attribute with a negative size",
          blockFor (otherXml.replace ("<PARAMS>", "<PARAMS base64:blob=\"-1.AAAA\">")), std::nullopt },
        { "binary attribute larger than its text",
          blockFor (otherXml.replace ("<PARAMS>", "<PARAMS base64:blob=\"2000000000.AAAA\">")), std::nullopt },
        { "binary attribute, JUCE's own encoding",
          blockFor (otherXml.replace ("<PARAMS>", "<PARAMS base64:blob=\"3.tE5U\">")), other,
          "<PARAMS base64:blob=\"3.tE5U\"><PARAM id=\"MATERIAL\" value=\"0.9\"/><PARAM id=\"DECAY\" "
          "value=\"900.0\"/><PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/></PARAMS>" },
        { "another root", blockFor (otherXml.replace ("PARAMS", "STATE")), std::nullopt },
        { "longer root", blockFor (otherXml.replace ("PARAMS", "PARAMSX")), std::nullopt },
        { "lower-case root", blockFor (otherXml.replace ("PARAMS", "params")), other,
          "<params><PARAM id=\"MATERIAL\" value=\"0.9\"/><PARAM id=\"DECAY\" value=\"900.0\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/></params>" },
        { "several indented lines",
          blockFor ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS>\r\n  <PARAM id=\"MATERIAL\" "
                    "value=\"0.9\"/>\n\t<PARAM\n id=\"DECAY\"\n value=\"900.0\"/>\n  <PARAM id=\"SENSITIVITY\" "
                    "value=\"0.1\"/>\r\n</PARAMS>\r\n"),
          other },
        { "no terminator", firstBytes (valid, valid.getSize() - 1), other },
        { "JUCE's record left behind", appended (valid, record), other },
        { "no DECAY child", blockFor (params (param ("MATERIAL", "0.9") + param ("SENSITIVITY", "0.1"))),
          Values { 0.9f, 250.0f, 0.1f },
          "<PARAMS><PARAM id=\"MATERIAL\" value=\"0.9\"/><PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/>"
          "<PARAM id=\"DECAY\" value=\"250.0\"/></PARAMS>" },
        { "lower-case decay id", blockFor (otherXml.replace ("\"DECAY\"", "\"decay\"")), Values { 0.9f, 250.0f, 0.1f },
          "<PARAMS><PARAM id=\"MATERIAL\" value=\"0.9\"/><PARAM id=\"decay\" value=\"900.0\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/><PARAM id=\"DECAY\" value=\"250.0\"/></PARAMS>" },
        { "duplicate ids, last wins",
          blockFor (params (param ("DECAY", "300") +
                            otherXml.fromFirstOccurrenceOf ("<PARAMS>", false, false)
                                .upToLastOccurrenceOf ("</PARAMS>", false, false) +
                            param ("DECAY", "400"))),
          Values { 0.9f, 400.0f, 0.1f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"300\"/><PARAM id=\"MATERIAL\" value=\"0.9\"/>"
          "<PARAM id=\"DECAY\" value=\"900.0\"/><PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/>"
          "<PARAM id=\"DECAY\" value=\"400\"/></PARAMS>" },
        { "out of range and words",
          blockFor (params (param ("DECAY", "5000") + param ("MATERIAL", "-1") + param ("SENSITIVITY", "loud"))),
          Values { 0.0f, 1500.0f, 0.0f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"1500.0\"/><PARAM id=\"MATERIAL\" value=\"0.0\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"loud\"/></PARAMS>" },
        { "a word for DECAY", blockFor (params (param ("DECAY", "long") + param ("MATERIAL", "0.33333"))),
          Values { 0.3333f, 10.0f, 0.5f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"10.0\"/><PARAM id=\"MATERIAL\" value=\"0.333299994468689\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"0.5\"/></PARAMS>" },
        { "250 kept as written",
          blockFor (params (param ("DECAY", "250") + param ("MATERIAL", "0.9") + param ("SENSITIVITY", "0.1"))),
          Values { 0.9f, 250.0f, 0.1f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"250\"/><PARAM id=\"MATERIAL\" value=\"0.9\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/></PARAMS>" },
        { "foreign children and attributes",
          blockFor (
              juce::String (juce::CharPointer_UTF8 ("<PARAMS owner=\"x\"><PARAM id=\"MATERIAL\" value=\"0.9\" "
                                                    "note=\"a&amp;b &lt;c&gt; &quot;q&quot; '^`&#10;&#13;&#9;&#127;"
                                                    "\xc3\xa9\"/><EXTRA><DEEP k=\"v\"/></EXTRA>")) +
              param ("DECAY", "900.0") + param ("SENSITIVITY", "0.1") + "</PARAMS>"),
          other,
          "<PARAMS owner=\"x\"><PARAM id=\"MATERIAL\" value=\"0.9\" note=\"a&amp;b &lt;c&gt; &quot;q&quot; "
          "'&#94;&#96;&#10;&#13;&#9;&#127;&#233;\"/><EXTRA><DEEP k=\"v\"/></EXTRA>"
          "<PARAM id=\"DECAY\" value=\"900.0\"/><PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/></PARAMS>" },
        { "NaN texts keep their parameter",
          blockFor (params (param ("DECAY", "nan") + param ("MATERIAL", " -NaN(1)") + param ("SENSITIVITY", "0.1"))),
          Values { before.material, before.decay, 0.1f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"100.0\"/><PARAM id=\"MATERIAL\" value=\"0.25\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"0.09999999403953552\"/></PARAMS>" },
        { "infinities give the range ends",
          blockFor (params (param ("DECAY", "Infinity") + param ("MATERIAL", "-inf") + param ("SENSITIVITY", "1e999"))),
          Values { 0.0f, 1500.0f, 1.0f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"1500.0\"/><PARAM id=\"MATERIAL\" value=\"0.0\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"1.0\"/></PARAMS>" },
        { "exponents too long for an int",
          blockFor (params (param ("DECAY", "2e0000123456789012") + param ("MATERIAL", "5E-99999999999") +
                            param ("SENSITIVITY", "-1.e+4294967296x"))),
          Values { 0.0f, 1500.0f, 0.0f },
          "<PARAMS><PARAM id=\"DECAY\" value=\"1500.0\"/><PARAM id=\"MATERIAL\" value=\"5E-999999999\"/>"
          "<PARAM id=\"SENSITIVITY\" value=\"0.0\"/></PARAMS>" },
    };
    // Appends the fixed cases after the nine truncated ones, so all of them run through the single
    // loop below.
    cases.insert (cases.end(), more.begin(), more.end());

    for (const auto& c : cases)
    {
        // The size in the trace tells the nine "first bytes only" cases apart, since they share a
        // name.
        SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (c.block.getSize()) + " bytes");
        BrindlecotAudioProcessor processor;
        set (processor, before);
        // Saving before the load lets a rejected block be checked for leaving the saved bytes
        // unchanged, not only the raw values.
        const auto savedBefore = save (processor);

        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        // Whatever the block, no parameter may end up NaN or infinite.
        for (const auto& id : ids)
            EXPECT_TRUE (std::isfinite (raw (processor, id))) << id;

        if (!c.result.has_value())
        {
            expectValues (processor, before);
            EXPECT_EQ (save (processor), savedBefore);
            continue;
        }

        expectValues (processor, *c.result);
        // An empty nextSave skips the byte comparison for cases where only the values matter.
        if (c.nextSave.isNotEmpty())
        {
            EXPECT_EQ (savedRoot (processor), c.nextSave);
        }
    }
}

// A load keeps the root tag it was given, so the next save reuses that spelling. Loading an
// upper-case block afterwards switches it back.
TEST (StateLoad, LowerCaseRootIsKeptAndUpperCaseStillLoads)
{
    BrindlecotAudioProcessor processor;

    const auto lower = blockFor (params (param ("MATERIAL", "0.2")).replace ("PARAMS", "params"));
    processor.setStateInformation (lower.getData(), (int) lower.getSize());
    EXPECT_FLOAT_EQ (raw (processor, "MATERIAL"), 0.2f);
    EXPECT_TRUE (savedRoot (processor).startsWith ("<params>"));

    const auto upper = blockFor (params (param ("MATERIAL", "0.7")));
    processor.setStateInformation (upper.getData(), (int) upper.getSize());
    EXPECT_FLOAT_EQ (raw (processor, "MATERIAL"), 0.7f);
    EXPECT_TRUE (savedRoot (processor).startsWith ("<PARAMS>"));
}

// Reloading the block a processor just saved must fire no listener callback. It must also leave
// the raw values and the next save byte-identical.
TEST (StateLoad, LoadingTheBlockJustSavedChangesNothing)
{
    const std::vector<std::optional<Values>> setups {
        std::nullopt, // as constructed, DECAY not quite 250
        Values { 0.5f, 250.0f, 0.5f },
        Values { 0.3333f, 123.4f, 0.0001f },
        Values { 0.0f, 10.0f, 1.0f },
        Values { 1.0f, 1500.0f, 0.0f },
    };

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.has_value() ? juce::String (setup->decay) : juce::String ("fresh"));
        BrindlecotAudioProcessor processor;
        if (setup.has_value())
            set (processor, *setup);

        const auto block = save (processor);
        // The values are read after the save, so the comparison is against what was stored,
        // including a fresh DECAY that is not exactly 250.
        const Values saved { raw (processor, "MATERIAL"), raw (processor, "DECAY"), raw (processor, "SENSITIVITY") };

        CountingListener listener;
        // Both listener kinds are attached to each parameter, so a value, gesture or tree change
        // from the load is counted.
        for (const auto& id : ids)
        {
            ASSERT_NE (processor.parameters.getParameter (id), nullptr) << id;
            processor.parameters.getParameter (id)->addListener (&listener);
            processor.parameters.addParameterListener (id, &listener);
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());

        for (const auto& id : ids)
        {
            // Listeners are detached before `listener` goes out of scope at the end of the
            // iteration.
            processor.parameters.getParameter (id)->removeListener (&listener);
            processor.parameters.removeParameterListener (id, &listener);
        }

        EXPECT_EQ (listener.calls, 0);
        EXPECT_EQ (raw (processor, "MATERIAL"), saved.material);
        EXPECT_EQ (raw (processor, "DECAY"), saved.decay);
        EXPECT_EQ (raw (processor, "SENSITIVITY"), saved.sensitivity);
        EXPECT_EQ (save (processor), block);
    }
}

// A NaN text must not reach the audio thread's values or the host's view of the parameter.
TEST (StateLoad, NaNNeverReachesAParameter)
{
    // Covers case, sign, leading spaces, a payload and a word that only begins with "nan".
    const juce::StringArray texts { "nan", "NAN", "-nan", "+nAn", "  nan", "nan(0x7ff)", "nanometre" };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        BrindlecotAudioProcessor processor;
        set (processor, before);

        const auto block =
            blockFor (params (param ("MATERIAL", text) + param ("DECAY", text) + param ("SENSITIVITY", text)));
        processor.setStateInformation (block.getData(), (int) block.getSize());

        expectValues (processor, before);
        // getValue is the normalised value a host reads. It is checked on top of the raw values
        // that expectValues compares.
        for (auto* parameter : processor.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
    }
}

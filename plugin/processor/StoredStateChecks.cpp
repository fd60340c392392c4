#include "StoredStateChecks.h"

#include <algorithm>
#include <string_view>

namespace
{
const juce::Identifier parameterIdProperty ("id");
const juce::Identifier parameterValueProperty ("value");

// The text that getXmlFromBinary would parse: up to the length field's end or the first
// zero byte. Empty for a block that it refuses before parsing.
std::string_view framedText (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;

    if (sizeInBytes <= headerBytes)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto* end = text + juce::jmin (sizeInBytes - headerBytes, length);
    return { text, (size_t) (std::find (text, end, '\0') - text) };
}

// Each check below stands between a stored block and a fault of JUCE's XML reader or
// value-tree conversion. The checks read the raw text and err on the side of refusing:
// a save never writes anything they refuse (it escapes every character above 127 as a
// decimal reference, and writes four elements and no instruction, document type or
// binary attribute). A refused block is ignored like any other unreadable block.

constexpr auto npos = std::string_view::npos;

// The reader recurses once per level of nesting and would overflow the stack on a text
// nested thousands deep; every '<' that can open an element counts towards the limit.
// It loops forever on an instruction ("<?...?>") inside an element that is followed by
// text. A document type may define entities that expand into further elements.
bool hasSafeMarkup (std::string_view text)
{
    constexpr int maxElements = 512;

    if (text.find ("<!DOCTYPE") != npos)
        return false;

    auto rootStart = npos;
    int elements = 0;

    for (auto i = text.find ('<'); i != npos; i = text.find ('<', i + 1))
    {
        const auto next = i + 1 < text.size() ? text[i + 1] : '\0';

        if (next == '/' || next == '?' || next == '!')
            continue;

        if (rootStart == npos)
            rootStart = i;

        if (++elements > maxElements)
            return false;
    }

    return rootStart == npos || text.find ("<?", rootStart) == npos;
}

// The reader steps over the character that ends a hexadecimal character reference
// without looking at it, writes any number a character reference gives as a character,
// even one beyond Unicode that it then cannot encode, and parses the name of an unknown
// entity as markup, where all this happens again. So every '&' must start one of the
// five named references or a decimal or hexadecimal reference to a Unicode code point.
bool hasWellFormedReferences (std::string_view text)
{
    constexpr juce::uint64 maxCodePoint = 0x10ffff;

    for (auto i = text.find ('&'); i != npos; i = text.find ('&', i + 1))
    {
        const auto rest = text.substr (i + 1);
        const auto end = rest.find (';');

        if (end == npos)
            return false;

        const auto name = juce::String (rest.data(), end).toLowerCase();

        if (name == "amp" || name == "quot" || name == "apos" || name == "lt" || name == "gt")
            continue;

        const bool hex = name.startsWith ("#x");
        const auto digits = name.substring (hex ? 2 : 1);

        if (!name.startsWith ("#") || digits.isEmpty() || digits.length() > 8 ||
            !digits.containsOnly (hex ? "0123456789abcdef" : "0123456789") ||
            (juce::uint64) (hex ? digits.getHexValue64() : digits.getLargeIntValue()) > maxCodePoint)
            return false;
    }

    return true;
}

// An attribute named "base64:..." becomes a memory block whose size is the number before
// the value's first dot, taken unchecked: a negative or huge number makes the conversion
// allocate gigabytes or throw. The number must be plain digits and fit the characters
// after the dot (six bits each).
bool hasSoundBinarySizes (std::string_view text)
{
    for (auto i = text.find ("base64:"); i != npos; i = text.find ("base64:", i + 1))
    {
        const auto open = text.find_first_of ("\"'", i);
        const auto close = open == npos ? npos : text.find (text[open], open + 1);

        if (close == npos)
            return true; // unterminated: the reader refuses it

        const auto value = text.substr (open + 1, close - open - 1);
        const auto dot = value.find ('.');

        if (dot == npos)
            continue; // kept as text

        const auto available = (juce::uint64) (value.size() - dot - 1) * 6 / 8;
        juce::uint64 size = 0;
        bool digitsStarted = false;

        for (const auto c : value.substr (0, dot))
        {
            if (c >= '0' && c <= '9')
            {
                size = size * 10 + (juce::uint64) (c - '0');
                digitsStarted = true;

                if (size > available)
                    return false;
            }
            else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return false;
            else if (digitsStarted)
                break;
        }
    }

    return true;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0: shortest
// form only, no surrogate halves, nothing beyond U+10FFFF.
size_t wellFormedSequenceLength (std::string_view bytes)
{
    const auto lead = (unsigned char) bytes[0];

    if (lead < 0x80)
        return 1;

    struct Form
    {
        size_t length;
        juce::uint32 payloadMask;
        juce::uint32 smallest;
    };

    const Form form = lead >= 0xc2 && lead <= 0xdf ? Form { 2, 0x1f, 0x80 }
        : lead >= 0xe0 && lead <= 0xef             ? Form { 3, 0x0f, 0x800 }
        : lead >= 0xf0 && lead <= 0xf4             ? Form { 4, 0x07, 0x10000 }
                                                   : Form { 0, 0, 0 };

    if (form.length == 0 || bytes.size() < form.length)
        return 0;

    auto codePoint = lead & form.payloadMask;

    for (size_t i = 1; i < form.length; ++i)
    {
        const auto next = (unsigned char) bytes[i];

        if ((next & 0xc0) != 0x80)
            return 0;

        codePoint = (codePoint << 6) | (next & 0x3fu);
    }

    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint < form.smallest || surrogate || codePoint > 0x10ffff ? 0 : form.length;
}

// JUCE's reader decodes UTF-8 leniently: it takes an overlong sequence such as C0 A6 as
// the character it spells ('&' here), and steps over a multi-byte sequence by its first
// byte alone, so a sequence cut short at the end of the text is read past its end. The
// checks below read bytes, and see what the reader sees only when every character
// above 127 is written in well-formed UTF-8, whose bytes are then all above 127 too.
bool isWellFormedUtf8 (std::string_view text)
{
    while (!text.empty())
    {
        const auto length = wellFormedSequenceLength (text);

        if (length == 0)
            return false;

        text.remove_prefix (length);
    }

    return true;
}

bool isSafeText (std::string_view text)
{
    return isWellFormedUtf8 (text) && hasSafeMarkup (text) && hasWellFormedReferences (text) &&
        hasSoundBinarySizes (text);
}

// Where a stored number starts, as JUCE's number reader sees it: after leading white
// space and one optional sign.
juce::CharPointer_UTF8 numberStart (const juce::String& text)
{
    auto t = text.getCharPointer().findEndOfWhitespace();

    if (*t == '-' || *t == '+')
        ++t;

    return t;
}

bool isEither (juce::juce_wchar c, char lower, char upper)
{
    return c == (juce::juce_wchar) lower || c == (juce::juce_wchar) upper;
}

// JUCE reads "nan" in any letter case, signed or not, as NaN.
bool readsAsNaN (const juce::String& text)
{
    const auto t = numberStart (text);
    return isEither (t[0], 'n', 'N') && isEither (t[1], 'a', 'A') && isEither (t[2], 'n', 'N');
}

// JUCE's number reader gathers the exponent's digits in an int without a bound, so an
// exponent of ten or more significant digits can overflow it. Any such exponent already
// means infinity or zero, and so does the nine-digit 999999999 it is cut to. Other texts
// come back unchanged.
juce::String withBoundedExponent (const juce::String& text)
{
    constexpr int maxExponentDigits = 9;

    auto t = numberStart (text);
    bool anyDigit = false;
    bool pointSeen = false;

    for (;; ++t)
    {
        if (t.isDigit())
            anyDigit = true;
        else if (*t == '.' && !pointSeen)
            pointSeen = true;
        else
            break;
    }

    if (!anyDigit || (*t != 'e' && *t != 'E'))
        return text;

    ++t;

    if (*t == '-' || *t == '+')
        ++t;

    while (*t == '0')
        ++t;

    const auto digitsStart = t;
    int digits = 0;

    while (t.isDigit())
    {
        ++t;
        ++digits;
    }

    if (digits <= maxExponentDigits)
        return text;

    return juce::String (text.getCharPointer(), digitsStart) + "999999999" + juce::String (t);
}

// A stored "value" that reads as NaN would pass through every range limit unchanged and
// reach the audio thread. Such an entry keeps its parameter at its current value; the
// rest of the block loads as usual. Infinities need nothing: the range limits them.
void sanitiseValues (juce::ValueTree& newState, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : newState)
    {
        const auto* rawValue = parameters.getRawParameterValue (child.getProperty (parameterIdProperty).toString());
        const auto* value = child.getPropertyPointer (parameterValueProperty);

        if (rawValue == nullptr || value == nullptr || !value->isString())
            continue;

        const auto text = value->toString();

        if (readsAsNaN (text))
            child.setProperty (parameterValueProperty, (double) rawValue->load(), nullptr);
        else if (const auto bounded = withBoundedExponent (text); bounded != text)
            child.setProperty (parameterValueProperty, bounded, nullptr);
    }
}
} // namespace

bool StoredStateChecks::isSafeToRead (const void* data, int sizeInBytes)
{
    return isSafeText (framedText (data, sizeInBytes));
}

void StoredStateChecks::sanitiseStoredValues (juce::ValueTree& newState,
                                              const juce::AudioProcessorValueTreeState& parameters)
{
    sanitiseValues (newState, parameters);
}

/*
 * Checks the three float parameters that a default processor exposes: their order and ranges, the
 * texts they show and parse, DECAY's skew, and how out-of-range values clamp. The Parameters
 * fixture builds one processor per test. Its SetUp asserts that every ID in parameterIds resolves
 * to both a parameter and a raw value, so param can dereference without a null check. The tests
 * then mostly work in normalised values through juce::RangedAudioParameter: getText and
 * getValueForText convert between normalised values and text, and plainFor gives the plain value
 * of the range.
 */
#include "BrindlecotAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* parameterIds[] = { "MATERIAL", "DECAY", "SENSITIVITY" };

// A processor at its defaults whose three parameters, and their raw values, are
// known to exist, so that the tests can look them up by ID and use them directly.
class Parameters : public ::testing::Test
{
protected:
    // An ASSERT failure here ends SetUp, and gtest then skips the test body, so param is never
    // reached with an ID that did not resolve.
    void SetUp() override
    {
        for (const auto* id : parameterIds)
        {
            ASSERT_NE (processor.parameters.getParameter (id), nullptr) << id;
            ASSERT_NE (processor.parameters.getRawParameterValue (id), nullptr) << id;
        }
    }

    // One of parameterIds, which SetUp found.
    juce::RangedAudioParameter& param (const char* id)
    {
        return *processor.parameters.getParameter (id);
    }

    BrindlecotAudioProcessor processor;
};

// Maps a normalised value in 0..1 to the plain value of p's range; for DECAY, 0.5 gives 10 + 1490
// · 0.5^(1/0.35) ≈ 215.6.
float plainFor (juce::RangedAudioParameter& p, float normalised)
{
    return p.convertFrom0to1 (normalised);
}
} // namespace

TEST_F (Parameters, LayoutDeclaresThreeFloatsInOrder)
{
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 3);

    struct Expected
    {
        const char* id;
        const char* name;
        float start, end, interval, skew, defaultPlain;
    };
    const Expected expected[] = {
        { "MATERIAL", "Material", 0.0f, 1.0f, 0.0001f, 1.0f, 0.5f },
        { "DECAY", "Decay", 10.0f, 1500.0f, 0.1f, 0.35f, 250.0f },
        { "SENSITIVITY", "Sensitivity", 0.0f, 1.0f, 0.0001f, 1.0f, 0.5f },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (list[i]);
        ASSERT_NE (p, nullptr);
        // getDefaultValue is read through this base reference and returns a normalised value,
        // which convertFrom0to1 below turns back into the plain default.
        const juce::AudioProcessorParameter& base = *p;
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (1024), e.name);
        EXPECT_EQ (p->getName (8), juce::String (e.name).substring (0, 8)); // the host's short title
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->range.start, e.start);
        EXPECT_EQ (p->range.end, e.end);
        EXPECT_EQ (p->range.interval, e.interval);
        EXPECT_EQ (p->range.skew, e.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (base.getDefaultValue()), e.defaultPlain);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_FALSE (p->isBoolean());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p->getParameterIndex(), i);
    }
}

TEST_F (Parameters, ValueTextsOfDefaultsAndEnds)
{
    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };
    const Case cases[] = {
        { "MATERIAL", 0.5f, "0.5000" },    { "MATERIAL", 0.0f, "0.0000" },    { "MATERIAL", 1.0f, "1.0000" },
        { "SENSITIVITY", 0.5f, "0.5000" }, { "SENSITIVITY", 0.0f, "0.0000" }, { "SENSITIVITY", 1.0f, "1.0000" },
        { "DECAY", 0.0f, "10.0" },         { "DECAY", 1.0f, "1500.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        EXPECT_EQ (param (c.id).getText (c.normalised, 128), c.text);
    }

    auto& decay = param ("DECAY");
    // DECAY's default is normalised (about 0.5278 on its skewed range), so that value is passed to
    // getText rather than 250 itself.
    EXPECT_EQ (decay.getText (decay.getDefaultValue(), 128), "250.0");
}

TEST_F (Parameters, TypedTextsAreParsedSnappedAndLimited)
{
    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown;
    };
    // The expected texts show typed values clamped to the range and rounded to the shown decimals;
    // text with no number lands at the lower end, and a trailing ms is ignored.
    const Case cases[] = {
        { "DECAY", "2000", "1500.0" },  { "DECAY", "5", "10.0" },
        { "DECAY", "250 ms", "250.0" }, { "DECAY", "loud", "10.0" },
        { "DECAY", "300ms", "300.0" },  { "DECAY", "123.456", "123.5" },
        { "MATERIAL", "-1", "0.0000" }, { "MATERIAL", "0.123456", "0.1235" },
        { "MATERIAL", "7", "1.0000" },  { "SENSITIVITY", "word", "0.0000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed " + c.typed);
        auto& p = param (c.id);
        EXPECT_EQ (p.getText (p.getValueForText (c.typed), 128), c.shown);
    }
}

TEST_F (Parameters, DecaySkewPlacesItsDefaultPastTheMiddle)
{
    auto& decay = param ("DECAY");

    // Worked: ((250 - 10) / 1490)^0.35 = 0.16107^0.35 ≈ 0.5278, so the default sits past the
    // middle of the normalised range.
    EXPECT_NEAR (decay.getDefaultValue(), 0.5278f, 0.00005f);

    struct Case
    {
        float normalised;
        const char* text;
    };
    // 0.027 maps to about 10.049, so it still shows as 10.0.
    const Case cases[] = { { 0.25f, "38.4" }, { 0.5f, "215.6" }, { 0.75f, "665.0" }, { 0.027f, "10.0" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.normalised);
        EXPECT_EQ (decay.getText (c.normalised, 128), c.text);
    }

    // 0.0275 maps to about 10.052, so the curve has already moved past 10.05 this close to the
    // start.
    EXPECT_GT (plainFor (decay, 0.0275f), 10.05f);
}

TEST_F (Parameters, OutOfRangeNormalisedValuesGoToTheEnds)
{
    for (const auto* id : parameterIds)
    {
        SCOPED_TRACE (id);
        auto& p = param (id);
        auto* raw = processor.parameters.getRawParameterValue (id);

        // Normalised values below 0 or above 1 clamp to the ends, and the raw value follows as the
        // plain end, for example 10 and 1500 for DECAY.
        p.setValueNotifyingHost (-0.2f);
        EXPECT_EQ (p.getValue(), 0.0f);
        EXPECT_EQ (raw->load(), p.convertFrom0to1 (0.0f));

        p.setValueNotifyingHost (1.3f);
        EXPECT_EQ (p.getValue(), 1.0f);
        EXPECT_EQ (raw->load(), p.convertFrom0to1 (1.0f));
    }
}

TEST_F (Parameters, MaterialAndSensitivityNormalisedEqualsPlain)
{
    for (const auto* id : { "MATERIAL", "SENSITIVITY" })
        for (const float v : { 0.0f, 0.1234f, 0.5f, 0.9999f, 1.0f })
        {
            SCOPED_TRACE (juce::String (id) + " " + juce::String (v));
            // Both ranges run from 0 to 1 with skew 1, so plain equals normalised up to float
            // rounding.
            EXPECT_FLOAT_EQ (plainFor (param (id), v), v);
        }
}

/*
 * Drives the processor the way a plug-in host does: buses, parameters, value texts, and saving and
 * restoring state. A state is a binary block around XML whose root carries editorSize and whose
 * PARAM children carry an id and a value. The tests edit a copy of the live tree where a valid
 * state is needed, and go through fxState and stateOf where the exact text matters. Before a state
 * is restored, values are moved off their defaults, so that "left alone", "applied" and "reset to
 * default" give different numbers.
 */
#include "ProcessorFixture.h"

#include "Parameters.h"

#include <string_view>

namespace
{
    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. An unknown id is therefore reported and null still comes back, so
    // callers that dereference the result depend on the id being right.
    juce::RangedAudioParameter* param (SkerrowsProcessor& p, const char* id)
    {
        auto* result = p.apvts.getParameter (id);
        EXPECT_NE (result, nullptr) << id;
        return result;
    }
}

TEST (ProcessorHost, BusesAndIdentity)
{
    SkerrowsProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("veltrane"));
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 30.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String ("init"));
    // Index 5 lies beyond the single program and still has to give the same name.
    EXPECT_EQ (p.getProgramName (5), juce::String ("init"));

    // The layout has no input buses and one output bus, matching the processor's own counts. JUCE
    // turns down a layout with other counts before asking the processor, so the mono case below
    // would then prove nothing.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
}

TEST (ProcessorHost, ParametersInOrderWithRangesAndDefaults)
{
    SkerrowsProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 4);

    // Ids and shown names differ on purpose in this table: "density" appears as "chord density"
    // and "volume" as "level". Saved states refer to the ids, so renaming an id would cut older
    // states off from its parameter, while a shown name is not stored.
    const char* ids[] = { "density", "fx", "quality", "volume" };
    const char* names[] = { "chord density", "fx", "quality", "level" };
    for (int i = 0; i < 4; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (ids[i]));
        EXPECT_EQ (ranged->getName (64), juce::String (names[i]));
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }

    auto* density = dynamic_cast<juce::AudioParameterChoice*> (param (p, "density"));
    ASSERT_NE (density, nullptr);
    EXPECT_EQ (density->choices, juce::StringArray ({ "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x" }));
    EXPECT_EQ (density->getIndex(), 3);
    EXPECT_EQ (density->getCurrentValueAsText(), juce::String ("4x"));

    auto* quality = dynamic_cast<juce::AudioParameterChoice*> (param (p, "quality"));
    ASSERT_NE (quality, nullptr);
    EXPECT_EQ (quality->choices, juce::StringArray ({ "low", "high" }));
    EXPECT_EQ (quality->getIndex(), 1);

    auto* fx = dynamic_cast<juce::AudioParameterFloat*> (param (p, "fx"));
    ASSERT_NE (fx, nullptr);
    EXPECT_FLOAT_EQ (fx->range.start, 0.0f);
    EXPECT_FLOAT_EQ (fx->range.end, 100.0f);
    EXPECT_FLOAT_EQ (fx->range.interval, 1.0f);
    EXPECT_FLOAT_EQ (fx->range.skew, 1.0f);
    EXPECT_FLOAT_EQ (fx->get(), 35.0f);

    auto* volume = dynamic_cast<juce::AudioParameterFloat*> (param (p, "volume"));
    ASSERT_NE (volume, nullptr);
    EXPECT_FLOAT_EQ (volume->range.start, -36.0f);
    EXPECT_FLOAT_EQ (volume->range.end, 6.0f);
    EXPECT_FLOAT_EQ (volume->range.interval, 0.0f);
    // With a skew above 1 the upper part of the range takes more of the control's travel. The
    // midpoint 0.5 maps to 0.5^(1/1.6), about 0.648, which is -36 + 42 * 0.648, or about -8.8,
    // where a linear range would give -15.
    EXPECT_FLOAT_EQ (volume->range.skew, 1.6f);
    EXPECT_FLOAT_EQ (volume->get(), 0.0f);
}

TEST (ProcessorHost, ValueTexts)
{
    SkerrowsProcessor p;
    auto* volume = param (p, "volume");
    auto* fx = param (p, "fx");
    auto* density = param (p, "density");

    struct Case { juce::RangedAudioParameter* param; float value; const char* text; };
    // Volume changes its wording above zero: a positive value gets a plus sign and "drive", while
    // zero and below read "db". Density values are choice indices, so 0 reads "1x" and 7 reads
    // "8x".
    const Case cases[] = {
        { volume, 3.5f, "+3.5 drive" }, { volume, -12.0f, "-12.0 db" }, { volume, 0.0f, "0.0 db" },
        { volume, 0.1f, "+0.1 drive" },  { volume, 6.0f, "+6.0 drive" }, { volume, -36.0f, "-36.0 db" },
        { fx, 35.0f, "35" },            { fx, 99.6f, "100" },           { fx, 0.0f, "0" },
        { density, 0.0f, "1x" },        { density, 7.0f, "8x" },
    };

    // getText takes a normalized value, so each number first goes through convertTo0to1, which for
    // volume includes the skew.
    for (const auto& c : cases)
        EXPECT_EQ (c.param->getText (c.param->convertTo0to1 (c.value), 64), juce::String (c.text))
            << c.param->getParameterID() << " " << c.value;
}

TEST (ProcessorHost, StateRoundTripCarriesParametersAndEditorSize)
{
    // The block is declared outside the inner scope and the first processor is destroyed before
    // the second is built, so the values can reach the second one only through these bytes.
    juce::MemoryBlock saved;
    {
        SkerrowsProcessor a;
        param (a, "fx")->setValueNotifyingHost (param (a, "fx")->convertTo0to1 (72.0f));
        param (a, "density")->setValueNotifyingHost (param (a, "density")->convertTo0to1 (6.0f));
        a.editorSize.store (1000);
        a.getStateInformation (saved);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("skerrows"));
        EXPECT_EQ (xml->getIntAttribute ("editorSize"), 1000);
        // Quality and volume were never touched here, so a count of 4 also shows that parameters
        // still at their defaults are written.
        EXPECT_EQ (xml->getNumChildElements(), 4) << "only the parameters travel; no world";
    }

    SkerrowsProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (param (b, "fx")->convertFrom0to1 (param (b, "fx")->getValue()), 72.0f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (param (b, "density"))->getIndex(), 6);
    EXPECT_EQ (b.editorSize.load(), 1000);
}

TEST (ProcessorHost, BadStateChangesNothing)
{
    SkerrowsProcessor p;
    // 50 and 900 differ from the defaults, 35 and 784, and from the 3 and 500 that the bad states
    // carry, so both a reset and a partial restore would be noticed.
    param (p, "fx")->setValueNotifyingHost (param (p, "fx")->convertTo0to1 (50.0f));
    p.editorSize.store (900);

    juce::MemoryBlock good;
    p.getStateInformation (good);

    juce::MemoryBlock foreign;
    {
        // Apart from its root tag this tree looks like a real state, with an editorSize and a
        // PARAM for fx, so the tag name is what has to turn it away.
        juce::XmlElement other ("otherTree");
        other.setAttribute ("editorSize", 500);
        auto* child = other.createNewChildElement ("PARAM");
        child->setAttribute ("id", "fx");
        child->setAttribute ("value", 3.0);
        juce::AudioProcessor::copyXmlToBinary (other, foreign);
    }

    // JUCE's double reader would gather this exponent in an int: the whole state is refused.
    juce::MemoryBlock overlongExponent;
    {
        // Everything but the one value is valid, and editorSize is set to 500. Finding 900
        // afterwards shows that the refusal covers the root attribute and not just the parameter.
        auto state = p.apvts.copyState();
        state.setProperty ("editorSize", 500, nullptr);
        for (auto child : state)
            if (child.getProperty ("id").toString() == "fx")
                child.setProperty ("value", " -5.e+12345678901", nullptr);
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), overlongExponent);
    }

    const juce::String junk ("this is not a state at all, just some bytes of text");
    // "truncated" keeps a header that still announces the full text length while half of the bytes
    // are gone. "header only" keeps the first 8 bytes, the marker and the length, with no text
    // behind them.
    std::vector<std::pair<const char*, juce::MemoryBlock>> inputs;
    inputs.push_back ({ "empty", juce::MemoryBlock() });
    inputs.push_back ({ "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) });
    inputs.push_back ({ "header only", juce::MemoryBlock (good.getData(), 8) });
    inputs.push_back ({ "junk", juce::MemoryBlock (junk.toRawUTF8(), junk.getNumBytesAsUTF8()) });
    inputs.push_back ({ "foreign tree", foreign });
    inputs.push_back ({ "an overlong exponent", overlongExponent });

    // One processor takes all the inputs in turn without being set up again, so a change let in by
    // one input would also fail the checks of those after it.
    for (auto& [name, bytes] : inputs)
    {
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (param (p, "fx")->convertFrom0to1 (param (p, "fx")->getValue()), 50.0f) << name;
        EXPECT_EQ (p.editorSize.load(), 900) << name;
    }
}

TEST (ProcessorHost, EditorSizeFromHostIsClampedAndDefaults)
{
    SkerrowsProcessor p;
    struct Case { const char* value; int expected; };
    // The limits are 420 and 1400, and 600 passes through unchanged. Null stands for a state
    // without the attribute, which gives the default 784 and does not keep the current size.
    const Case cases[] = { { "100", 420 }, { "99999", 1400 }, { "-5", 420 }, { "600", 600 }, { nullptr, 784 } };

    for (const auto& c : cases)
    {
        // copyState returns a deep copy, so these edits reach the processor only through
        // setStateInformation.
        auto state = p.apvts.copyState();
        if (c.value != nullptr)
            state.setProperty ("editorSize", juce::String (c.value).getIntValue(), nullptr);
        else
            state.removeProperty ("editorSize", nullptr);

        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), bytes);
        // 555 is none of the expected sizes, so a call that left the size alone would fail in
        // every row.
        p.editorSize.store (555);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (p.editorSize.load(), c.expected) << (c.value ? c.value : "missing");
    }
}

namespace
{
    // Frames raw text the way getXmlFromBinary expects it: a four-byte marker, a four-byte length,
    // then the text and a closing zero. Writing it by hand lets a test send text that an
    // XmlElement would never produce, such as a cut-off tag.
    juce::MemoryBlock stateOf (const juce::String& xmlText)
    {
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream out (bytes, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
        out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8() + 1);
        // The stream enlarges its block ahead of need, and flush trims it to the bytes written.
        // Without this the returned size could be too large, and the cases at the exact size cap
        // would miss it.
        out.flush();
        return bytes;
    }

    // Room is reserved up front so that tens of thousands of appends do not keep reallocating.
    // length() counts characters, which equals bytes for the ASCII pieces used here.
    juce::String repeated (const juce::String& s, int times)
    {
        juce::String result;
        result.preallocateBytes ((size_t) (s.length() * times) + 1);
        for (int i = 0; i < times; ++i)
            result << s;
        return result;
    }

    // A state of our own tree type that sets "fx" to 3, with `inside` placed in its PARAM
    // element, `attribute` as an extra attribute of the root and `before` ahead of the PARAM.
    juce::String fxState (const juce::String& inside = {}, const juce::String& attribute = {},
                          const juce::String& before = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skerrows editorSize=\"700\"" + attribute + ">"
               + before + "<PARAM id=\"fx\" value=\"3\">" + inside + "</PARAM></skerrows>";
    }
}

TEST (ProcessorHost, HostileStatesAreRefusedBeforeParsing)
{
    // Each case is a state the host may hand over; "applies" says whether fx becomes 3.
    const auto nested = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };
    // stateOf adds 8 bytes of header before the text and one zero after it.
    const int headerAndZero = 9;
    // The number of pad characters that makes the whole block exactly maxStateBytes long. The text
    // is measured with an empty pad attribute, so the attribute's own characters are already
    // counted. With a cap of 1000 and 150 bytes of text, for example, it would be 1000 - 9 - 150 =
    // 841.
    const int fits = SkerrowsProcessor::maxStateBytes - headerAndZero - fxState ({}, " pad=\"\"").getNumBytesAsUTF8();

    struct Case
    {
        const char* name;
        juce::String xml;
        bool applies;
    };
    // The root and PARAM use two levels, so maxStateDepth - 2 nested elements land exactly on the
    // limit. fxState alone holds five tags: the XML declaration, two opening and two closing ones.
    // Adding maxStateTags - 5 empty comments therefore reaches the tag cap, and one more passes
    // it. Any change to the text of fxState has to be followed in these numbers.
    const Case cases[] = {
        { "plain", fxState(), true },
        { "nested to the limit", fxState (nested (SkerrowsProcessor::maxStateDepth - 2)), true },
        { "one level deeper", fxState (nested (SkerrowsProcessor::maxStateDepth - 1)), false },
        { "30,000 levels", repeated ("<a>", 30000), false },
        { "5,000 levels within the size cap", repeated ("<a>", 5000), false },
        { "closing tags hidden in a quoted value", fxState (nested (3), " hide=\"</a></a></a>\""), false },
        { "a tag end in a quoted value", fxState (nested (3), " hide=\"/>\""), false },
        { "nesting inside a comment is not nesting", fxState ({}, {}, "<!--" + nested (50) + "-->"), true },
        { "nesting inside CDATA is not nesting", fxState ({}, {}, "<![CDATA[" + nested (50) + "]]>"), true },
        { "a document type", "<!DOCTYPE skerrows>" + fxState().fromFirstOccurrenceOf ("?>", false, false), false },
        { "an unterminated tag", fxState() + "<a", false },
        // The parser loops forever on an instruction followed by text inside an element.
        { "a processing instruction after the first tag", fxState ("<?x?>text"), false },
        { "a processing instruction in a quoted value", fxState ({}, " v=\"<?x?>\""), false },
        { "as many tags as the cap", fxState ({}, {}, repeated ("<!---->", SkerrowsProcessor::maxStateTags - 5)), true },
        { "one tag more", fxState ({}, {}, repeated ("<!---->", SkerrowsProcessor::maxStateTags - 4)), false },
        { "exactly the size cap", fxState ({}, " pad=\"" + repeated ("x", fits) + "\""), true },
        { "one byte over the size cap", fxState ({}, " pad=\"" + repeated ("x", fits + 1) + "\""), false },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, because the states that apply would otherwise leave 3 and
        // 700 behind for the next one.
        SkerrowsProcessor p;
        auto* fx = param (p, "fx");
        fx->setValueNotifyingHost (fx->convertTo0to1 (50.0f));
        p.editorSize.store (900);

        const auto bytes = stateOf (c.xml);
        // Confirms the arithmetic behind the pad length. If the block came out shorter than the
        // cap, this case would still pass without testing the boundary. The match is on the case's
        // name, so renaming the row would switch the check off.
        if (juce::String (c.name).startsWith ("exactly"))
        {
            EXPECT_EQ ((int) bytes.getSize(), SkerrowsProcessor::maxStateBytes);
        }
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());

        // A state counts as a whole: either fx and editorSize both take the new values, 3 and 700,
        // or both keep the old ones.
        EXPECT_FLOAT_EQ (fx->convertFrom0to1 (fx->getValue()), c.applies ? 3.0f : 50.0f) << c.name;
        EXPECT_EQ (p.editorSize.load(), c.applies ? 700 : 900) << c.name;
    }
}

TEST (ProcessorHost, ValuesThatAreNotFiniteLeaveTheirParameter)
{
    // "fx" and "level" receive each value while "chord density" moves to 7x in the same state.
    struct Case
    {
        const char* value;
        float fx, level;   // expected afterwards; fx starts at 50 and level at -6
    };
    // 1e999 is beyond the range of a double and counts as infinite, while 1e30 still fits a float
    // and is held to the top of each range. The -2 row shows one number treated in two ways: fx is
    // raised to its minimum of 0, and level takes -2 because its range starts at -36.
    const Case cases[] = {
        { "nan", 50.0f, -6.0f },
        { "NaN", 50.0f, -6.0f },
        { "-nan", 50.0f, -6.0f },
        { "inf", 50.0f, -6.0f },
        { "-inf", 50.0f, -6.0f },
        { "1e999", 50.0f, -6.0f },
        { "1e30", 100.0f, 6.0f },   // finite: clamped into the range
        { "-2", 0.0f, -2.0f },
    };

    for (const auto& c : cases)
    {
        SkerrowsProcessor p;
        auto* fx = param (p, "fx");
        auto* level = param (p, "volume");
        fx->setValueNotifyingHost (fx->convertTo0to1 (50.0f));
        level->setValueNotifyingHost (level->convertTo0to1 (-6.0f));

        auto state = p.apvts.copyState();
        // The loop variable is a copy of a ValueTree, but such copies refer to the same node, so
        // setting a property on it changes state itself.
        for (auto child : state)
        {
            const auto id = child.getProperty ("id").toString();
            if (id == "fx" || id == "volume")
                child.setProperty ("value", juce::String (c.value), nullptr);
            if (id == "density")
                child.setProperty ("value", 6, nullptr);
        }

        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), bytes);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());

        const float fxNow = fx->convertFrom0to1 (fx->getValue());
        const float levelNow = level->convertFrom0to1 (level->getValue());
        // Compared with a tolerance because level has passed through the skewed 0..1 mapping and
        // back.
        EXPECT_NEAR (fxNow, c.fx, 1e-4) << c.value;
        EXPECT_NEAR (levelNow, c.level, 1e-4) << c.value;
        EXPECT_TRUE (std::isfinite (p.fxParam->load()) && std::isfinite (p.volumeParam->load())) << c.value;
        // Density still moves to index 6, so a value that is not finite holds back its own
        // parameter and not the rest of the state.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (param (p, "density"))->getIndex(), 6) << c.value;

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        EXPECT_FALSE (saved.toString().containsIgnoreCase ("nan")) << c.value;
        EXPECT_FALSE (saved.toString().containsIgnoreCase ("inf")) << c.value;
    }
}

TEST (ProcessorHost, AStateWithACutShortUtf8SequenceIsRefused)
{
    SkerrowsProcessor p;
    auto* fx = param (p, "fx");
    fx->setValueNotifyingHost (fx->convertTo0to1 (50.0f));

    // The parser steps over the end of a text whose last sequence is cut short.
    auto bytes = stateOf (fxState ({}, " v=\"##\""));
    // The byte is changed after framing, and one byte replaces another, so the length in the
    // header remains correct and the damaged sequence is the only thing wrong with the state.
    auto* text = static_cast<char*> (bytes.getData());
    // The view is given its size explicitly because the header may contain zero bytes, at which a
    // search by C string would stop.
    const auto at = std::string_view (text, bytes.getSize()).find ("##");
    // Has to stop the test here: going on with npos would write far outside the block.
    ASSERT_NE (at, std::string_view::npos);
    // 0xF0 announces a four-byte sequence, but a plain # and the closing quote follow it, so the
    // sequence is never completed.
    text[at] = '\xf0';
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (fx->convertFrom0to1 (fx->getValue()), 50.0f);
}

// Whatever the host hands over, the state written afterwards says what the parameters hold,
// so it reads back to itself.
TEST (ProcessorHost, TheStateWrittenAfterAnyStateReadsBackUnchanged)
{
    struct Case
    {
        const char* name;
        juce::String params;     // PARAM elements of the state
        float fx, density;       // afterwards; fx starts at 50 and density at 2
    };
    // A missing element and a missing value are different things: without an element the parameter
    // keeps what it had, while an element without a value sets the default, 35 for fx. Density
    // holds a choice index, so 80 is held to 7, the last of its eight choices.
    const Case cases[] = {
        { "a repeated value: the first counts", "<PARAM id=\"fx\" value=\"3\" value=\"80\"/>", 3.0f, 2.0f },
        { "no element for a parameter: it stays", "<PARAM id=\"density\" value=\"5\"/>", 50.0f, 5.0f },
        { "an element without a value: the default", "<PARAM id=\"fx\"/>", 35.0f, 2.0f },
        { "out of range: held to the range", "<PARAM id=\"fx\" value=\"250\"/><PARAM id=\"density\" value=\"80\"/>", 100.0f, 7.0f },
    };

    for (const auto& c : cases)
    {
        SkerrowsProcessor p;
        auto* fx = param (p, "fx");
        auto* density = param (p, "density");
        fx->setValueNotifyingHost (fx->convertTo0to1 (50.0f));
        density->setValueNotifyingHost (density->convertTo0to1 (2.0f));

        // The root has no editorSize here, so the first restore settles on the default size before
        // anything is written.
        const auto bytes = stateOf ("<skerrows>" + c.params + "</skerrows>");
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (fx->convertFrom0to1 (fx->getValue()), c.fx) << c.name;
        EXPECT_FLOAT_EQ (density->convertFrom0to1 (density->getValue()), c.density) << c.name;

        juce::MemoryBlock written, again;
        p.getStateInformation (written);
        p.setStateInformation (written.getData(), (int) written.getSize());
        p.getStateInformation (again);
        // Compares whole blocks byte for byte, so editorSize and the order of the elements must
        // survive the trip as well as the parameter values.
        EXPECT_TRUE (again == written) << c.name;
    }
}

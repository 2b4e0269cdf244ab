#include "test_updates_support.h"

#include "kit/updates/VersionDocument.h"

using namespace ombry;

namespace
{
    struct VersionCase
    {
        const char* remote;   // the document's "skerrows" as JSON
        const char* newer;    // what newerVersion answers against the running 1.0.0
    };

    std::ostream& operator<< (std::ostream& os, const VersionCase& c) { return os << c.remote; }

    class NewerVersion : public updatestest::UpdatesTest, public ::testing::WithParamInterface<VersionCase> {};
    class Document : public updatestest::UpdatesTest {};
}

// Each case is a document cached today, so no fetch runs and the cache alone decides.
TEST_P (NewerVersion, AgainstTheRunningVersion)
{
    ASSERT_STREQ (Updates::runningVersion, "1.0.0");
    useSite ("localhost:9");
    writeCache (Updates::today(), juce::String ("{\"skerrows\": ") + GetParam().remote + "}");

    Updates updates;
    EXPECT_FALSE (updates.isThreadRunning());
    EXPECT_EQ (updates.newerVersion(), juce::String (GetParam().newer));
}

INSTANTIATE_TEST_SUITE_P (Cases, NewerVersion, ::testing::Values (
    VersionCase { "\"1.0.0\"", "" },
    VersionCase { "\"1.0\"", "" },                   // a missing token counts as 0
    VersionCase { "\"1\"", "" },
    VersionCase { "\"1.0.0.0\"", "" },
    VersionCase { "\"1.0.1\"", "1.0.1" },
    VersionCase { "\"2\"", "2" },
    VersionCase { "\"1.1\"", "1.1" },
    VersionCase { "\"1.0.0.1\"", "1.0.0.1" },
    VersionCase { "\"0.9.9\"", "" },
    VersionCase { "\"0.99.99\"", "" },              // the first unequal token decides
    VersionCase { "\"1.0.10\"", "1.0.10" },         // numbers, not text: 10 > 0
    VersionCase { "\"1.a.1\"", "1.a.1" },           // non-numeric parts count as 0
    VersionCase { "\"v2\"", "" },
    VersionCase { "\"2beta\"", "2beta" },           // read as atoi reads: leading digits
    VersionCase { "\"1..1\"", "1..1" },             // empty tokens are kept
    VersionCase { "\" 1.0.1 \"", " 1.0.1 " },       // trimmed for the comparison only
    VersionCase { "\"1.0.-1\"", "" },
    VersionCase { "\"4294967296\"", "4294967296" }, // held at the int range, never wrapped to 0
    VersionCase { "\"1.0.99999999999999999999\"", "1.0.99999999999999999999" },
    VersionCase { "\"\"", "" },
    VersionCase { "2", "2" },                        // a number reads as its text
    VersionCase { "null", "" }));

TEST_F (Document, WithoutTheProductNamesNothing)
{
    useSite ("localhost:9");
    writeCache (Updates::today(), "{\"other product\": \"9.0.0\", \"Skerrows\": \"9.0.0\"}");

    Updates updates;
    EXPECT_EQ (updates.newerVersion(), juce::String());
}

TEST_F (Document, ThatIsNotAnObjectNamesNothing)
{
    useSite ("localhost:9");
    for (const char* latest : { "[{\"skerrows\": \"2.0.0\"}]", "\"2.0.0\"", "2" })
    {
        writeCache (Updates::today(), latest);
        Updates updates;
        EXPECT_FALSE (updates.isThreadRunning());
        EXPECT_EQ (updates.newerVersion(), juce::String()) << latest;
    }
}

namespace
{
    struct DepthCase
    {
        const char* text;
        int depth;
    };

    std::ostream& operator<< (std::ostream& os, const DepthCase& c) { return os << c.text; }

    class NestingDepth : public ::testing::TestWithParam<DepthCase> {};
}

// The guard must count exactly the containers the parser recurses into: a bracket
// inside a string of either quote must not count, or escape, the real nesting.
TEST_P (NestingDepth, CountsOnlyContainersOutsideStrings)
{
    EXPECT_EQ (jsonNestingDepth (GetParam().text, 16), GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P (Cases, NestingDepth, ::testing::Values (
    DepthCase { "", 0 },
    DepthCase { "\"text\"", 0 },
    DepthCase { "{}", 1 },
    DepthCase { "{\"a\": [1, {\"b\": []}]}", 4 },
    DepthCase { "[\"]]]]\", [[]]]", 3 },
    DepthCase { "[\"\\\"]]\", [[]]]", 3 },          // an escaped quote does not end the string
    DepthCase { "['x]]]]', [[]]]", 3 },             // the parser takes single-quoted strings too
    DepthCase { "[\"it's\", [[]]]", 3 },            // a quote of the other kind inside a string
    DepthCase { "[\"\\\\\", [[]]]", 3 },            // an escaped backslash ends before the quote
    DepthCase { "]", -1 },
    DepthCase { "[]] [[[", -1 },                    // a stray closer cannot hide later openers
    DepthCase { "[[[[[[[[[[[[[[[[[", 17 }));         // counting stops past the limit

// JUCE's parser gathers an integer's digits in 64 bits and an exponent's in 32, and takes
// whatever follows a minus sign as a digit: such numbers overflow, so they are refused. Digits
// after the point go to its double reader, which keeps 18 and skips the rest.
TEST (ParseJsonObject, RefusesNumbersTheParserCannotHold)
{
    struct Case { const char* name; std::string text; bool parses; };
    const Case cases[] = {
        { "18 digits", "{\"day\": 123456789012345678}", true },
        { "19 digits", "{\"day\": 1234567890123456789}", false },
        { "19 digits after a minus", "{\"day\": -1234567890123456789}", false },
        { "19 digits before a point", "{\"x\": 1234567890123456789.5}", false },
        { "a 19-digit fraction (the double reader keeps 18)", "{\"x\": 0.1234567890123456789}", true },
        { "a small fraction as JUCE writes it", "{\"r\": 0.00059999999999999995}", true },
        { "19 digits in a string", "{\"x\": \"1234567890123456789\"}", true },
        { "19 digits in a single-quoted string", "{\"x\": '1234567890123456789'}", true },
        { "a 9-digit exponent", "{\"x\": 1e123456789}", true },
        { "a 10-digit exponent", "{\"x\": 1e1234567890}", false },
        { "a 10-digit signed exponent", "{\"x\": 1.5E-1234567890}", false },
        { "a minus before a digit", "{\"x\": [-1, -0.5]}", true },
        { "a minus before a brace", "{\"x\": [-{7777777777777777771}]}", false },
        { "a minus before a space", "{\"x\": - 1}", false },
        { "a minus in a string", "{\"x\": \"-{\"}", true },
        // A repeated key's values are compared, a string read as a number beside a number.
        { "a string with a 10-digit exponent", "{\"x\": [1], \"x\": ['9e1234567890']}", false },
        { "after spaces, a sign and a point", "{\"x\": \" \\t-1.5E+1234567890\"}", false },
        { "spelled with u escapes", "{\"x\": \"1e\\u00312345678901\"}", false },
        { "a string with a 9-digit exponent", "{\"x\": [1], \"x\": ['9e123456789']}", true },
        { "no digit before the e", "{\"x\": \".e1234567890\"}", true },
        { "not at the string's start", "{\"x\": \"v1e1234567890\"}", true },
        { "a second point ends the number", "{\"x\": \"1.2.3e1234567890\"}", true },
        { "a string as a key", "{\"1e1234567890\": 1}", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseJsonObject (c.text.data(), c.text.size(), VersionLimits::maxDocumentDepth).isObject(), c.parses)
            << c.name;
}

TEST (ParseJsonObject, RefusesWhatIsNotOneShallowObject)
{
    const auto parses = [] (const std::string& s, int depth = VersionLimits::maxDocumentDepth) {
        return parseJsonObject (s.data(), s.size(), depth).isObject();
    };

    EXPECT_TRUE (parses ("{\"skerrows\": \"2.0.0\"}"));
    EXPECT_TRUE (parses ("{\"x\": " + std::string (15, '[') + std::string (15, ']') + "}"));
    EXPECT_FALSE (parses ("{\"x\": " + std::string (16, '[') + std::string (16, ']') + "}"));
    EXPECT_FALSE (parses ("{\"x\": " + std::string (200000, '[') + std::string (200000, ']') + "}"));
    EXPECT_FALSE (parses ("[{\"skerrows\": \"2.0.0\"}]"));
    EXPECT_FALSE (parses ("\"skerrows\""));
    EXPECT_FALSE (parses ("skerrows 2.0.0"));
    EXPECT_FALSE (parses ("{\"skerrows\": \"2.0.0\""));
    EXPECT_FALSE (parses ("{\"skerrows\": \"\xff\"}"));
    EXPECT_FALSE (parses (""));
}

// The text as JUCE's double reader starts it: only a number with an exponent of more than nine
// digits is overlong.
TEST (NumberText, OverlongExponentsAsTheDoubleReaderReadsThem)
{
    struct Case { const char* text; bool overlong; };
    const Case cases[] = {
        { "1e123456789", false },
        { "1e1234567890", true },
        { " \t+1.5E-1234567890", true },
        { "-.5e0000000001", true },        // leading zeros count: the check is on digits
        { "5.e1234567890", true },
        { ".e1234567890", false },         // no digit: the reader gives 0 before the exponent
        { "e1234567890", false },
        { "x1e1234567890", false },
        { "1.2.3e1234567890", false },     // the second point ends the number
        { "1e+-1234567890", false },
        { "1e", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ombry::readsWithOverlongExponent (c.text), c.overlong) << c.text;
}

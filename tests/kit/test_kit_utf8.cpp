/*
 * Checks the UTF-8 validator against a table of byte sequences on both sides of each boundary:
 * shortest and overlong forms, the surrogate gap, the top of the code range, and sequences that
 * are cut short.
 */
#include "kit/Utf8Check.h"

#include <gtest/gtest.h>

#include <string>

// Well-formed UTF-8 as the standard defines it, against the forms JUCE's own check admits.
TEST (KitUtf8, WellFormedAgainstOverlongSurrogateAndCutShort)
{
    // The bytes are a std::string so that their length travels with them. The zero-byte case needs
    // its explicit length of 3, since a plain literal would end at the zero and lose the invalid
    // byte behind it.
    struct Case { const char* name; std::string bytes; bool ok; };
    const Case cases[] = {
        { "empty", "", true },
        { "ascii", "rain=12\n", true },
        { "flat sign", "\xe2\x99\xad", true },
        { "largest two-byte", "\xdf\xbf", true },
        { "smallest three-byte", "\xe0\xa0\x80", true },
        { "last before surrogates", "\xed\x9f\xbf", true },
        { "first after surrogates", "\xee\x80\x80", true },
        { "smallest four-byte", "\xf0\x90\x80\x80", true },
        { "U+10FFFF", "\xf4\x8f\xbf\xbf", true },
        { "stops at a zero byte", std::string ("a\0\xff", 3), true },
        { "overlong line feed", "\xc0\x8a", false },
        { "overlong C1", "\xc1\xbf", false },
        { "overlong three-byte", "\xe0\x80\xb7", false },
        { "overlong four-byte", "\xf0\x80\x80\xb7", false },
        { "high surrogate", "\xed\xa0\x80", false },
        { "low surrogate", "\xed\xbf\xbf", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lead F5", "\xf5\x80\x80\x80", false },
        { "lone continuation", "\x80", false },
        { "cut short at the end", "ab\xe2\x99", false },
        { "continuation missing mid-text", "\xe2\x41\xad", false },
        { "lead FF", "\xff", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ombry::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.ok) << c.name;

    // A null pointer is accepted only with length 0, as empty text.
    EXPECT_TRUE (ombry::isWellFormedUtf8 (nullptr, 0));
    EXPECT_FALSE (ombry::isWellFormedUtf8 (nullptr, 3));
}

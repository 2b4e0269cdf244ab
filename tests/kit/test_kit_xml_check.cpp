/*
 * Checks that XML text is refused before parsing when an ampersand does not start a complete named
 * or numeric reference, with accepted and refused forms side by side.
 */
#include "kit/XmlCheck.h"

#include <gtest/gtest.h>

// References: JUCE's parser runs past the end of the text after a malformed one.
TEST (KitXmlCheck, EveryAmpersandBeginsAWellFormedReference)
{
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        { "<a b=\"x &amp; y\"/>", true },
        { "<a>&lt;&gt;&quot;&apos;</a>", true },
        { "<a b=\"&#10;&#x1F3B5;&#X41;\"/>", true },
        { "<a>no references</a>", true },
        { "<a>&#s&#xrrows</a>", false },
        { "<a>&#x</a>", false },
        { "<a>&#;</a>", false },
        { "<a>&amp</a>", false },
        { "<a>& amp;</a>", false },
        { "<a>&1a;</a>", false },
        { "<a>&#123456789012345;</a>", false },
        { "<a>tail &", false },
    };

    // Both numeric arguments stay the same throughout, so the text alone decides the result.
    for (const auto& c : cases)
        EXPECT_EQ (ombry::xmlIsSafeToParse (c.text, 8, 64), c.ok) << c.text;
}

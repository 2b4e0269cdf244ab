#pragma once

#include <juce_core/juce_core.h>

#include "kit/NumberText.h"

#include <cstddef>

namespace ombry
{

/** Size and depth limits of the update check's JSON texts: the version
    document as fetched and the cache file that keeps it. */
struct VersionLimits
{
    /** A fetched body longer than this is refused. */
    static constexpr size_t maxDocumentBytes = 64 * 1024;

    /** A cache file longer than this reads as empty and is never written. */
    static constexpr size_t maxCacheBytes = 256 * 1024;

    /** Arrays and objects nested deeper than this are refused before parsing,
        so a hostile text cannot exhaust the parser's stack. The cache nests
        the document one level deeper. */
    static constexpr int maxDocumentDepth = 16;
    static constexpr int maxCacheDepth = maxDocumentDepth + 1;

    /** Longest run of digits in a number, and in its exponent, that a text may hold:
        the JUCE parser gathers an integer's digits in 64 bits and an exponent's in 32,
        without a bound (jsonNumbersFit). */
    static constexpr int maxNumberDigits = 18;
    static constexpr int maxExponentDigits = ombry::maxExponentDigits;
};

/** True for a JSON object; JUCE's var::isObject() holds for arrays too. */
inline bool isJsonObject (const juce::var& v) { return v.isObject() && ! v.isArray(); }

/** The JSON object held in size bytes of UTF-8, or void when the bytes are not
    valid UTF-8, nest arrays and objects deeper than maxDepth, hold a number that
    does not fit (jsonNumbersFit), do not parse, or hold anything
    other than one object. Any thread. */
juce::var parseJsonObject (const char* data, size_t size, int maxDepth);

/** The deepest nesting of arrays and objects in a JSON text, reading strings in
    either quote as the JUCE parser does; -1 when a closing bracket has no
    opening one, and stops counting once maxDepth is exceeded. */
int jsonNestingDepth (const char* utf8, int maxDepth);

/** Whether every number outside strings (read as jsonNestingDepth reads them) is one the
    JUCE parser reads without overflow: at most maxNumberDigits digits in a row before any
    point (a fraction's digits are not counted: the double reader keeps 18), at most
    maxExponentDigits after an "e" or "E" and its sign, and a digit right after every "-"; and
    no string that JUCE's double reader would read as a number with a longer exponent (the
    parser compares a repeated key's values, reading a string as a number beside one). */
bool jsonNumbersFit (const char* utf8);

/** The leading integer of a token as atoi reads it (spaces, a sign, digits;
    0 when there are none), held at the int range instead of wrapping. */
int leadingInteger (const juce::String& token);

/** True when remote names a later version than local: both are split at every
    "." (empty tokens kept), token i compares as leadingInteger, a missing
    token counts as 0, and the first unequal pair decides. Remote is trimmed. */
bool isNewerVersion (const juce::String& remote, const juce::String& local);

} // namespace ombry

#pragma once

#include <juce_core/juce_core.h>

namespace ombry
{

/** Longest exponent JUCE's double reader takes safely: it gathers the exponent's digits in an
    int without a bound. */
constexpr int maxExponentDigits = 9;

/** Reads the start of a text as JUCE's double reader does (white space, a sign, digits with at
    most one point, then "e" or "E", a sign and the exponent's digits), one character at a
    time, and notes an exponent longer than maxExponentDigits. */
struct DoubleReaderPrefix
{
    /** Takes the next character; false once the prefix is decided. */
    bool take (juce::juce_wchar c) noexcept;

    bool tooLong = false;

private:
    enum { lead, mantissa, exponentStart, exponentSign, exponentDigits } step = lead;
    bool digit = false, point = false;
    int exponentRun = 0;
};

/** Whether JUCE would read this text, taken as a number (a var holding it compared with a
    number or cast to one), with an exponent longer than maxExponentDigits. Any thread. */
bool readsWithOverlongExponent (const juce::String& text) noexcept;

} // namespace ombry

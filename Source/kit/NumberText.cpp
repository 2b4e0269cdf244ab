/*
 * Steps a small state machine through the start of a number so that an exponent with too many
 * digits is noticed before any conversion. The caller feeds characters until take() returns false,
 * then reads tooLong.
 */
#include "kit/NumberText.h"

namespace ombry
{

bool DoubleReaderPrefix::take (juce::juce_wchar c) noexcept
{
    const bool isDigit = c >= '0' && c <= '9';

    switch (step)
    {
        case lead:
            if (juce::CharacterFunctions::isWhitespace (c))
                return true;
            // The first character that isn't white space is either a sign, used up here, or is
            // judged again as mantissa.
            step = mantissa;
            if (c == '-' || c == '+')
                return true;
            return take (c);

        case mantissa:
            if (isDigit)
                return digit = true;
            if (c == '.' && ! point)
                return point = true;
            step = exponentStart;
            return digit && (c == 'e' || c == 'E');

        case exponentStart:
            if (c == '-' || c == '+')
            {
                step = exponentSign;
                return true;
            }
            JUCE_FALLTHROUGH
        case exponentSign:
        case exponentDigits:
            step = exponentDigits;
            if (! isDigit)
                return false;
            // Leading zeros count too: in "1e0000000001" the tenth digit sets tooLong and ends the
            // scan.
            tooLong = ++exponentRun > maxExponentDigits;
            return ! tooLong;
    }
    return false;
}

bool readsWithOverlongExponent (const juce::String& text) noexcept
{
    DoubleReaderPrefix prefix;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! prefix.take (p.getAndAdvance()))
            break;
    return prefix.tooLong;
}

} // namespace ombry

/*
 * Checks a JSON text by hand before the JUCE parser sees it, and compares dotted version strings.
 * parseJsonObject tests size and UTF-8 first, then nesting depth, then number lengths, and only a
 * text that passes them all is parsed, because the parser recurses on nesting and reads digits
 * without a bound. The depth and number scans share forEachOutsideStrings, so they agree on where
 * strings begin and end. isNewerVersion is independent of the parsing and works on tokens from
 * splitAtDots, read by leadingInteger. No state is kept between calls.
 */
#include "kit/updates/VersionDocument.h"

#include "kit/NumberText.h"
#include "kit/Utf8Check.h"

#include <climits>

namespace ombry
{

namespace
{
    /** Calls visit (pointer) for every character outside strings, reading strings in either
        quote with backslash escapes as the JUCE parser does, until visit returns false. */
    template <typename Visit>
    void forEachOutsideStrings (const char* p, Visit&& visit)
    {
        char quote = 0;

        for (; *p != 0; ++p)
        {
            const char c = *p;

            if (quote != 0)
            {
                if (c == '\\')
                {
                    // A backslash just before the terminator has nothing to escape. Stepping over
                    // it would put p on the zero, and the loop's own step would then carry it past
                    // the end.
                    if (p[1] == 0)
                        break;
                    ++p;
                }
                else if (c == quote)
                {
                    quote = 0;
                }
                continue;
            }

            if (c == '"' || c == '\'')
                quote = c;
            else if (! visit (p))
                return;
        }
    }
}

namespace
{
    /** Whether no string, decoded as the JUCE parser decodes it (either quote, backslash
        escapes, four-digit "u" escapes), begins with a number whose exponent overflows the
        double reader: the parser compares a repeated key's old and new values, reading a
        string as a number when the other is one. Stops where the parser would fail. */
    bool stringsReadAsFittingNumbers (const char* utf8)
    {
        juce::CharPointer_UTF8 p (utf8);

        while (! p.isEmpty())
        {
            const auto quote = p.getAndAdvance();
            if (quote != '"' && quote != '\'')
                continue;

            // Each string is judged from its own first character. Once take returns false, open
            // stays false and the rest of the string is only walked to find its closing quote.
            DoubleReaderPrefix prefix;
            bool open = true;

            for (auto c = p.getAndAdvance(); c != quote; c = p.getAndAdvance())
            {
                // True here means only that no overflow was met before the string broke off;
                // refusing the unfinished text is left to the parser.
                if (c == 0)
                    return true;

                if (c == '\\')
                {
                    c = p.getAndAdvance();
                    switch (c)
                    {
                        case 0: return true;
                        case 'a': c = '\a'; break;
                        case 'b': c = '\b'; break;
                        case 'f': c = '\f'; break;
                        case 'n': c = '\n'; break;
                        case 'r': c = '\r'; break;
                        case 't': c = '\t'; break;
                        case 'u':
                        {
                            c = 0;
                            for (int i = 0; i < 4; ++i)
                            {
                                const int hex = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());
                                if (hex < 0)
                                    return true;
                                // Gathers four hex digits, high one first: 0, 0, 3, 1 give 0x31,
                                // the character '1'. A digit written as an escape is thus tested
                                // like a plain one.
                                c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) hex);
                            }
                            break;
                        }
                        // Any other escaped character stands for itself. The loop compares only
                        // freshly read characters with quote, so an escaped quote does not end the
                        // string.
                        default: break;
                    }
                }

                if (open)
                {
                    open = prefix.take (c);
                    if (prefix.tooLong)
                        return false;
                }
            }
        }
        return true;
    }
}

int jsonNestingDepth (const char* utf8, int maxDepth)
{
    int depth = 0, deepest = 0;

    forEachOutsideStrings (utf8, [&] (const char* p) {
        if (*p == '{' || *p == '[')
        {
            // With maxDepth 16, the seventeenth open bracket makes deepest 17 and ends the walk,
            // so the result is never more than one above the limit. Bracket kinds are not matched:
            // "[}" counts as depth 1 and is left to the parser.
            deepest = juce::jmax (deepest, ++depth);
            return deepest <= maxDepth;
        }
        if (*p == '}' || *p == ']')
        {
            if (--depth < 0)
            {
                // Replaces the depth reached so far: "{}}" had reached 1 but gives -1. Brackets
                // left open are not noticed here.
                deepest = -1;
                return false;
            }
        }
        return true;
    });

    return deepest;
}

bool jsonNumbersFit (const char* utf8)
{
    int run = 0;
    bool inExponent = false, inFraction = false, fits = true;
    const char* start = utf8;

    forEachOutsideStrings (utf8, [&] (const char* p) {
        const char c = *p;
        // Looks back from p, giving 0 before the start of the text, so a digit at the very
        // beginning has no sign or exponent mark.
        const auto at = [&] (int back) { return p - start >= back ? p[-back] : 0; };

        if (c >= '0' && c <= '9')
        {
            // What a run of digits belongs to is settled at its first digit and kept for the whole
            // run. In "1.5e-12" the 1 is a plain number, the 5 follows the point, and the 12 has a
            // sign with an "e" before it.
            if (run++ == 0)
            {
                const char before = at (1);
                const char sign = (before == '+' || before == '-') ? before : 0;
                const char e = sign != 0 ? at (2) : before;
                inExponent = e == 'e' || e == 'E';
                inFraction = before == '.';
            }
            // Digits after the point are read by JUCE's double reader, which keeps 18 of them.
            fits = inFraction || run <= (inExponent ? VersionLimits::maxExponentDigits : VersionLimits::maxNumberDigits);
        }
        else
        {
            run = 0;
            // The parser takes whatever follows a minus sign as its first digit.
            fits = c != '-' || (p[1] >= '0' && p[1] <= '9');
        }
        // Stopping at the first failure matters: the next character would set fits again and could
        // hide it.
        return fits;
    });

    return fits && stringsReadAsFittingNumbers (utf8);
}

juce::var parseJsonObject (const char* data, size_t size, int maxDepth)
{
    // fromUTF8 takes its length as an int, so a larger size must be turned away before the cast
    // below.
    if (data == nullptr || size == 0 || size > (size_t) INT_MAX
        || ! isWellFormedUtf8 (data, size))
        return {};

    const auto text = juce::String::fromUTF8 (data, (int) size);
    // The scans run until a zero, which the String supplies and data need not have.
    const int depth = jsonNestingDepth (text.toRawUTF8(), maxDepth);

    if (depth < 0 || depth > maxDepth || ! jsonNumbersFit (text.toRawUTF8()))
        return {};

    juce::var result;
    // A top-level array parses without error too, so success alone is not enough.
    if (juce::JSON::parse (text, result).failed() || ! isJsonObject (result))
        return {};

    return result;
}

int leadingInteger (const juce::String& token)
{
    auto p = token.getCharPointer();

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    bool negative = false;
    // At most one sign is taken: "+-5" stops at the minus and gives 0.
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // Held one above INT_MAX so that "-2147483648" still comes out exactly, while the next
        // multiplication by ten stays far inside long long. "99999999999" ends at 2147483648 and
        // is lowered to 2147483647 on return.
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }

    if (negative)
        return (int) -value;

    return (int) juce::jmin (value, (long long) INT_MAX);
}

namespace
{
    juce::StringArray splitAtDots (const juce::String& s)
    {
        juce::StringArray tokens;
        int start = 0;

        for (;;)
        {
            const int dot = s.indexOfChar (start, '.');
            // The rest after the last dot is added even when empty, so "1." gives "1" and "", and
            // an empty string gives one empty token.
            if (dot < 0)
            {
                tokens.add (s.substring (start));
                return tokens;
            }
            tokens.add (s.substring (start, dot));
            start = dot + 1;
        }
    }
}

bool isNewerVersion (const juce::String& remote, const juce::String& local)
{
    const auto r = splitAtDots (remote.trim());
    const auto l = splitAtDots (local);

    for (int i = 0; i < juce::jmax (r.size(), l.size()); ++i)
    {
        // Padding with 0 makes "1.2" and "1.2.0" equal. "1.10" is newer than "1.9" because 10 and
        // 9 are compared as numbers, and "2-beta" counts as 2.
        const int a = i < r.size() ? leadingInteger (r[i]) : 0;
        const int b = i < l.size() ? leadingInteger (l[i]) : 0;

        if (a != b)
            return a > b;
    }

    return false;
}

} // namespace ombry

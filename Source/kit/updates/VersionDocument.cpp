#include "kit/updates/VersionDocument.h"

#include <climits>

namespace ombry
{

int jsonNestingDepth (const char* p, int maxDepth)
{
    int depth = 0, deepest = 0;
    char quote = 0;

    for (; *p != 0; ++p)
    {
        const char c = *p;

        if (quote != 0)
        {
            if (c == '\\')
            {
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
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            deepest = juce::jmax (deepest, ++depth);
            if (deepest > maxDepth)
                return deepest;
        }
        else if (c == '}' || c == ']')
        {
            if (--depth < 0)
                return -1;
        }
    }

    return deepest;
}

juce::var parseJsonObject (const char* data, size_t size, int maxDepth)
{
    if (data == nullptr || size == 0 || size > (size_t) INT_MAX
        || ! juce::CharPointer_UTF8::isValidString (data, (int) size))
        return {};

    const auto text = juce::String::fromUTF8 (data, (int) size);
    const int depth = jsonNestingDepth (text.toRawUTF8(), maxDepth);

    if (depth < 0 || depth > maxDepth)
        return {};

    juce::var result;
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
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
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
        const int a = i < r.size() ? leadingInteger (r[i]) : 0;
        const int b = i < l.size() ? leadingInteger (l[i]) : 0;

        if (a != b)
            return a > b;
    }

    return false;
}

} // namespace ombry

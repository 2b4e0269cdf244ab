/*
 * Screens XML text without building a tree. Whole-text scans come first, for references and for
 * the number of "<"; then one pass walks from tag to tag, skipping comments, CDATA and leading
 * instructions and keeping a running depth. The first broken rule ends the check with false.
 */
#include "kit/XmlCheck.h"

namespace ombry
{

namespace
{
    bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // "&name;", "&#digits;" or "&#xhex;" of at most 12 characters after the "&".
    bool isWellFormedReference (std::string_view text, size_t amp)
    {
        // Thirteen characters hold twelve and the closing ";". For "&#x41;" k starts at 2, stops
        // at 4 on the ";" and the reference passes; "&#x;" stops at once and fails.
        const auto rest = text.substr (amp + 1, 13);
        size_t k = 0;

        if (! rest.empty() && rest[0] == '#')
        {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            k = hex ? 2 : 1;
            const size_t first = k;
            while (k < rest.size() && (hex ? isHexDigit (rest[k]) : isDigit (rest[k])))
                ++k;
            if (k == first)
                return false;
        }
        else
        {
            if (rest.empty() || ! isAsciiLetter (rest[0]))
                return false;
            while (k < rest.size() && (isAsciiLetter (rest[k]) || isDigit (rest[k])))
                ++k;
        }

        return k < rest.size() && rest[k] == ';';
    }
}

bool xmlIsSafeToParse (std::string_view text, int maxDepth, int maxTags)
{
    text = text.substr (0, text.find ('\0'));

    // The parser reads past the end of the text after a malformed reference.
    for (size_t amp = text.find ('&'); amp != std::string_view::npos; amp = text.find ('&', amp + 1))
        if (! isWellFormedReference (text, amp))
            return false;

    int tags = 0;
    for (const char c : text)
        if (c == '<' && ++tags > maxTags)
            return false;

    int depth = 0;
    bool anyTag = false;
    size_t i = 0;

    // Leaves i just after the terminator, where the main loop resumes.
    auto skipPast = [&] (std::string_view end) {
        const auto at = text.find (end, i);
        if (at == std::string_view::npos)
            return false;
        i = at + end.size();
        return true;
    };

    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = text.substr (i);
        if (rest.substr (0, 2) == "<?")
        {
            if (! skipPast ("?>"))
                return false;
            continue;
        }
        if (rest.substr (0, 4) == "<!--")
        {
            if (! skipPast ("-->"))
                return false;
            continue;
        }
        if (rest.substr (0, 9) == "<![CDATA[")
        {
            if (! skipPast ("]]>"))
                return false;
            continue;
        }
        // Comments and CDATA are handled above, so what remains here is a document type or another
        // declaration.
        if (rest.substr (0, 2) == "<!")
            return false;

        size_t end = i + 1;
        // A ">" inside quotes does not end the tag: in b="x>y"> the scan stops at the second one.
        char quote = 0;
        for (; end < text.size(); ++end)
        {
            const char c = text[end];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (end >= text.size())
            return false;

        // Anywhere after the first tag, quoted or not: the parser may read it as content.
        if (! anyTag && text.find ("<?", i) != std::string_view::npos)
            return false;
        anyTag = true;

        // The end test above ensures that i + 1 is in range. An opening tag adds a level, a
        // closing one removes it and a self-closing one changes nothing, so one element holding a
        // self-closed one reaches depth 1.
        if (text[i + 1] == '/')
            --depth;
        else if (text[end - 1] != '/' && ++depth > maxDepth)
            return false;

        i = end + 1;
    }

    return true;
}

} // namespace ombry

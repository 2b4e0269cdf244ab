#include "kit/XmlCheck.h"

namespace ombry
{

bool xmlIsSafeToParse (std::string_view text, int maxDepth, int maxTags)
{
    text = text.substr (0, text.find ('\0'));

    int tags = 0;
    for (const char c : text)
        if (c == '<' && ++tags > maxTags)
            return false;

    int depth = 0;
    bool anyTag = false;
    size_t i = 0;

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
        if (rest.substr (0, 2) == "<!")
            return false;

        size_t end = i + 1;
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

        if (text[i + 1] == '/')
            --depth;
        else if (text[end - 1] != '/' && ++depth > maxDepth)
            return false;

        i = end + 1;
    }

    return true;
}

} // namespace ombry

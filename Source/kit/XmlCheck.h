#pragma once

#include <string_view>

namespace ombry
{

/** Whether XML text (up to its first zero byte) is safe to hand to JUCE's parser
    (XmlDocument), which recurses once per level and loops forever on a processing
    instruction followed by text inside an element:
    - its elements nest at most maxDepth deep, counted as the parser meets well-formed tags
      (quoted attribute values, comments and CDATA skipped);
    - it holds at most maxTags "<" in all, which bounds the parser's depth whatever it makes
      of malformed tags;
    - no "<?" follows the first tag;
    - every "&" begins a well-formed reference ("&name;", "&#digits;", "&#xhex;"): after a
      malformed one the parser reads past the end of the text.
    Text this cannot follow, such as a document type or an unterminated tag, is refused.
    Any thread. */
bool xmlIsSafeToParse (std::string_view text, int maxDepth, int maxTags);

} // namespace ombry

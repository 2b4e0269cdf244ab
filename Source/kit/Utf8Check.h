#pragma once

#include <cstddef>

namespace ombry
{

/** Whether the bytes, up to size or their first zero byte, are well-formed UTF-8: no
    overlong form, no surrogate, nothing above U+10FFFF, no sequence cut short. JUCE's own
    check lets overlong forms through, and its strings then write past their storage, so
    every text read from outside is checked with this before JUCE sees it. Any thread. */
bool isWellFormedUtf8 (const char* data, size_t size) noexcept;

} // namespace ombry

/*
 * Checks the bytes in one forward pass: the lead byte fixes a sequence's length and the range of
 * its second byte, and later bytes must lie in 80 to BF.
 */
#include "Utf8Check.h"

namespace ombry
{

bool isWellFormedUtf8 (const char* data, size_t size) noexcept
{
    if (data == nullptr)
        return size == 0;

    const auto* p = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < size && p[i] != 0)
    {
        const unsigned lead = p[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Lead byte: sequence length and the range its second byte must fall in.
        size_t length = 0;
        // E0 and F0 raise the low bound to shut out overlong forms; ED lowers the high one to shut
        // out surrogates.
        unsigned low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
        else                                    return false;

        // Tested before any later byte is read: E2 82 at the end leaves 2 bytes of 3 and is
        // refused.
        if (size - i < length)
            return false;

        if (p[i + 1] < low || p[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xbf)
                return false;

        i += length;
    }

    return true;
}

} // namespace ombry

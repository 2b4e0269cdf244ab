#pragma once

#include <cstdint>

namespace skerrows::thingColours
{

/** The fixed colours of the thing icons, 0xRRGGBB, the same in light and
    dark themes. Seven of them are the print inks of the composite pass. */
constexpr std::uint32_t paper = 0xfaf9f6;
constexpr std::uint32_t grey = 0x636363;
constexpr std::uint32_t paleGrey = 0xc6c4bf;
constexpr std::uint32_t ink = 0x1a1a1a;
constexpr std::uint32_t charcoal = 0x2a2a2a;
constexpr std::uint32_t slate = 0x555555;
constexpr std::uint32_t bone = 0xd8d6d1;
constexpr std::uint32_t shell = 0xd3d1cc;
constexpr std::uint32_t blue = 0x3d6e91;
constexpr std::uint32_t pink = 0xb0667f;
constexpr std::uint32_t violet = 0x5c4a8a;
constexpr std::uint32_t brown = 0x7d5f24;
constexpr std::uint32_t russet = 0xa85b2a;
constexpr std::uint32_t olive = 0x66702f;
constexpr std::uint32_t teal = 0x3f7566;
constexpr std::uint32_t gold = 0xb89a3c;

/** Every colour above, once. */
constexpr std::uint32_t all[] = { paper, grey, paleGrey, ink, charcoal, slate, bone, shell,
                                  blue, pink, violet, brown, russet, olive, teal, gold };

} // namespace skerrows::thingColours

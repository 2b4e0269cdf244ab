/*
 * Gives the parameter identifier strings one compile-time definition that including files share.
 */
#pragma once

namespace skerrows::id
{
inline constexpr const char* density = "density";
inline constexpr const char* fx = "fx";
inline constexpr const char* quality = "quality";
inline constexpr const char* volume = "volume";
} // namespace skerrows::id

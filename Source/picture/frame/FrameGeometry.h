#pragma once

#include <array>
#include <cstdint>

namespace skerrows::frame
{

/** The one rounding rule of the picture's sizes, rectangles, greys and alphas: to the nearest
    integer, halves away from zero (2.5 -> 3, 3.5 -> 4), never to even. Values that are not
    finite, or beyond +-1e9, give 0. Any thread. */
int roundPixels (double value) noexcept;

struct Size
{
    int width = 0, height = 0;
    bool operator== (const Size& o) const noexcept { return width == o.width && height == o.height; }
    bool operator!= (const Size& o) const noexcept { return ! operator== (o); }
};

struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator== (const Area& o) const noexcept
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

/** World-pass size for a game area of width x height pixels: at most 330 pixels high on low
    quality (quality < 1), 460 on high, never scaled up, each side at least 2. */
Size passSizeFor (int quality, int width, int height) noexcept;

/** The game area (12, 42, 536, 480) of the 560-unit design surface in GL pixels with a
    bottom-left origin, for a context rendering scale, the editor's width / 560 and its
    height in (unscaled) pixels. */
Area gameAreaFor (double renderingScale, double editorScale, int editorHeight) noexcept;

/** The opaque grey that encodes a sprite depth in the overlay depth image: 0 for a negative
    depth, else 255 x sqrt (clamp (1.05 depth / 2000, 0, 1)), rounded. */
std::uint8_t depthGrey (float depth) noexcept;

/** The eight points of the overlay's lightning bolt at time t on a W x H image: from the top
    edge down seven steps of 0.07 H, each step sideways by a multiple of 0.012 W. */
std::array<std::array<float, 2>, 8> boltPath (double t, int width, int height) noexcept;

/** One frame's step of the melt amount: toward smoothstep of the target (the warp itself
    while paused, else clamp ((space - 0.8) / 0.2, 0, 1)) by 0.04, snapping to 0 below 0.002. */
float stepWarp (float warp, bool paused, float space) noexcept;

/** Constant alpha of the world pass over the previous one: 1 when warp is 0 or the frame
    buffer is fresh, else 1 - 0.86 warp. */
float trailAlpha (float warp, bool fresh) noexcept;

} // namespace skerrows::frame

/*
 * Pure functions that turn sizes, times and blend amounts into values for drawing a frame. Whole
 * pixels and greys all go through roundPixels. Nothing is stored: stepWarp needs its last result
 * handed back as warp on the next frame.
 */
#include "picture/frame/FrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace skerrows::frame
{

int roundPixels (double value) noexcept
{
    // Written as a negated range so that NaN fails it too; the cast below is then always in range.
    if (! (value > -1.0e9 && value < 1.0e9))
        return 0;

    return (int) std::round (value);
}

Size passSizeFor (int quality, int width, int height) noexcept
{
    const double bound = quality < 1 ? 330.0 : 460.0;
    // An area of 1072 x 960 at quality 1 is scaled by 460 / 960 and gives 514 x 460.
    const double scale = height > 0 ? std::min (bound / height, 1.0) : 1.0;
    return { std::max (2, roundPixels (scale * width)), std::max (2, roundPixels (scale * height)) };
}

Area gameAreaFor (double renderingScale, double editorScale, int editorHeight) noexcept
{
    const double s = renderingScale * editorScale;
    // Rounded once and used for both y and the height, so the top edge does not shift by a pixel.
    // With scales 2 and 1 and an editor height of 600, y is 1200 - 84 - 960 = 156.
    const int height = roundPixels (480.0 * s);
    return { roundPixels (12.0 * s),
             roundPixels (editorHeight * renderingScale) - roundPixels (42.0 * s) - height,
             roundPixels (536.0 * s),
             height };
}

std::uint8_t depthGrey (float depth) noexcept
{
    if (depth < 0.0f)
        return 0;

    // A NaN depth fails both comparisons of the clamp and would stay NaN: count it as far.
    const float v = depth * 1.05f / 2000.0f;
    const float clamped = v >= 0.0f ? std::min (v, 1.0f) : 1.0f;
    // The root spends more greys on near depths: 500 already gives 131.
    return (std::uint8_t) roundPixels (255.0 * std::sqrt ((double) clamped));
}

std::array<std::array<float, 2>, 8> boltPath (double t, int width, int height) noexcept
{
    const double w = width, h = height;
    const double x0 = ((0.37 * t - std::floor (0.37 * t)) * 0.5 + 0.25) * w;

    // (int) (3 t) taken as a double: truncation toward zero without overflow for any time.
    const double step = std::trunc (3.0 * t);
    // A shift of -5 to 5 units for times from 0 on, changing three times a second.
    auto sideways = [&] (int i) { return (std::fmod (step + 37.0 * i, 11.0) - 5.0) * 0.012 * w; };

    std::array<std::array<float, 2>, 8> points {};
    double x = x0, y = 0.0;
    points[0] = { (float) x, (float) y };

    for (int i = 0; i < 7; ++i)
    {
        x += sideways (i);
        y += 0.07 * h;
        points[(size_t) i + 1] = { (float) x, (float) y };
    }

    return points;
}

float stepWarp (float warp, bool paused, float space) noexcept
{
    // While paused the warp is its own target, so smoothstep pulls it towards 0 or 1, whichever is
    // nearer.
    const float k = paused ? warp : std::clamp ((space - 0.8f) / 0.2f, 0.0f, 1.0f);
    float next = warp + (k * k * (3.0f - 2.0f * k) - warp) * 0.04f;

    if (next < 0.002f || ! std::isfinite (next))
        next = 0.0f;

    return next;
}

float trailAlpha (float warp, bool fresh) noexcept
{
    return (warp == 0.0f || fresh) ? 1.0f : 1.0f - 0.86f * warp;
}

} // namespace skerrows::frame

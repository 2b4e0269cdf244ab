/*
 * Places the chase camera behind and above the player, limits its height against the ground or the
 * sea surface, aims it at a point ahead and builds the view axes from that direction. Distances
 * are worked out before wrapping; only the returned eye position is wrapped.
 */
#include "world/Camera.h"

#include <algorithm>
#include <cmath>

#include "world/Terrain.h"
#include "world/Wrap.h"

namespace skerrows
{

namespace
{
    float clampf (float v, float lo, float hi) noexcept { return std::min (std::max (v, lo), hi); }

    template <typename T>
    T finiteOr0 (T v) noexcept { return std::isfinite (v) ? v : T (0); }
}

CameraPose cameraFor (double x, double y, double z, float heading, float climb, float bank,
                      bool onLand, float zoom, const Terrain& terrain) noexcept
{
    x = finiteOr0 (x); y = finiteOr0 (y); z = finiteOr0 (z);
    heading = finiteOr0 (heading); climb = finiteOr0 (climb);
    bank = finiteOr0 (bank); zoom = finiteOr0 (zoom);

    const bool near = onLand || zoom > 0.0f;
    const float out = clampf (zoom, 0.0f, 1.0f);     // zoomed out, as while picking a bird
    const float in = clampf (-zoom, 0.0f, 1.0f);     // zoomed in

    const float sh = std::sin (heading), ch = std::cos (heading);

    const float b = near ? 7.0f : 12.0f;
    // Zoom 1 gives 17 whatever the base; zoom -1 gives 4.48 from 7 on land or 7.68 from 12 in
    // flight.
    const float behind = (b + (17.0f - b) * out) * (1.0f - 0.36f * in);

    const double ex = x - (double) (sh * behind);
    const double ez = z - (double) (ch * behind);

    const float w = near ? 2.2f : 3.4f;
    const double v = y + (double) ((w + (5.0f - w) * out) * (1.0f - 0.3f * in) - 0.12f * clampf (climb, -12.0f, 12.0f));

    double ey;
    // The ground is sampled under the eye, not the player, and terrain below 0 counts as 0.
    if (y >= 0.0)
        ey = std::max (v, (double) std::max (terrain.height (ex, ez), 0.0f) + 1.2);
    else
        ey = std::min (v, -0.4);

    // Look at a point 18 ahead, or nearer the player as the view closes in.
    const float m = 0.8f * in;
    // With zoom at 0 or above the target is 18 ahead of the player; at zoom -1, m is 0.8 and it is
    // 3.6 ahead.
    const float look = (behind + 18.0f) * (1.0f - m) + m * behind;
    const float k = near ? 0.6f : 1.2f;

    float fx = sh * look;
    float fy = (float) ((double) (0.9f * m + k * (1.0f - m)) + y + (double) (0.45f * clampf (climb, -46.0f, 14.0f)) - ey);
    float fz = ch * look;

    // look does not drop below about 4.48, so the direction keeps a horizontal part and neither
    // length nor h becomes 0.
    const float length = std::sqrt (fx * fx + fy * fy + fz * fz);
    fx /= length; fy /= length; fz /= length;

    const float h = std::sqrt (fx * fx + fz * fz);
    // Right starts out level, and up is forward cross right: a forward of (0, 0, 1) gives (1, 0,
    // 0) and (0, 1, 0).
    const float r0x = fz / h, r0z = -fx / h;
    const float u0x = fy * r0z, u0y = fz * r0x - fx * r0z, u0z = -fy * r0x;

    const float roll = near ? 0.0f : 0.35f * bank;
    const float cr = std::cos (roll), sr = std::sin (roll);

    CameraPose pose;
    pose.x = wrapX (ex);
    pose.y = ey;
    pose.z = wrapZ (ez);
    pose.forward = { fx, fy, fz };
    pose.right = { r0x * cr + u0x * sr, u0y * sr, r0z * cr + u0z * sr };
    pose.up = { u0x * cr - r0x * sr, u0y * cr, u0z * cr - r0z * sr };
    return pose;
}

} // namespace skerrows

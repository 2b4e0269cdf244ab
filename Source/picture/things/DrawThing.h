#pragma once

#include "picture/things/ThingCanvas.h"

namespace skerrows
{

/** Draws the icon of thing kind 1..100 (a thing's index plus one) centred on
    the canvas origin, size canvas units across its nominal ±2.5 units, turned
    by the kind's own fixed tilt. Any other kind draws a grey disc.

    Leaves the canvas transform and clip as it found them (one save, one
    restore); the style values keep the icon's last settings. Depends on kind
    and size alone and keeps no mutable state, so any thread may call it on
    its own canvas.
*/
void drawThing (ThingCanvas& c, int kind, float size);

/** The fixed tilt of a kind in radians: (fmodf (kind * 0.618f, 1) - 0.5) * 0.5. */
float thingTilt (int kind) noexcept;

/** Number of kinds with an icon of their own (1..numThingIcons). */
constexpr int numThingIcons = 100;

} // namespace skerrows

/*
 * Draws one thing by picking its icon function from ten tables of ten, after setting tilt, scale
 * and alpha.
 */
#include "picture/things/DrawThing.h"

#include "picture/things/ThingIcons.h"

#include <cmath>

namespace skerrows
{

float thingTilt (int kind) noexcept
{
    return (std::fmod ((float) kind * 0.618f, 1.0f) - 0.5f) * 0.5f;
}

void drawThing (ThingCanvas& c, int kind, float size)
{
    using namespace thingIcons;
    static const Icon* const tables[] = { kIcons1, kIcons2, kIcons3, kIcons4, kIcons5,
                                          kIcons6, kIcons7, kIcons8, kIcons9, kIcons10 };

    c.save();
    c.rotate (thingTilt (kind));
    c.scale (size * 0.2f, size * 0.2f);
    // An icon may leave a lowered alpha behind, so each draw starts opaque.
    c.globalAlpha (1.0f);

    // Kind 37 gives row 3, column 6, which is the seventh entry of kIcons4.
    if (kind >= 1 && kind <= numThingIcons)
        tables[(kind - 1) / 10][(kind - 1) % 10] (c);
    else
        thingDraw::fillEllipse (c, thingColours::grey, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);

    c.restore();
}

} // namespace skerrows

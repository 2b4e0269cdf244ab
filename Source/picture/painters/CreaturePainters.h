#pragma once

#include "picture/painters/ScenePainters.h"

namespace skerrows
{

/** The figure a creature kind is drawn as: kinds 1, 2 and 3 have their own, every other kind
    (4, the school, included) is drawn as a school of fish. */
enum class CreatureShape
{
    shark,
    turtle,
    octopus,
    school
};

CreatureShape creatureShape (int kind) noexcept;

/** The pixel row where a creature above the water is split: the waterline rounded and held
    within [top, bottom] (a NaN waterline counts as top). */
int waterlineRow (float waterline, int top, int bottom) noexcept;

} // namespace skerrows

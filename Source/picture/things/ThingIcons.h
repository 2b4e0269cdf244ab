#pragma once

#include "picture/things/ThingPrimitives.h"

namespace skerrows::thingIcons
{

/** Draws one icon in icon units, after the preamble of drawThing. */
using Icon = void (*) (ThingCanvas&);

// Ten icons a table, kinds 1..10, 11..20, ... 91..100.
extern const Icon kIcons1[10];
extern const Icon kIcons2[10];
extern const Icon kIcons3[10];
extern const Icon kIcons4[10];
extern const Icon kIcons5[10];
extern const Icon kIcons6[10];
extern const Icon kIcons7[10];
extern const Icon kIcons8[10];
extern const Icon kIcons9[10];
extern const Icon kIcons10[10];

} // namespace skerrows::thingIcons

namespace skerrows::thingIcons
{

// The feather of 19, also drawn by 39: vane, shaft (paper) and quill.
void featherVane (ThingCanvas& c, thingDraw::Colour colour);
void featherShaft (ThingCanvas& c);
void featherQuill (ThingCanvas& c, thingDraw::Colour colour);

} // namespace skerrows::thingIcons

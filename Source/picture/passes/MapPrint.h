#pragma once

#include <cstdint>

#include "engine/publish/Snapshot.h"
#include "picture/frame/FrameGeometry.h"
#include "world/Island.h"

#include <juce_graphics/juce_graphics.h>

namespace skerrows::map
{

/** The map colours of the six isle types (RGB). */
extern const std::uint8_t land[6][3];

/** The map print's size for a map area of width x height pixels: at most 1100 wide, never
    scaled up, each side at least 2. */
frame::Size imageSizeFor (int width, int height) noexcept;

/** The map panel's window (28, 112, 504, 336) of the design surface in GL pixels (bottom-left
    origin), for s = rendering scale x editor scale and the editor's height in GL pixels. */
frame::Area viewportFor (double s, int editorHeight) noexcept;

/** Paints the whole world onto image (cleared first): the sea in 24 bands from pole to
    pole, ripples and shores of every isle that is not gone, and the player's arrow. Isles
    and the player are wrapped into the world first; rows whose values are not finite are
    left out, so a hostile table draws nothing outside the image. Any thread. */
void paintMap (juce::Image& image, const IsleTable& isles, const Snapshot& s);

} // namespace skerrows::map

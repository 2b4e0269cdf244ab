#pragma once

#include "picture/things/DrawThing.h"
#include "picture/things/ThingPainter.h"

#include <juce_graphics/juce_graphics.h>

namespace thingtest
{

/** One icon, centred in a transparent square image of side px. */
inline juce::Image renderThing (int kind, float size, int px, bool useOverride = false,
                                juce::Colour overrideColour = {})
{
    juce::Image image (juce::Image::ARGB, px, px, true);
    juce::Graphics g (image);
    skerrows::ThingPainter painter (g, juce::AffineTransform::translation ((float) px * 0.5f, (float) px * 0.5f),
                                    useOverride, overrideColour);
    skerrows::drawThing (painter, kind, size);
    return image;
}

/** The first pixel where two images differ, or {-1, -1}. */
inline juce::Point<int> firstDifference (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return { x, y };
    return { -1, -1 };
}

} // namespace thingtest

#pragma once

#include "picture/things/ThingCanvas.h"
#include "picture/things/ThingColours.h"

#include <cstddef>
#include <initializer_list>

namespace skerrows::thingDraw
{

constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;

/** A short list of floats, x, y pairs for the point lists below, held by
    value so a named list outlives the braces it was written in. Holds at most
    capacity values; further ones are dropped. */
struct Values
{
    static constexpr std::size_t capacity = 64;

    Values (std::initializer_list<float> list) noexcept : Values (list.begin(), list.size()) {}

    Values (const float* first, std::size_t n) noexcept : count (n < capacity ? n : capacity)
    {
        for (std::size_t i = 0; i < count; ++i)
            data[i] = first[i];
    }

    float data[capacity] {};
    std::size_t count;
};

using Colour = std::uint32_t;

// Each primitive begins its own path and ends with its own fill or stroke.
void fillEllipse (ThingCanvas& c, Colour colour, float cx, float cy, float rx, float ry, float angle);
void strokeEllipse (ThingCanvas& c, Colour colour, float width, float cx, float cy, float rx, float ry, float angle);
void fillDots (ThingCanvas& c, Colour colour, const Values& xy, float r);
void strokeCurve (ThingCanvas& c, Colour colour, float width, float x0, float y0, float qx, float qy, float x1, float y1);
void strokePolyline (ThingCanvas& c, Colour colour, float width, const Values& xy, bool closed = false);
void fillPolygon (ThingCanvas& c, Colour colour, const Values& xy);
void fillStar (ThingCanvas& c, Colour colour, float cy, float rOuter, float rInner, int n, float angle);
void strokeArc (ThingCanvas& c, Colour colour, float width, float cx, float cy, float r, float a0, float a1);
void fillDome (ThingCanvas& c, Colour colour);
void strokeFan (ThingCanvas& c, Colour colour, float width);
void strokeSpiral (ThingCanvas& c, Colour colour, float width, float cx, float cy, float r0, float r1, float turns, float phase);
void fillRoundRect (ThingCanvas& c, Colour colour, float x, float y, float w, float h, float r);
void fillLens (ThingCanvas& c, Colour colour, float x0, float y0, float x1, float y1, float bulge);
void fillBottle (ThingCanvas& c, Colour colour, float alpha);

/** A line from (x0, y0) to (x1, y1): strokePolyline of two points. */
void strokeLine (ThingCanvas& c, Colour colour, float width, float x0, float y0, float x1, float y1);

// Path pieces for icons that build their own paths: they add to the current
// path and neither begin nor paint it.

/** A closed 48-segment circle (or ellipse) as a new sub-path. */
void addEllipse (ThingCanvas& c, float cx, float cy, float rx, float ry);

/** An open arc of 40 segments from a0 to a1; starts a new sub-path unless joined. */
void addArc (ThingCanvas& c, float cx, float cy, float r, float a0, float a1, bool join = false);

} // namespace skerrows::thingDraw

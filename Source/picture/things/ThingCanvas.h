#pragma once

#include <cstdint>

namespace skerrows
{

/** The small vector canvas the thing icons are drawn through, modelled on a
    2-D drawing canvas: fill and stroke colours, a line width and a global
    alpha as styles, one current path, and a transform with save and restore.

    Transform calls compose on the local side: after translate, rotate, scale
    a point is first scaled, then rotated, then translated. The transform in
    force when a path is filled, stroked or clipped applies to the whole path.

    Colours are 0xRRGGBB; the top byte is ignored. Alpha is kept apart from
    the colours so a figure can be faded or painted in one override colour.
*/
class ThingCanvas
{
public:
    virtual ~ThingCanvas() = default;

    virtual void fillStyle (std::uint32_t rgb) = 0;
    virtual void strokeStyle (std::uint32_t rgb) = 0;
    virtual void lineWidth (float width) = 0;
    virtual void globalAlpha (float alpha) = 0;

    virtual void pathBegin() = 0;
    virtual void pathMove (float x, float y) = 0;
    virtual void pathLine (float x, float y) = 0;
    virtual void pathQuad (float cx, float cy, float x, float y) = 0;
    virtual void pathCubic (float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void pathClose() = 0;

    virtual void fill() = 0;
    virtual void stroke() = 0;
    virtual void clip() = 0;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void rotate (float radians) = 0;
    virtual void translate (float dx, float dy) = 0;
    virtual void scale (float sx, float sy) = 0;

    /** Starts a new, empty path. */
    void beginPath()
    {
        hasPoint = false;
        pathBegin();
    }

    void moveTo (float x, float y)
    {
        hasPoint = true;
        pathMove (x, y);
    }

    /** A line to (x, y); right after beginPath it starts the sub-path there. */
    void lineTo (float x, float y)
    {
        if (hasPoint)
            pathLine (x, y);
        else
            pathMove (x, y);

        hasPoint = true;
    }

    /** Fills the rectangle with the current fill colour and alpha; negative
        sizes give the mirrored rectangle. */
    void fillRect (float x, float y, float w, float h)
    {
        beginPath();
        moveTo (x, y);
        lineTo (x + w, y);
        lineTo (x + w, y + h);
        lineTo (x, y + h);
        pathClose();
        fill();
    }

protected:
    /** The current sub-path already has a point. */
    bool hasPoint = false;
};

} // namespace skerrows

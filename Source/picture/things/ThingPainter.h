#pragma once

#include "picture/things/ThingCanvas.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace skerrows
{

/** The thing canvas over a juce::Graphics.

    The path is kept in untransformed icon units and handed to the context
    with the current transform when it is filled, stroked or clipped. With the
    override on, every fill and stroke is painted in the override colour as
    stored (its own alpha included), so an icon leaves a flat silhouette.

    Lives for one paint call on the caller's thread (message thread for the
    kept-things panel, GL render thread for the sprites); never shared. On
    destruction it restores any context state its own saves left open, so an
    unbalanced icon cannot leak a clip or transform into later drawing.
*/
class ThingPainter final : public ThingCanvas
{
public:
    ThingPainter (juce::Graphics& context, const juce::AffineTransform& initial,
                  bool paintInOverride, juce::Colour overrideColourToUse);
    ~ThingPainter() override;

    ThingPainter (const ThingPainter&) = delete;
    ThingPainter& operator= (const ThingPainter&) = delete;

    void fillStyle (std::uint32_t rgb) override { fillRgb = rgb; }
    void strokeStyle (std::uint32_t rgb) override { strokeRgb = rgb; }
    void lineWidth (float w) override { width = w; }
    void globalAlpha (float a) override { alpha = a; }

    void pathBegin() override;
    void pathMove (float x, float y) override;
    void pathLine (float x, float y) override;
    void pathQuad (float cx, float cy, float x, float y) override;
    void pathCubic (float c1x, float c1y, float c2x, float c2y, float x, float y) override;
    void pathClose() override;

    void fill() override;
    void stroke() override;
    void clip() override;

    void save() override;
    void restore() override;
    void rotate (float radians) override;
    void translate (float dx, float dy) override;
    void scale (float sx, float sy) override;

    /** The transform from icon units to the context's coordinates. */
    const juce::AffineTransform& currentTransform() const noexcept { return transform; }

    /** The current path, in icon units. */
    const juce::Path& currentPath() const noexcept { return path; }

    /** The context colour a fill (or stroke) would use now. */
    juce::Colour paintColour (bool forStroke) const noexcept;

    /** The ARGB colour of an 0xRRGGBB style under a global alpha: the alpha is
        clamped to 0..1 (NaN counts as 0) and rounded to a byte. */
    static juce::Colour styleColour (std::uint32_t rgb, float alpha) noexcept;

private:
    juce::Graphics& graphics;
    juce::AffineTransform transform;
    std::vector<juce::AffineTransform> transformStack;
    juce::Path path;
    juce::Path strokedPath;   // outline of the last stroke, storage reused
    std::uint32_t fillRgb = 0;
    std::uint32_t strokeRgb = 0;
    float width = 1.0f;
    float alpha = 1.0f;
    bool useOverride = false;
    juce::Colour overrideColour;
    bool hasSegment = false;

    bool canPaint() const;
};

} // namespace skerrows

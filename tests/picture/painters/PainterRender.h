#pragma once

#include "Picture.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace paintertest
{

/** The grey every test's depth pass paints in. */
inline const juce::Colour testGrey (137, 137, 137);

/** A painter run once into a colour image and once into a depth image, as the overlay
    passes run it. */
struct Rendered
{
    juce::Image colour, depth;
};

template <typename Paint>
Rendered render (int w, int h, Paint&& paint, juce::Colour grey = testGrey)
{
    Rendered r { juce::Image (juce::Image::ARGB, w, h, true), juce::Image (juce::Image::ARGB, w, h, true) };
    {
        juce::Graphics g (r.colour);
        skerrows::Picture::Pass pass { g, false, juce::Colours::black };
        paint (pass);
    }
    {
        juce::Graphics g (r.depth);
        skerrows::Picture::Pass pass { g, true, grey };
        paint (pass);
    }
    return r;
}

/** Pixels with any alpha, within the optional rows [top, bottom). */
inline int coverage (const juce::Image& image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.getHeight();
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

inline int maxAlpha (const juce::Image& image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.getHeight();
    int m = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            m = std::max (m, (int) image.getPixelAt (x, y).getAlpha());
    return m;
}

/** Empty when every pixel of the depth image is the grey v at its own coverage (premultiplied
    r = g = b = v x alpha / 255) or nothing; else where and what it found. Where antialiased
    edges overlap the renderer's rounding loses a little of the grey. */
inline std::string foreignDepthPixel (const juce::Image& depth, int v)
{
    const juce::Image::BitmapData data (depth, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < depth.getHeight(); ++y)
        for (int x = 0; x < depth.getWidth(); ++x)
        {
            const auto p = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            const int a = p.getAlpha(), r = p.getRed(), g = p.getGreen(), b = p.getBlue();
            const int expected = (v * a + 127) / 255;
            const int tolerance = a == 255 ? 4 : 8;
            if (r != g || g != b || std::abs (r - expected) > tolerance)
                return "pixel (" + std::to_string (x) + ", " + std::to_string (y) + ") argb " + std::to_string (a) + " "
                       + std::to_string (r) + " " + std::to_string (g) + " " + std::to_string (b);
        }
    return {};
}

/** Pixels painted in `inner` but not in `outer`. */
inline int uncovered (const juce::Image& inner, const juce::Image& outer)
{
    int n = 0;
    for (int y = 0; y < inner.getHeight(); ++y)
        for (int x = 0; x < inner.getWidth(); ++x)
            n += (inner.getPixelAt (x, y).getAlpha() > 0 && outer.getPixelAt (x, y).getAlpha() == 0) ? 1 : 0;
    return n;
}

/** Pixels whose premultiplied channels differ by more than tolerance; with mirrorB, b is
    read mirrored left-right. */
inline int differing (const juce::Image& a, const juce::Image& b, int tolerance = 0, bool mirrorB = false)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0;
    const int w = a.getWidth();
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = *reinterpret_cast<const juce::PixelARGB*> (da.getPixelPointer (x, y));
            const auto q = *reinterpret_cast<const juce::PixelARGB*> (db.getPixelPointer (mirrorB ? w - 1 - x : x, y));
            const int d = std::max ({ std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            n += d > tolerance ? 1 : 0;
        }
    return n;
}

} // namespace paintertest

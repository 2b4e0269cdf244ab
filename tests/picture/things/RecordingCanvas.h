/*
 * Turns a run of canvas calls into plain data that tests can inspect, with a tolerant comparison
 * for transforms beside it. Path calls collect points in local units; fill and stroke map a copy
 * of them through the transform in force at that moment and store it with the current colour,
 * alpha, line width and clip. The transform and clip form the state that save pushes and restore
 * pops, while the path and the styles stay outside that stack. A path has to be built before the
 * fill, stroke or clip that uses it, and it lasts until the next pathBegin.
 */
#pragma once

#include "picture/things/ThingCanvas.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace thingtest
{

/** Two transforms agree in all six coefficients. */
inline bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b, float tolerance = 1.0e-4f)
{
    const float pa[] = { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 };
    const float pb[] = { b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12 };
    // The tolerance is an absolute difference, applied alike to the rotation and scale terms and
    // to the offsets. Near 150 neighbouring floats are about 1.5e-5 apart, so the default of 1e-4
    // leaves room for a few rounding steps.
    for (int i = 0; i < 6; ++i)
        if (std::abs (pa[i] - pb[i]) > tolerance)
            return false;
    return true;
}

/** A canvas that draws nothing and keeps what a painter would be asked to do:
    the transform (composed with juce::AffineTransform as the independent
    reference), save depth, colours, and every fill, stroke and clip with its
    points in canvas units. Curves are sampled so their points lie on the curve. */
class RecordingCanvas final : public skerrows::ThingCanvas
{
public:
    // A snapshot of one fill or stroke: later calls do not alter an entry already recorded.
    // clipBox is empty when no clip was in force.
    struct Paint
    {
        bool isStroke = false;
        std::uint32_t colour = 0;
        float alpha = 1.0f;
        float width = 0.0f;                              // line width in canvas units
        std::vector<juce::Point<float>> points;          // canvas units
        std::optional<juce::Rectangle<float>> clipBox;   // canvas units
        juce::AffineTransform transform;
    };

    explicit RecordingCanvas (juce::AffineTransform initial = {}) : transform (initial) {}

    // Fill and stroke colours go into the same list in call order, top byte included, so a
    // comparison with plain RGB values has to mask them first.
    void fillStyle (std::uint32_t rgb) override { ++calls; fill_ = rgb; styles.push_back (rgb); }
    void strokeStyle (std::uint32_t rgb) override { ++calls; stroke_ = rgb; styles.push_back (rgb); }
    void lineWidth (float w) override { ++calls; width = w; }
    void globalAlpha (float a) override { ++calls; alpha = a; alphas.push_back (a); }

    // With last back at the origin, a curve that directly follows pathBegin is sampled from (0,
    // 0), and that start is not itself added to the points.
    void pathBegin() override { ++calls; path.clear(); last = {}; }
    void pathMove (float x, float y) override { ++calls; add ({ x, y }); ++moves; }
    void pathLine (float x, float y) override { ++calls; add ({ x, y }); ++segments; }

    void pathQuad (float cx, float cy, float x, float y) override
    {
        ++calls;
        ++segments;
        // The start is copied before the loop because add moves last with each sample.
        const juce::Point<float> p0 = last, p1 { cx, cy }, p2 { x, y };
        for (int i = 1; i <= 16; ++i)
        {
            // Sampling begins at i = 1, since t = 0 is the point the path already ends on. At i =
            // 8 the three weights are 0.25, 0.5 and 0.25.
            const float t = (float) i / 16.0f, u = 1.0f - t;
            add (p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t));
        }
    }

    void pathCubic (float c1x, float c1y, float c2x, float c2y, float x, float y) override
    {
        ++calls;
        ++segments;
        const juce::Point<float> p0 = last, p1 { c1x, c1y }, p2 { c2x, c2y }, p3 { x, y };
        // Each cubic adds 24 points, the last exactly at its end, so one move and two cubics give
        // 1 + 48 = 49 points.
        for (int i = 1; i <= 24; ++i)
        {
            const float t = (float) i / 24.0f, u = 1.0f - t;
            add (p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t));
        }
    }

    void pathClose() override { ++calls; }

    void fill() override { ++calls; record (false); }
    void stroke() override { ++calls; record (true); }

    void clip() override
    {
        ++calls;
        ++clips;
        // The limits start inside out so that the first point replaces all four.
        float x0 = 1.0e30f, y0 = 1.0e30f, x1 = -1.0e30f, y1 = -1.0e30f;
        for (auto p : path)
        {
            p.applyTransform (transform);
            x0 = std::min (x0, p.x);
            y0 = std::min (y0, p.y);
            x1 = std::max (x1, p.x);
            y1 = std::max (y1, p.y);
        }
        // An empty path leaves x0 above x1; taking the maximum then gives a box of zero size
        // instead of a negative one.
        const auto box = juce::Rectangle<float>::leftTopRightBottom (x0, y0, std::max (x0, x1), std::max (y0, y1));
        // The clip is kept as the bounding box of the path, not its outline. A further clip can
        // only narrow it, until restore brings back the saved one.
        clipBox = clipBox ? clipBox->getIntersection (box) : box;
    }

    void save() override
    {
        ++calls;
        ++saves;
        // Colours, alpha, line width and the path are not saved, so changes to them outlast a
        // restore.
        stack.push_back ({ transform, clipBox });
        maxDepth = std::max (maxDepth, (int) stack.size());
    }

    void restore() override
    {
        ++calls;
        ++restores;
        // An unmatched restore still counts in restores, and leaves the transform and clip
        // untouched.
        if (stack.empty())
        {
            ++unmatchedRestores;
            return;
        }
        transform = stack.back().transform;
        clipBox = stack.back().clipBox;
        stack.pop_back();
    }

    void rotate (float a) override
    {
        ++calls;
        rotations.push_back (a);
        // The new step goes in front of the existing transform, so it acts on points first. After
        // translate (10, 20) and scale (2, 2), the point (1, 0) becomes (2, 0) and then (12, 20).
        transform = juce::AffineTransform::rotation (a).followedBy (transform);
    }

    void translate (float dx, float dy) override
    {
        ++calls;
        transform = juce::AffineTransform::translation (dx, dy).followedBy (transform);
    }

    void scale (float sx, float sy) override
    {
        ++calls;
        scales.push_back ({ sx, sy });
        transform = juce::AffineTransform::scale (sx, sy).followedBy (transform);
    }

    juce::AffineTransform transform;
    std::optional<juce::Rectangle<float>> clipBox;
    std::vector<Paint> paints;
    std::vector<std::uint32_t> styles;
    std::vector<float> alphas, rotations;
    std::vector<juce::Point<float>> scales;
    int calls = 0, saves = 0, restores = 0, unmatchedRestores = 0, maxDepth = 0, clips = 0;
    int moves = 0, segments = 0;

    std::size_t depth() const { return stack.size(); }

private:
    struct Saved
    {
        juce::AffineTransform transform;
        std::optional<juce::Rectangle<float>> clipBox;
    };

    std::vector<Saved> stack;
    std::vector<juce::Point<float>> path;
    juce::Point<float> last;
    std::uint32_t fill_ = 0, stroke_ = 0;
    float width = 1.0f, alpha = 1.0f;

    void add (juce::Point<float> p)
    {
        path.push_back (p);
        last = p;
    }

    void record (bool isStroke)
    {
        Paint p;
        p.isStroke = isStroke;
        p.colour = isStroke ? stroke_ : fill_;
        p.alpha = alpha;
        p.transform = transform;
        // The root of the determinant's size is the mean scale of both axes: scale (26, 26) gives
        // 26, scale (2, -0.5) gives 1, and rotation changes nothing.
        const float scaleFactor = std::sqrt (std::abs (transform.getDeterminant()));
        p.width = isStroke ? width * scaleFactor : 0.0f;
        p.clipBox = clipBox;
        for (auto q : path)
        {
            // q is a copy, so the path keeps its local points and a stroke after a fill maps them
            // afresh.
            q.applyTransform (transform);
            p.points.push_back (q);
        }
        paints.push_back (std::move (p));
    }
};

} // namespace thingtest

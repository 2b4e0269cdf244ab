/*
 * Draws the kit's print-like look: outlines that wander slightly, dot and grain textures, and the
 * boxes, tooltips, menus and editor frames built from them. An outline goes through roughPath(),
 * which cuts it into short steps and moves each point with displace(), then is stroked. Textures
 * are rendered once at a higher resolution, kept in the shared TileCache and scaled down when used
 * as a fill. That cache is created without a lock, so the functions that reach it belong on one
 * thread.
 */
#include "kit/Riso.h"

#include "kit/Noise.h"

#include <cmath>
#include <map>
#include <tuple>

namespace ombry::ui::riso
{

namespace
{
    constexpr int kGrainSize = 1024;
    constexpr int kMaxDotTileSide = 1024;

    // Holds spacing and radius in hundredths as integers, so that nearly equal floats find the
    // same tile.
    struct DotKey
    {
        juce::uint32 argb;
        int spacing;
        int radius;

        bool operator< (const DotKey& other) const noexcept
        {
            return std::tie (argb, spacing, radius) < std::tie (other.argb, other.spacing, other.radius);
        }
    };

    /** The process-wide tile images. Deleted with JUCE's other shutdown objects,
        so no image outlives the message manager; made again if used after that. */
    class TileCache : private juce::DeletedAtShutdown
    {
    public:
        // Clearing the instance pointer lets a later getInstance() build a new cache instead of
        // returning the deleted one.
        ~TileCache() override { clearSingletonInstance(); }

        std::map<DotKey, juce::Image> dots;
        juce::Image grain[2];

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (TileCache)
    };

    JUCE_IMPLEMENT_SINGLETON (TileCache)

    juce::Image makeGrain (bool light)
    {
        const juce::Colour ink (light ? 0xFF24263Au : 0xFFECE6D8u);
        const juce::Colour pink (light ? 0xFFFF4FA3u : 0xFFFF6DB4u);
        const float alphaScale = light ? 0.6f : 0.5f;

        // The image starts out transparent, so pixels skipped below need no write.
        juce::Image image (juce::Image::ARGB, kGrainSize, kGrainSize, true);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < kGrainSize; ++y)
        {
            const float fy = (float) y;

            for (int x = 0; x < kGrainSize; ++x)
            {
                const float fx = (float) x;
                // Each period is close to the factor times 1024 (0.65 * 1024 = 665.6, period 665),
                // so opposite tile edges nearly meet. A mixed noise of 0.5 gives 0.08, and below
                // about 0.406 the grain is clamped to 0.
                const float grain = juce::jlimit (0.0f, 1.0f,
                    (0.62f * noise (0.65f * fx, 0.65f * fy, 665, 1441, 10747)
                      + 0.38f * noise (1.3f * fx, 1.3f * fy, 1331, 1572, 11724) - 0.5f) * 0.85f + 0.08f);
                // Only noise above 0.945 leaves a fleck, and the steep factor makes it full
                // strength from about 0.99, so flecks are sparse with narrow edges.
                const float inkFleck = juce::jlimit (0.0f, 1.0f,
                    (noise (0.225f * fx, 0.225f * fy, 230, 655, 4885) - 0.945f) * 22.0f);
                const float pinkFleck = juce::jlimit (0.0f, 1.0f,
                    (noise (0.25f * fx, 0.25f * fy, 256, 2751, 20517) - 0.955f) * 24.0f);

                const float m = juce::jmax (grain, inkFleck);
                // On a tie the ink colour wins, so a pixel where all three are 0 counts as ink
                // with alpha 0 and is skipped.
                const bool isPink = pinkFleck > m;
                const float alpha = (isPink ? pinkFleck : m) * alphaScale;

                if (alpha > 0.0f)
                    pixels.setPixelColour (x, y, (isPink ? pink : ink).withAlpha (juce::jmin (alpha, 1.0f)));
            }
        }

        return image;
    }

    juce::Image makeDotTile (juce::Colour colour, float spacing, float radius)
    {
        // The tile holds five by five dots at four times the size. Spacing 4 gives 80 pixels and
        // cells of 16, which are 4 units apart once fillDots() scales by 0.25. Rounding over five
        // cells keeps the error per cell within a tenth of a pixel.
        const int side = juce::roundToInt (spacing * 20.0f);
        // Spacings above roughly 51 would exceed the limit; they give an invalid image, which
        // fillDots() tests for.
        if (side < 1 || side > kMaxDotTileSide)
            return {};

        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        g.setColour (colour);

        const float cell = (float) side / 5.0f;
        const float r = 4.0f * radius;

        // A radius of 0 or less leaves a valid but fully transparent tile.
        if (r > 0.0f)
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    g.fillEllipse (cell * ((float) i + 0.5f) - r, cell * ((float) j + 0.5f) - r, 2.0f * r, 2.0f * r);

        return image;
    }

    juce::Path roundedRect (float x, float y, float w, float h, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f), corner);
        return p;
    }
}

juce::Point<float> displace (float x, float y) noexcept
{
    // Noise in [0, 1) less a half, times 0.64, moves a point by at most 0.32 units on each axis.
    // The result depends on position alone, so a shape keeps its wobble from one repaint to the
    // next.
    const float dx = 0.64f * (noise (0.42f * x, 0.42f * y, 4096, 393, 2931) - 0.5f);
    // The shifted position and other hash offsets keep dy from following dx, which would push all
    // points along one diagonal.
    const float dy = 0.64f * (noise (0.42f * x + 40.0f, 0.42f * y + 17.0f, 4096, 655, 4885) - 0.5f);
    return { x + dx, y + dy };
}

juce::Path roughPath (const juce::Path& path)
{
    juce::Path out;
    bool started = false;

    // Curves become straight lines here, within a tolerance of 0.3, so the loop handles line
    // segments only.
    juce::PathFlatteningIterator it (path, juce::AffineTransform(), 0.3f);

    while (it.next())
    {
        // Index 0 marks the first line of a sub-path, so separate shapes in one path stay
        // separate.
        if (it.subPathIndex == 0)
        {
            out.startNewSubPath (displace (it.x1, it.y1));
            started = true;
        }

        const float dx = it.x2 - it.x1;
        const float dy = it.y2 - it.y1;
        const float length = std::sqrt (dx * dx + dy * dy);
        // A non-finite length (bad input) degrades to one step.
        const int n = std::isfinite (length) ? juce::jlimit (1, 1 << 16, (int) std::ceil (length / 1.25f)) : 1;

        if (started)
        {
            // A line of 10 units gets 8 steps of 1.25. k starts at 1 because the line's start was
            // already added, either as the sub-path's start or as the end of the previous line.
            for (int k = 1; k <= n; ++k)
            {
                const float t = (float) k / (float) n;
                out.lineTo (displace (it.x1 + dx * t, it.y1 + dy * t));
            }
        }

        if (it.closesSubPath && started)
            out.closeSubPath();
    }

    return out;
}

void strokeRough (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    g.setColour (colour);
    g.strokePath (roughPath (path), juce::PathStrokeType (width, juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));
}

void box (juce::Graphics& g, juce::Rectangle<float> r, const Palette& palette, bool selected, float radius)
{
    if (selected)
    {
        // Both fills are shrunk by the shadow's offset so that the pair stays inside r: a 20 x 10
        // box gives two of 18.8 x 9.
        const float w = juce::jmax (r.getWidth() - 1.2f, 0.0f);
        const float h = juce::jmax (r.getHeight() - 1.0f, 0.0f);
        g.setColour (palette.shadow);
        g.fillRoundedRectangle (r.getX() + 1.2f, r.getY() + 1.0f, w, h, radius);
        g.setColour (palette.teal);
        g.fillRoundedRectangle (r.getX(), r.getY(), w, h, radius);
        return;
    }

    g.setColour (palette.controlFill);
    g.fillRoundedRectangle (r, radius);
    strokeRough (g, roundedRect (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, radius),
                 palette.keyInk, 1.0f);
}

juce::Image dotTile (juce::Colour colour, float spacing, float radius)
{
    auto& dots = TileCache::getInstance()->dots;
    // Spacings 4.001 and 4.002 both become 400 and share whichever tile was made first.
    const DotKey key { colour.getARGB(), juce::roundToInt (spacing * 100.0f), juce::roundToInt (radius * 100.0f) };

    auto found = dots.find (key);
    if (found != dots.end())
        return found->second;

    auto image = makeDotTile (colour, spacing, radius);
    // An invalid image is stored as well, so a rejected size isn't tried again. Entries stay until
    // the cache is deleted, so a steadily changing colour would keep adding tiles.
    dots.emplace (key, image);
    return image;
}

void fillDots (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float spacing, float radius)
{
    const auto tile = dotTile (colour, spacing, radius);
    if (! tile.isValid())
        return;

    // Restores the caller's fill afterwards; otherwise later drawing would go on using the tile.
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setFillType (juce::FillType (tile, juce::AffineTransform::scale (0.25f)));
    g.fillRect (r);
}

juce::Image grainTile (bool light)
{
    auto& slot = TileCache::getInstance()->grain[light ? 1 : 0];
    // Made on first use because it costs four noise calls for each of 1024 * 1024 pixels. The two
    // modes have separate slots, so switching back reuses the earlier tile.
    if (! slot.isValid())
        slot = makeGrain (light);
    return slot;
}

int cachedTileCount()
{
    // Counting mustn't create the cache, so a missing one is reported as 0.
    auto* cache = TileCache::getInstanceWithoutCreating();
    if (cache == nullptr)
        return 0;

    // Dot entries count even when their image is invalid, grain slots only once filled.
    int n = (int) cache->dots.size();
    for (auto& image : cache->grain)
        n += image.isValid() ? 1 : 0;
    return n;
}

void tooltip (juce::Graphics& g, const juce::String& text, int w, int h, const juce::Font& font,
              const Palette& palette, juce::Justification justification)
{
    const float fw = (float) w;
    const float fh = (float) h;
    g.setColour (palette.controlFill);
    g.fillRoundedRectangle (0.0f, 0.0f, fw, fh, 2.0f);
    strokeRough (g, roundedRect (0.5f, 0.5f, fw - 1.0f, fh - 1.0f, 2.0f), palette.keyInk, 1.0f);

    g.setColour (palette.controlText);
    g.setFont (font);
    // Seven units stay free on each side; a width under 14 gives an empty text area, not a
    // negative one.
    g.drawText (text, juce::Rectangle<int> (7, 0, juce::jmax (w - 14, 0), juce::jmax (h, 0)), justification, true);
}

void menuBackground (juce::Graphics& g, int w, int h, const Palette& palette)
{
    const float fw = (float) w;
    const float fh = (float) h;
    const juce::Rectangle<float> all (0.0f, 0.0f, juce::jmax (fw, 0.0f), juce::jmax (fh, 0.0f));

    g.setColour (palette.panel);
    g.fillRect (all);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        // At half scale the 1024-pixel tile covers 512 units before it repeats.
        g.setFillType (juce::FillType (grainTile (palette.light), juce::AffineTransform::scale (0.5f)));
        g.fillRect (all);
    }

    strokeRough (g, roundedRect (0.75f, 0.75f, fw - 1.5f, fh - 1.5f, 1.0f), palette.keyInk, 1.0f);
}

void textEditorOutline (juce::Graphics& g, int w, int h, juce::TextEditor& editor, const Palette& palette)
{
    if (! editor.isEnabled())
        return;

    // Passing true also accepts focus held by a child of the editor. A read-only editor keeps the
    // plain outline even when focused.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    strokeRough (g, roundedRect (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 1.5f),
                 focused ? palette.teal : palette.keyInk, 1.0f);
}

// Paints back to front: highlight box, shortcut, text, then the mark at the right. A separator
// returns early and ignores the other states.
void menuItem (juce::Graphics& g, juce::Rectangle<int> area, bool isSeparator, bool isActive,
               bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
               const juce::String& shortcutText, const juce::Font& font, const Palette& palette)
{
    const float x = (float) area.getX();
    const float y = (float) area.getY();
    const float w = (float) area.getWidth();
    const float h = (float) area.getHeight();
    // Rounding down keeps the marks on a whole unit: a height of 21 gives 10, and the separator's
    // extra 0.5 centres its one-unit line on a single row.
    const float half = std::floor (h / 2.0f);

    if (isSeparator)
    {
        const float cy = y + half + 0.5f;
        const juce::Line<float> line (x + 6.0f, cy, x + w - 6.0f, cy);
        // Width 12 leaves no length. A narrower item gives a line running backwards with a
        // positive length, so the end test is needed too.
        if (line.getLength() >= 0.1f && line.getEndX() > line.getStartX())
        {
            const float dashes[] = { 2.0f, 1.5f };
            g.setColour (palette.keyInk.withAlpha ((juce::uint8) 0x66));
            g.drawDashedLine (line, dashes, 2, 1.0f);
        }
        return;
    }

    // A disabled item under the pointer gets no box and keeps the muted colour.
    const bool lit = isHighlighted && isActive;

    if (lit)
        box (g, { x + 3.0f, y + 1.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, palette, true, 1.0f);

    const juce::Colour textColour = lit ? palette.onAccent : (isActive ? palette.controlText : palette.muted);

    int tw = juce::jmax (area.getWidth() - 20, 0);
    // The mark takes 12 more units on the right: 200 wide gives 180, then 168. Subtracting at most
    // tw keeps the width from going negative.
    if (isTicked || hasSubMenu)
        tw -= juce::jmin (tw, 12);
    const juce::Rectangle<int> textArea (area.getX() + 10, area.getY(), tw, area.getHeight());

    g.setFont (font);

    if (shortcutText.isNotEmpty())
    {
        g.setColour (lit ? palette.onAccent : palette.muted);
        g.drawText (shortcutText, textArea, juce::Justification::centredRight, false);
    }

    g.setColour (textColour);
    g.drawText (text, textArea, juce::Justification::centredLeft, true);

    const float mx = x + w - 12.0f;
    const float my = y + half;

    // An item with both a submenu and a tick shows the chevron only.
    if (hasSubMenu)
    {
        juce::Path chevron;
        chevron.startNewSubPath (mx - 1.5f, my - 3.0f);
        chevron.lineTo (mx + 1.5f, my);
        chevron.lineTo (mx - 1.5f, my + 3.0f);
        g.setColour (textColour);
        g.strokePath (chevron, juce::PathStrokeType (1.0f));
    }
    else if (isTicked)
    {
        const float d = 5.0f;
        if (lit)
        {
            g.setColour (palette.onAccent);
        }
        else
        {
            // The offset shadow dot goes first so that the teal dot covers most of it; on the
            // highlight box a single dot in onAccent is used instead.
            g.setColour (palette.shadow);
            g.fillEllipse (mx - d / 2.0f + 0.9f, my - d / 2.0f + 0.7f, d, d);
            g.setColour (palette.teal);
        }
        g.fillEllipse (mx - d / 2.0f, my - d / 2.0f, d, d);
    }
}

} // namespace ombry::ui::riso

/*
 * Paints a contact sheet of the figures for the eye and writes it as a PNG. figures() lists a
 * caption and a paint function for each figure, and paintBlock renders them and sets their colour
 * and depth panes side by side in a grid. The test draws one such block per palette into a single
 * image, then checks that each figure leaves enough colour in its pane and that the file can be
 * written. How a figure looks is left to the person who opens the sheet.
 */
#include "PainterRender.h"

#include "kit/Palette.h"
#include "picture/painters/BirdPainter.h"
#include "picture/painters/ScenePainters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace skerrows;

namespace
{
    // One cell is two panes wide: 2 x 150 + 8 = 308 pixels from cell to cell across and 120 + 16 +
    // 8 = 144 down. The header is the strip for the block's title.
    constexpr int paneW = 150, paneH = 120, labelH = 16, gap = 8, columns = 4, header = 26;
    // The anchor is (75, 66) in pane coordinates; entries shift it where a figure needs more room
    // above or below.
    constexpr float cx = paneW * 0.5f, cy = paneH * 0.55f;
    const juce::Colour sheetGrey (110, 110, 110);

    struct Figure
    {
        // An owning string, because some captions are joined from two parts at run time and a
        // plain pointer to them would dangle.
        juce::String name;
        std::function<void (Picture::Pass&)> paint;
        float waterline = -1.0f;   // drawn as a thin line in the colour pane when >= 0
    };

    // Pitch, direction, alpha and phase keep their defaults; an entry that needs others changes
    // its own copy before painting.
    CreatureFigure creature (int kind, float k, bool underwater, float waterline, float t = 1.2f)
    {
        CreatureFigure f;
        f.sx = cx;
        f.sy = cy;
        f.waterline = waterline;
        f.k = k;
        f.t = t;
        f.underwater = underwater;
        f.kind = kind;
        return f;
    }

    // Bank, climb, banner and walking stay at their defaults, so an entry shows just the one thing
    // it sets.
    BirdArgs bird (int species, bool onGround, float size)
    {
        BirdArgs b;
        b.x = cx;
        b.y = cy;
        b.size = size;
        b.species = species;
        b.onGround = onGround;
        b.flap = 0.55f;
        b.wingPhase = 1.2f;
        return b;
    }

    std::vector<Figure> figures()
    {
        std::vector<Figure> list;
        list.push_back ({ "thing 7, pulse 0.5", [] (Picture::Pass& p) { paintThingSprite (p, cx, cy, 26.0f, 0.5f, 7); } });
        list.push_back ({ "thing 72, pulse 0", [] (Picture::Pass& p) { paintThingSprite (p, cx, cy, 20.0f, 0.0f, 72); } });
        // The index is one less than the thing's number, so 57 shows icon 58.
        list.push_back ({ "home icon 58, glow 0.8", [] (Picture::Pass& p) { Landmark l; l.kind = landmarkKeptThing; l.index = 57; l.scale = 1.0f; paintLandmarkSprite (p, l, cx, cy + 20.0f, 10.0f, 150.0f, 0.8f, 0.0f); } });
        list.push_back ({ "landmark glow 0.5", [] (Picture::Pass& p) { Landmark l; l.kind = 2; l.scale = 1.0f; paintLandmarkSprite (p, l, cx, cy + 30.0f, 20.0f, 120.0f, 0.5f, 0.0f); } });
        list.push_back ({ "ring, life 0.7", [] (Picture::Pass& p) { paintRing (p, cx, cy, 10.0f, 60.0f, 0.7f, 1.0f); } });
        list.push_back ({ "shooting star", [] (Picture::Pass& p)
                          {
                              const juce::Point<float> s[7] = { { 120, 30 }, { 106, 40 }, { 92, 50 }, { 78, 60 }, { 64, 70 }, { 50, 80 }, { 36, 90 } };
                              paintShootingStar (p, s, 900.0f, 1.0f);
                          } });
        const char* const seaNames[] = { "sea life 0: school", "sea life 1: school", "sea life 2: school", "sea life 3: long body", "sea life 4: jellies" };
        // One size per variant, in the order of the names above; both arrays must keep five
        // entries to match the loop.
        const float seaScale[] = { 18, 18, 18, 26, 10 };
        for (int v = 0; v < 5; ++v)
        {
            // The size is copied out so that the lambda holds a value of its own; the array is
            // gone when the lambda runs.
            const float s = seaScale[v];
            list.push_back ({ seaNames[v], [v, s] (Picture::Pass& p) { paintSeaLife (p, cx, v == 4 ? cy + 8.0f : cy, 1.0f, s, 0.8f, 0.4f, v); } });
        }
        list.push_back ({ "crab", [] (Picture::Pass& p) { paintCrab (p, cx, cy + 20.0f, 1.0f, 90.0f, 0.3f, 0, 0.8f); } });
        list.push_back ({ "fish school", [] (Picture::Pass& p) { paintFishSchool (p, cx, cy, 1.0f, 15.0f, 0.9f); } });
        list.push_back ({ "hovering figure", [] (Picture::Pass& p) { paintHoveringFigure (p, cx, cy + 25.0f, 10.0f, 40.0f, false, 0.6f, 1.0f); } });
        // At time 5.05 the figure's eyes are in a blink, with a height of 0.024 in place of 0.12.
        list.push_back ({ "figure blinking, left", [] (Picture::Pass& p) { paintHoveringFigure (p, cx, cy + 25.0f, 10.0f, 40.0f, true, 5.05f, 0.7f); } });

        // The names follow the species rows 0 to 6 and are looked up by species in the loops
        // below, so the order must match the table.
        const char* const birds[] = { "tern", "gull", "pelican", "puffin", "albatross", "heron", "storm petrel" };
        for (int s = 0; s < 7; ++s)
        {
            // Row 5 has far longer legs (0.42) than its neighbours, so it is drawn smaller to stay
            // within the pane.
            const float size = s == 5 ? 110.0f : 170.0f;
            list.push_back ({ juce::String ("resting ") + birds[s], [s, size] (Picture::Pass& p) { paintStandingBird (p, cx - 10.0f, cy + 45.0f, 1.0f, size, false, s, 0.4f, 0); } });
        }
        // The peck follows sin (0.9 t), and 0.9 x 1.745 is about pi / 2, so the head is at its
        // lowest. Index 0 adds no phase shift.
        list.push_back ({ "resting gull, left, peck", [] (Picture::Pass& p) { paintStandingBird (p, cx, cy + 35.0f, 1.0f, 170.0f, true, 1, 1.745f, 0); } });
        for (int s = 0; s < 7; ++s)
            list.push_back ({ juce::String ("flying ") + birds[s], [s] (Picture::Pass& p) { paintBird (p, bird (s, false, 36.0f), 0.0f); } });
        // With flap 0 the wings hold their rest angles, whatever the wing phase.
        list.push_back ({ "gull gliding", [] (Picture::Pass& p) { auto b = bird (1, false, 36.0f); b.flap = 0.0f; paintBird (p, b, 0.0f); } });
        // Climb 1 here and -1 in the next entry are the ends of the range, as the pose saturates
        // beyond them.
        list.push_back ({ "gull climbing", [] (Picture::Pass& p) { auto b = bird (1, false, 36.0f); b.climb = 1.0f; paintBird (p, b, 0.0f); } });
        list.push_back ({ "gull diving", [] (Picture::Pass& p) { auto b = bird (1, false, 36.0f); b.climb = -1.0f; paintBird (p, b, 0.0f); } });
        list.push_back ({ "gull banking", [] (Picture::Pass& p) { auto b = bird (1, false, 36.0f); b.bank = 0.5f; paintBird (p, b, 0.0f); } });
        // The feet go near the pane's lower edge, at y = 120 - 12 = 108, to leave the height above
        // for the body.
        for (int s : { 1, 3, 5 })
            list.push_back ({ juce::String ("standing ") + birds[s], [s] (Picture::Pass& p) { auto b = bird (s, true, 70.0f); b.y = paneH - 12.0f; paintBird (p, b, 0.0f); } });
        list.push_back ({ "tern walking", [] (Picture::Pass& p) { auto b = bird (0, true, 70.0f); b.y = paneH - 12.0f; b.walking = true; b.step = 1.2f; paintBird (p, b, 0.0f); } });
        // The banner is 2.8 x 0.7375 = 2.065, which is P = 0.2625: the turned pose with the right
        // foot lifted and the wings fluttering.
        list.push_back ({ "find dance, spin", [] (Picture::Pass& p) { auto b = bird (4, true, 70.0f); b.y = paneH - 12.0f; b.banner = 2.8f * (1.0f - 0.2625f); paintBird (p, b, 0.0f); } });
        // Banner 0.42 is P = 0.85, the top of the hop. The smaller size and the start 20 pixels
        // lower leave room above for the raise.
        list.push_back ({ "find dance, hop", [] (Picture::Pass& p) { auto b = bird (4, true, 30.0f); b.y += 20.0f; b.banner = 0.42f; paintBird (p, b, 0.0f); } });

        // The waterline is given twice, once to the painter and once for the line on the sheet.
        // Both must be the same value, or the line would not meet the water the whale is painted
        // for.
        list.push_back ({ "whale at the surface", [] (Picture::Pass& p) { paintWhale (p, creature (0, 7.0f, false, cy + 2.0f)); }, cy + 2.0f });
        list.push_back ({ "whale leaping, left", [] (Picture::Pass& p) { auto f = creature (0, 6.0f, false, cy + 12.0f); f.facesLeft = true; f.pitch = -0.5f; paintWhale (p, f); }, cy + 12.0f });
        // No waterline is given for the sheet, so it stays at -1 and paintBlock draws no line.
        list.push_back ({ "whale under water", [] (Picture::Pass& p) { auto f = creature (0, 7.0f, true, 0.0f); f.alpha = 0.8f; paintWhale (p, f); } });
        list.push_back ({ "pod companion", [] (Picture::Pass& p) { paintPodWhale (p, creature (0, 18.0f, false, cy + 1.0f)); }, cy + 1.0f });
        list.push_back ({ "shark", [] (Picture::Pass& p) { paintCreature (p, creature (1, 20.0f, true, 0.0f)); } });
        list.push_back ({ "shark at the surface", [] (Picture::Pass& p) { paintCreature (p, creature (1, 20.0f, false, cy - 4.0f)); }, cy - 4.0f });
        list.push_back ({ "turtle", [] (Picture::Pass& p) { paintCreature (p, creature (2, 16.0f, true, 0.0f)); } });
        list.push_back ({ "octopus", [] (Picture::Pass& p) { auto f = creature (3, 16.0f, true, 0.0f, 1.0f); f.sy -= 6.0f; paintCreature (p, f); } });
        list.push_back ({ "school of 90", [] (Picture::Pass& p) { paintCreature (p, creature (4, 7.0f, true, 0.0f)); } });
        list.push_back ({ "school of 90, phase 1", [] (Picture::Pass& p) { auto f = creature (4, 4.5f, true, 0.0f); f.phase = 1.0f; paintCreature (p, f); } });
        return list;
    }

    void paintBlock (juce::Graphics& g, const ombry::ui::Palette& palette, const std::vector<Figure>& list, int blockW, int blockH)
    {
        g.setColour (palette.panel);
        g.fillRect (0, 0, blockW, blockH);
        g.setColour (palette.text);
        g.setFont (15.0f);
        g.drawText (palette.light ? "light palette: colour | depth" : "dark palette: colour | depth", 8, 4, 400, 18,
                    juce::Justification::centredLeft);

        for (size_t i = 0; i < list.size(); ++i)
        {
            // The grid fills row by row: entry 5 lands in column 1, row 1, with its corner at x =
            // 8 + 308 = 316, y = 26 + 144 = 170.
            const int col = (int) i % columns, row = (int) i / columns;
            const int x0 = gap + col * (2 * paneW + gap), y0 = header + row * (paneH + labelH + gap);
            // The painters get no palette, so the figures are the same in both blocks and only the
            // ground behind them changes.
            const auto r = paintertest::render (paneW, paneH, list[i].paint, sheetGrey);

            for (int pane = 0; pane < 2; ++pane)
            {
                const int px = x0 + pane * paneW;
                g.setColour (palette.paper);
                g.fillRect (px, y0, paneW, paneH);
                // The line goes down after the paper and before the image, so the figure covers
                // it. It is left out of the depth pane.
                if (pane == 0 && list[i].waterline >= 0.0f)
                {
                    g.setColour (palette.teal.withAlpha (0.5f));
                    g.drawHorizontalLine (y0 + juce::roundToInt (list[i].waterline), (float) px, (float) (px + paneW));
                }
                g.setOpacity (1.0f);    // images are drawn at the current colour's opacity
                g.drawImageAt (pane == 0 ? r.colour : r.depth, px, y0);
                // The frame is drawn last so that a figure reaching the pane's edge cannot hide
                // it.
                g.setColour (palette.grid);
                g.drawRect (px, y0, paneW, paneH, 1);
            }
            g.setColour (palette.text);
            g.setFont (11.0f);
            g.drawText (list[i].name, x0, y0 + paneH, 2 * paneW, labelH, juce::Justification::centred, true);
        }
    }
}

// Every figure in both palettes, colour pass and depth pass side by side, into
// painter-figures.png in the build folder for people to look at.
TEST (PainterSheet, PaintsEveryFigureInBothPalettes)
{
    const auto list = figures();
    // Rounds up so that a last, partly filled row still gets its height: 50 figures in 4 columns
    // give 53 / 4 = 13 rows.
    const int rows = ((int) list.size() + columns - 1) / columns;
    const int blockW = gap + columns * (2 * paneW + gap), blockH = header + rows * (paneH + labelH + gap);

    juce::Image image (juce::Image::ARGB, 2 * blockW, blockH, true);
    {
        // The graphics context lives in a block of its own, so it has finished with the image
        // before the image is written out.
        juce::Graphics g (image);
        for (int block = 0; block < 2; ++block)
        {
            // Restores the origin and the clip after each block. Without it the second block would
            // still be clipped to the first one's area and nothing of it would show.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (block * blockW, 0);
            g.reduceClipRegion (0, 0, blockW, blockH);
            paintBlock (g, ombry::ui::Palette::defaults (block == 0), list, blockW, blockH);
        }
    }

    // Every figure shows in its colour pane.
    for (const auto& f : list)
        EXPECT_GT (paintertest::coverage (paintertest::render (paneW, paneH, f.paint).colour), 30) << f.name;

    const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile ("painter-figures.png");
    // A JUCE file stream opens an existing file at its end, so an old sheet has to go first or the
    // new data would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // Stops the test here, as there is nothing to write to when the stream did not open.
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
}

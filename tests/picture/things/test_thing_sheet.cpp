/*
 * Paints contact sheets of the icons drawThing knows and saves them as PNGs in the build folder.
 * paintBlock lays out one labelled grid at the origin of the Graphics it gets; the first test
 * calls it once per palette, shifting and clipping the context around it, then counts painted
 * pixels on icons rendered separately. The second test lays the icons out itself, unlabelled, at
 * two smaller sizes. Both draw inside an inner scope and hand the finished image to writePng.
 */
#include "ThingRender.h"

#include "kit/Palette.h"
#include "picture/things/DrawThing.h"
#include "picture/things/ThingPainter.h"

#include <gtest/gtest.h>

namespace
{
    // What each icon should read as, for the person looking at the sheet.
    const char* const kNames[skerrows::numThingIcons] = {
        "dark pebble", "banded stone", "forked twig", "teal sea glass", "blue sea glass",
        "serrated disc", "scallop shell", "cone shell", "crab claw", "pale leaf",
        "two loops", "speckled tablet", "teal float", "brick", "flip-flop",
        "ringed stone", "seed pod", "berry sprig", "blue feather", "snail shell",
        "board, counters", "pine cone", "rosette", "russet leaf", "leafy twig",
        "curved blade", "bamboo cane", "pale cloud", "blue crystal", "ammonite",
        "bolt", "broken bowl", "faceted stone", "lichen stone", "ring on plate",
        "bent nail", "slate tablet", "bone", "spotted feather", "glass ball",
        "glossy stone", "pale mug", "glass marble", "button", "folding fan",
        "berry in ball", "pitted stone", "black shard", "gold crystals", "dark teardrop",
        "gold thread", "olive gem", "steaming pool", "hub disc", "branching coral",
        "cowrie", "urchin shell", "starfish", "pearl", "painted stone",
        "shark tooth", "sand dollar", "fishing lure", "bead necklace", "holed coin",
        "violet key", "grey spoon", "glass lens", "chain link", "bottle, note",
        "paper scrap", "compass", "pocket watch", "porthole", "glowing orb",
        "curled fragment", "black marble", "glass vase", "speckled roll", "molar tooth",
        "blue bottle", "toy sailboat", "float in net", "gold duck", "light bulb",
        "wooden spoon", "seed head", "pink thread", "kite", "winged seed",
        "snowflake", "gold sparkle", "photograph", "gold ring", "thimble",
        "old key", "C-band", "chess pawn", "ringed arrow", "ticket"
    };

    // One block is 10 * 120 = 1200 wide and 28 + 10 * 136 = 1388 high. Columns times rows has to
    // cover numThingIcons, or the last icons fall below the block.
    constexpr int kCellW = 120, kCellH = 136, kColumns = 10, kRows = 10, kHeader = 28;
    constexpr float kIconSize = 110.0f;

    void paintBlock (juce::Graphics& g, const ombry::ui::Palette& p)
    {
        g.setColour (p.panel);
        g.fillRect (0, 0, kColumns * kCellW, kHeader + kRows * kCellH);
        g.setColour (p.text);
        g.setFont (15.0f);
        g.drawText (p.light ? "light palette" : "dark palette", 8, 4, 400, 20, juce::Justification::centredLeft);

        for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
        {
            // Kinds count from 1 and cells from 0: kind 37 becomes 36, so column 6 and row 3, with
            // its corner at 720, 436.
            const int col = (kind - 1) % kColumns, row = (kind - 1) / kColumns;
            const float x0 = (float) (col * kCellW), y0 = (float) (kHeader + row * kCellH);

            g.setColour (p.grid);
            g.drawRect (juce::Rectangle<float> (x0, y0, (float) kCellW, (float) kCellH), 1.0f);

            // The centre sits 60 below the cell's top, not halfway down its 136, because the label
            // takes the strip from 118. A size of 110 about that centre spans 5 to 115 and stays
            // clear of it.
            skerrows::ThingPainter painter (g, juce::AffineTransform::translation (x0 + kCellW * 0.5f, y0 + 60.0f), false, {});
            skerrows::drawThing (painter, kind, kIconSize);

            g.setColour (p.text);
            g.setFont (11.0f);
            g.drawText (juce::String (kind) + "  " + kNames[kind - 1],
                        juce::Rectangle<float> (x0 + 2.0f, y0 + kCellH - 18.0f, kCellW - 4.0f, 16.0f),
                        juce::Justification::centred, true);
        }
    }

    void writePng (const juce::Image& image, const char* name)
    {
        const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile (name);
        // A JUCE FileOutputStream starts at the end of an existing file, so without this delete a
        // second run would append its PNG behind the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // A failed ASSERT returns from this helper alone: the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
}

// The hundred icons at the kept-things panel's scale on the panel colour of
// both palettes, into thing-icons.png in the build folder, for people to look at.
TEST (ThingSheet, PaintsTheHundredIconsInBothPalettes)
{
    const int blockW = kColumns * kCellW, blockH = kHeader + kRows * kCellH;
    juce::Image image (juce::Image::ARGB, 2 * blockW, blockH, true);
    {
        juce::Graphics g (image);
        for (int block = 0; block < 2; ++block)
        {
            // Restores origin and clip after each block. Without it the clip of block 0, 0 to
            // 1200, would still hold when block 1 asks for 1200 to 2400, and nothing of block 1
            // would show.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (block * blockW, 0);
            g.reduceClipRegion (0, 0, blockW, blockH);
            paintBlock (g, ombry::ui::Palette::defaults (block == 0));
        }
    }

    // Each cell holds its icon: something is painted near every cell's centre.
    for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
    {
        // The sheet cannot answer this, as its panel fill covers the ground behind the icons. A
        // separate render of 120 by 120 has just the icon, so alpha above 0 means icon.
        const auto alone = thingtest::renderThing (kind, kIconSize, kCellW);
        int painted = 0;
        for (int y = 0; y < kCellW; ++y)
            for (int x = 0; x < kCellW; ++x)
                painted += alone.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT (painted, 200) << "kind " << kind;
    }

    writePng (image, "thing-icons.png");
}

// The same icons at the small sizes the world's sprites draw them, into thing-icons-small.png.
TEST (ThingSheet, PaintsTheIconsAtSpriteSizes)
{
    const float sizes[] = { 24.0f, 40.0f };
    // Leaves 2 units on either side of the larger size, 40. Palettes go side by side and sizes one
    // above the other, which makes the image 880 by 880.
    constexpr int cell = 44;
    juce::Image image (juce::Image::ARGB, 2 * kColumns * cell, 2 * kRows * cell, true);
    {
        juce::Graphics g (image);
        for (int light = 0; light < 2; ++light)
        {
            const auto p = ombry::ui::Palette::defaults (light == 0);
            g.setColour (p.panel);
            g.fillRect (light * kColumns * cell, 0, kColumns * cell, 2 * kRows * cell);
            for (int band = 0; band < 2; ++band)
                for (int kind = 1; kind <= skerrows::numThingIcons; ++kind)
                {
                    const float x = (float) (light * kColumns * cell + ((kind - 1) % kColumns) * cell) + cell * 0.5f;
                    const float y = (float) (band * kRows * cell + ((kind - 1) / kColumns) * cell) + cell * 0.5f;
                    skerrows::ThingPainter painter (g, juce::AffineTransform::translation (x, y), false, {});
                    skerrows::drawThing (painter, kind, sizes[band]);
                }
        }
    }
    writePng (image, "thing-icons-small.png");
}

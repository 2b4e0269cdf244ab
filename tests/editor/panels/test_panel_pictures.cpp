/*
 * Paints the sound and found panels on their own, in both themes, and writes the pictures to the
 * build folder. The checks are coarse: the pixel width, and enough pixels that differ from the
 * card's fill to show that something was drawn. The state is set up once, and the theme is
 * switched between the two rounds.
 */
#include "../test_editor_support.h"

#include "editor/panels/FoundPanel.h"
#include "editor/panels/SoundPanel.h"

using editortest::EditorFixture;

namespace
{
    /** Writes the component at twice its design size into the build folder. */
    juce::Image shoot (juce::Component& c, const char* name)
    {
        // The component itself need not be visible, because the snapshot paints it directly;
        // hidden children are left out.
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 2.0f);
        const auto file = juce::File (VELTRANE_BINARY_DIR).getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << name;
        return image;
    }

    /** Pixels of the image far from the given colour, a rough measure of what is drawn. */
    int inkedPixels (const juce::Image& image, juce::Colour background)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The channel differences are summed: 30 in each of the three gives 90 and does
                // not count, 31 in each gives 93 and does.
                if (std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                        + std::abs (p.getBlue() - background.getBlue()) > 90)
                    ++n;
            }
        return n;
    }
}

class PanelPictures : public EditorFixture {};

TEST_F (PanelPictures, BothPanelsInBothThemes)
{
    ombry::ui::Theme::settingsFile().deleteFile();
    open();
    auto& s = published();
    const int finds[] = { 3, 41, 77, 12 };
    for (int i = 0; i < 4; ++i)
    {
        s.things[finds[i]].found = 1;
        s.things[finds[i]].order = (std::uint8_t) i;
    }
    s.villageExists = 1;
    tick();

    auto& sound = *editor->soundPanel;
    auto& found = *editor->foundPanel;
    // The group comes first, because showing it decides which tone rows[1] holds.
    sound.showGroup (4);
    sound.chooseProgram (sound.rows[1].tone, 42);
    found.current = 1;

    const char* names[2][2] = { { "sound-panel-light.png", "found-panel-light.png" },
                                { "sound-panel-dark.png", "found-panel-dark.png" } };
    for (int theme = 0; theme < 2; ++theme)
    {
        if (theme == 1)
            editor->switchLightDark();
        const auto panel = editor->theme.palette.panel;
        const auto soundImage = shoot (sound, names[theme][0]);
        const auto foundImage = shoot (found, names[theme][1]);
        // Twice the design widths: 2 * 536 and 2 * 300.
        EXPECT_EQ (soundImage.getWidth(), 1072);
        EXPECT_EQ (foundImage.getWidth(), 600);

        // Text, rows and the icon leave ink on the card.
        EXPECT_GT (inkedPixels (soundImage, panel), 4000) << names[theme][0];
        EXPECT_GT (inkedPixels (foundImage, panel), 4000) << names[theme][1];
    }
}

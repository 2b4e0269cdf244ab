/*
 * Checks the update link on its own: when it shows, where it is placed, what a click opens and how
 * it is painted. The version is written to today's cache before each link is made, so no fetch
 * takes part. Mouse events are built by hand and passed straight to the handlers, and pages that
 * would open are recorded in the fixture instead. Painting is judged by rendering the link
 * enlarged into a transparent image and counting pixels by colour.
 */
#include "test_updates_support.h"

#include "kit/Theme.h"
#include "kit/updates/UpdateLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace ombry;

namespace
{
    // The position is in the component's own coordinates, and the same point serves as the
    // mouse-down position, so the event reads as a single click without a drag.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time(), at, juce::Time(), 1, false);
    }

    // Image pixels per unit. Enlarging gives the thin letters enough fully covered pixels to
    // count; a link 16 units high becomes 64 rows.
    constexpr float scale = 4.0f;

    juce::Image render (juce::Component& c)
    {
        // The image starts out transparent, so an opaque pixel is one the component painted.
        juce::Image img (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                         juce::roundToInt ((float) c.getHeight() * scale), true);
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
        return img;
    }

    // Sums the differences of the three colour channels and ignores alpha: (10, 20, 30) against
    // (12, 20, 27) gives 5.
    int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    /** Opaque pixels within a small distance of c. */
    int pixelsNear (const juce::Image& img, juce::Colour c)
    {
        // Antialiased edges are partly transparent and are left out, since their colour is not
        // reliable.
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (const auto p = img.getPixelAt (x, y); p.getAlpha() == 255 && distance (p, c) <= 6)
                    ++n;
        return n;
    }

    /** Opaque pixels of one image row. */
    int opaqueInRow (const juce::Image& img, int y)
    {
        int n = 0;
        for (int x = 0; x < img.getWidth(); ++x)
            n += img.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
        return n;
    }

    class Link : public updatestest::UpdatesTest
    {
    protected:
        void SetUp() override
        {
            UpdatesTest::SetUp();
            // Deleted before the theme is initialised, so that settings left by an earlier test
            // cannot affect this one.
            ui::Theme::settingsFile().deleteFile();
            theme.initialise();
        }

        /** A checker that knows the given version from today's cache, and records pages it opens. */
        void knowVersion (const juce::String& version)
        {
            // The callback captures the fixture. That holds because links are locals of the test
            // body and TearDown replaces the site.
            useSite ("localhost:9", {}, [this] (const juce::URL& u) { opened.add (u.toString (true)); });
            // Both foreign addresses are decoys: a click that followed the document would show up
            // in the recorded pages.
            writeCache (Updates::today(), "{\"skerrows\": \"" + version + "\", \"downloads\": \"https://elsewhere.example/\", "
                                          "\"url\": \"https://elsewhere.example/\"}");
        }

        ui::Theme theme;
        juce::StringArray opened;
    };
}

TEST_F (Link, IsShownExactlyWhileANewerVersionIsKnown)
{
    knowVersion ("1.0.0");
    ui::UpdateLink same (theme);
    EXPECT_FALSE (same.isVisible());
    same.setVisible (true);                 // as the editor does when it adds the link
    EXPECT_FALSE (same.isVisible());
    // Long enough for at least one of the link's one-second polls, which must not show it either.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
    EXPECT_FALSE (same.isVisible());
}

TEST_F (Link, ANewerVersionShowsItWithItsTextTooltipAndCursor)
{
    knowVersion ("1.0.1");
    ui::UpdateLink link (theme);
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.text, "update available");
    EXPECT_EQ (link.getTitle(), "update available");
    EXPECT_EQ (link.getTooltip(), "a new version is in your downloads at localhost:9");
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (Link, PlaceBesideEndsItEightyTwoUnitsLeftOfTheAnchor)
{
    knowVersion ("2");
    ui::UpdateLink link (theme);
    EXPECT_EQ (link.anchorX, 0);
    EXPECT_EQ (link.anchorY, 0);
    EXPECT_EQ (link.anchorHeight, 16);

    const int tw = juce::roundToInt (theme.font (8.47f).getStringWidthFloat ("update available"));
    // Without a usable font the width would be near 0 and the placement checks would prove little.
    ASSERT_GT (tw, 20);

    struct Case { int x, y, h; };
    // One link is moved through all three places, so each call must replace the last position and
    // not add to it. An anchor at 560 ends the link at 478 and one at 300 at 218; with the anchor
    // at 90 the link ends at 8 and starts at -tw, since nothing is clamped at the left.
    for (const auto c : { Case { 560, 535, 16 }, Case { 300, 10, 20 }, Case { 90, 0, 12 } })
    {
        link.placeBeside (c.x, c.y, c.h);
        EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (c.x - tw - 90, c.y, tw + 8, c.h)) << c.x;
        EXPECT_EQ (link.getRight(), c.x - 82);
        EXPECT_EQ (link.anchorX, c.x);
        EXPECT_EQ (link.anchorY, c.y);
        EXPECT_EQ (link.anchorHeight, c.h);
    }
}

TEST_F (Link, AClickOpensOnlyTheConfiguredDownloadsPage)
{
    knowVersion ("2.0.0");
    ui::UpdateLink link (theme);
    link.placeBeside (560, 535, 16);
    const float w = (float) link.getWidth(), h = (float) link.getHeight();

    // One point past each side, with the other coordinate inside. The far edges are exclusive: x
    // equal to the width is already outside, while width - 1 in the clicks below still counts.
    for (const auto outside : { juce::Point<float> (w, 5.0f), juce::Point<float> (-1.0f, 5.0f),
                                juce::Point<float> (5.0f, h), juce::Point<float> (5.0f, -1.0f) })
        link.mouseUp (mouseAt (link, outside));
    EXPECT_TRUE (opened.isEmpty());

    link.mouseUp (mouseAt (link, { w - 1.0f, h - 1.0f }));
    link.mouseUp (mouseAt (link, { 0.0f, 0.0f }));
    EXPECT_EQ (opened, juce::StringArray ({ "https://localhost:9/downloads/", "https://localhost:9/downloads/" }));
}

namespace
{
    struct PaintCase
    {
        bool light;
        // The factor the teal's brightness is expected to be multiplied by while the mouse is over
        // the link.
        float hoverBrightness;
    };

    std::ostream& operator<< (std::ostream& os, const PaintCase& c) { return os << (c.light ? "light" : "dark"); }

    class LinkPaint : public Link, public ::testing::WithParamInterface<PaintCase> {};
}

TEST_P (LinkPaint, TealTextAndAnUnderlineInTheHoverShade)
{
    // The mode is set before the palette is read below, because the expected colours are copied
    // from it.
    theme.setLight (GetParam().light);
    knowVersion ("2.0.0");
    ui::UpdateLink link (theme);
    link.placeBeside (560, 535, 16);

    const auto teal = theme.palette.focusOutline;
    const auto shade = teal.withMultipliedBrightness (GetParam().hoverBrightness);
    // pixelsNear allows a distance of 6, so two colours more than 12 apart cannot both claim a
    // pixel. This keeps the zero counts below meaningful.
    ASSERT_GT (distance (teal, shade), 20);

    const auto plain = render (link);
    EXPECT_GT (pixelsNear (plain, teal), 40);
    EXPECT_EQ (pixelsNear (plain, shade), 0);

    link.mouseEnter (mouseAt (link, { 5.0f, 5.0f }));
    EXPECT_TRUE (link.hover);
    const auto hovered = render (link);
    EXPECT_EQ (pixelsNear (hovered, teal), 0);
    EXPECT_GT (pixelsNear (hovered, shade), 40);

    // The underline: 1 unit high at (height + font height) / 2, as wide as the text, flush right.
    const auto font = theme.font (8.47f);
    const float tw = font.getStringWidthFloat (link.text);
    // Half a unit is added to hit the middle of the line. With a height of 16 and a font height of
    // 8 the underline starts at unit 12, which covers rows 48 to 51, and the row tested is 50.
    const int row = juce::roundToInt (((float) link.getHeight() + font.getHeight()) / 2.0f * scale + scale / 2.0f);
    // The tolerance is one unit plus a pixel, as the ends of the line may fall between pixels.
    EXPECT_NEAR (opaqueInRow (hovered, row), tw * scale, scale + 1.0f);
    // Without the underline only parts of letters that hang below the baseline can cross this row.
    EXPECT_LT (opaqueInRow (plain, row), tw * scale / 2.0f);

    link.mouseExit (mouseAt (link, { 5.0f, 5.0f }));
    EXPECT_FALSE (link.hover);
    EXPECT_GT (pixelsNear (render (link), teal), 40);
}

INSTANTIATE_TEST_SUITE_P (Modes, LinkPaint, ::testing::Values (PaintCase { true, 0.8f }, PaintCase { false, 1.2f }));

// A contact sheet for a person to look at: light and dark, plain and hovered, on paper.
TEST_F (Link, ContactSheet)
{
    knowVersion ("2.0.0");
    juce::Image sheet (juce::Image::ARGB, 2 * 140 * 4, 2 * 24 * 4, true);
    juce::Graphics g (sheet);

    for (int mode = 0; mode < 2; ++mode)
    {
        theme.setLight (mode == 0);
        for (int hovered = 0; hovered < 2; ++hovered)
        {
            // A new link for each cell starts without the hover state of the one before.
            ui::UpdateLink link (theme);
            link.setBounds (0, 0, 130, 16);
            link.placeBeside (560, 535, 16);
            if (hovered == 1)
                link.mouseEnter (mouseAt (link, { 5.0f, 5.0f }));

            // Cells are in image pixels: the dark, hovered one starts at (560, 96) and measures
            // 560 by 96.
            const juce::Rectangle<int> cell (hovered * 140 * 4, mode * 24 * 4, 140 * 4, 24 * 4);
            g.setColour (theme.palette.paper);
            g.fillRect (cell);
            // Restores origin and scale after each cell; otherwise the next cell's would be added
            // on top.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (cell.getPosition() + juce::Point<int> (8 * 4, 4 * 4));
            g.addTransform (juce::AffineTransform::scale (4.0f));
            link.paintEntireComponent (g, true);
        }
    }

    const auto out = juce::File (VELTRANE_BINARY_DIR).getChildFile ("update-link.png");
    // JUCE's file stream writes on from the end of an existing file, so the old picture has to go
    // first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
}
